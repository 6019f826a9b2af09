#!/usr/bin/env python3
"""The dcp commands and the Accessible Devices window against real PROFINET devices.

The devices are the p-net sample device (a device stack written by others, built
from ../shared/peers/pnet), each in a network namespace of its own; the client
runs in another, joined to them by a veth pair or, for several devices, by a
bridge in a namespace of its own. Every frame the client sends is captured there
and read back with Wireshark's dissector (tshark), which must name each service
and option and raise no expert warning.

  pnet_e2e.py --cli zevirovave-cli [--ui test_ui] [--peer DIR]

Exit 0 when all holds, 1 on a failure, 77 (a skip) only when no network
namespace can be made here. Everything made is removed again, also on failure
or timeout; leftovers of a run that was killed are removed by the next one.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

PREFIX = "zvpn"          # namespaces: zvpn<pid>-<role>
DEADLINE_S = 240         # below the ctest timeout, so the cleanup always runs
IP = shutil.which("ip") or "/usr/sbin/ip"
VENDOR_ID, DEVICE_ID = 0x0493, 0x0002
TYPE_OF_STATION = "P-Net Sample Application"
# The device waits (mac[4] * 256 + mac[5]) % ResponseDelay steps of 10 ms before it
# answers Identify: 127 steps, 1.27 s, for the first; the others answer early.
MACS = ["02:00:00:78:00:7f", "02:00:00:78:00:21", "02:00:00:78:01:05"]


class Failure(Exception):
    pass


class Timeout(Exception):
    pass


def sh(*args, check=True, **kw):
    r = subprocess.run(list(args), capture_output=True, text=True, **kw)
    if check and r.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.strip()}")
    return r


def delete_namespace(name):
    """Whatever still runs in it is killed first, so nothing outlives the namespace."""
    for pid in sh(IP, "netns", "pids", name, check=False).stdout.split():
        try:
            os.kill(int(pid), signal.SIGKILL)
        except (ProcessLookupError, ValueError):
            pass
    sh(IP, "netns", "del", name, check=False)


def running(pid):
    """Whether the run of that PID is still going (not a zombie, not a PID used again)."""
    try:
        return b"pnet_e2e" in open(f"/proc/{pid}/cmdline", "rb").read()
    except OSError:
        return False


def clean_leftovers():
    """Namespaces, their processes and folders of runs that were killed before they could clean up."""
    names = sh(IP, "netns", "list", check=False).stdout.split()
    for name in names:
        m = re.fullmatch(PREFIX + r"(\d+)-\w+", name)
        if m and not running(m.group(1)):
            delete_namespace(name)
    tmp = tempfile.gettempdir()
    for name in os.listdir(tmp):
        m = re.fullmatch(r"zv-pnet-(\d+)-\w+", name)
        if m and not running(m.group(1)):
            shutil.rmtree(os.path.join(tmp, name), ignore_errors=True)


class Lab:
    """The namespaces, links and processes of one test; closed in reverse order."""

    def __init__(self, pn_dev_dir, work):
        self.pn_dev_dir = pn_dev_dir
        self.work = work
        self.pcap = os.path.join(work, "client.pcapng")
        self.capturing = None
        self.namespaces = []
        self.procs = []  # (Popen, what)
        self.devices = []
        self.ctl = self.ns("ctl")

    def ns(self, role):
        name = f"{PREFIX}{os.getpid()}-{role}"
        sh(IP, "netns", "add", name)
        self.namespaces.append(name)
        sh(IP, "-n", name, "link", "set", "lo", "up")
        return name

    def start_devices(self, names):
        """One device per name; a veth pair for one, a bridge for several."""
        if len(names) == 1:
            sh(IP, "-n", self.ctl, "link", "add", "c0", "type", "veth", "peer", "name", "pn0", "netns",
               self.ns("d0"))
        else:
            br = self.ns("br")
            sh(IP, "-n", br, "link", "add", "br0", "type", "bridge")
            sh(IP, "-n", br, "link", "set", "br0", "up")
            sh(IP, "-n", self.ctl, "link", "add", "c0", "type", "veth", "peer", "name", "bc", "netns", br)
            for i in range(len(names)):
                sh(IP, "-n", br, "link", "add", f"b{i}", "type", "veth", "peer", "name", "pn0", "netns",
                   self.ns(f"d{i}"))
            for port in ["bc"] + [f"b{i}" for i in range(len(names))]:
                sh(IP, "-n", br, "link", "set", port, "master", "br0")
                sh(IP, "-n", br, "link", "set", port, "up")
        sh(IP, "-n", self.ctl, "link", "set", "c0", "up")
        self.capture()
        for i, name in enumerate(names):
            ns = self.namespaces[-len(names) + i] if len(names) > 1 else self.namespaces[-1]
            sh(IP, "-n", ns, "link", "set", "pn0", "address", MACS[i])
            sh(IP, "-n", ns, "link", "set", "pn0", "up")
            # Each device gets its own copy, so its scripts log beside it.
            home = os.path.join(self.work, f"dev{i}")
            os.makedirs(os.path.join(home, "storage"))
            for f in ("pn_dev", "set_network_parameters", "set_profinet_leds"):
                shutil.copy2(os.path.join(self.pn_dev_dir, f), home)
            dev = {"ns": ns, "home": home, "mac": MACS[i], "name": name, "proc": None}
            self.devices.append(dev)
            self.start(dev)

    def start(self, dev):
        log = open(os.path.join(dev["home"], "pn_dev.log"), "a")
        p = subprocess.Popen([IP, "netns", "exec", dev["ns"], "./pn_dev", "-i", "pn0", "-s", dev["name"], "-p",
                              os.path.join(dev["home"], "storage")], cwd=dev["home"], stdout=log,
                             stderr=subprocess.STDOUT, start_new_session=True)
        dev["proc"] = p
        self.procs.append((p, "pn_dev"))
        # It is up once it has set its LEDs (a new line in leds.log); a loaded machine may take a while.
        leds = os.path.join(dev["home"], "leds.log")
        before = os.path.getsize(leds) if os.path.exists(leds) else 0
        end = time.time() + 20
        while time.time() < end and (not os.path.exists(leds) or os.path.getsize(leds) == before):
            if p.poll() is not None:
                raise Failure("pn_dev ended at once:\n" + open(log.name).read()[-2000:])
            time.sleep(0.05)
        time.sleep(0.5)

    def stop(self, dev):
        stop_process(dev["proc"])

    def capture(self):
        """Every DCP frame on the client's interface, from before the first device starts."""
        p = subprocess.Popen([IP, "netns", "exec", self.ctl, "tshark", "-i", "c0", "-w", self.pcap, "-q",
                              "-f", "ether proto 0x8892"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, start_new_session=True)
        self.procs.append((p, "tshark"))
        # The capture is running once tshark says so.
        line = ""
        end = time.time() + 20
        while time.time() < end and "Capturing on" not in line:
            line = p.stderr.readline()
            if not line and p.poll() is not None:
                raise Failure("tshark could not capture on c0")
        self.capturing = p

    def close(self):
        for p, _ in reversed(self.procs):
            stop_process(p)
        for ns in reversed(self.namespaces):
            delete_namespace(ns)


def stop_process(p):
    if p is None or p.poll() is not None:
        return
    try:
        os.killpg(p.pid, signal.SIGTERM)
        p.wait(timeout=5)
    except (subprocess.TimeoutExpired, ProcessLookupError, PermissionError):
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        p.wait()


class Client:
    def __init__(self, cli, lab):
        self.cli = cli
        self.lab = lab

    def run(self, *words, want=0):
        r = sh(IP, "netns", "exec", self.lab.ctl, self.cli, *words, check=False)
        if r.returncode != want:
            raise Failure(f"dcp {' '.join(words)}: exit {r.returncode}, wanted {want}\n{r.stdout}\n{r.stderr}")
        try:
            out = json.loads(r.stdout) if r.stdout.strip() else None
        except json.JSONDecodeError:
            out = r.stdout
        return out, r.stderr

    def scan(self, *extra):
        out, _ = self.run("dcp", "scan", "--interface", "c0", *extra)
        return out


def expect(cond, what):
    if not cond:
        raise Failure(what)


def by_mac(scan, mac):
    for d in scan["devices"]:
        if d["mac"] == mac:
            return d
    raise Failure(f"{mac} did not answer: {json.dumps(scan, indent=1)}")


def led_changes(dev, since):
    path = os.path.join(dev["home"], "leds.log")
    if not os.path.exists(path):
        return []
    rows = [l.split() for l in open(path)]
    return [r for r in rows if float(r[0]) >= since and r[2] == "2"]


def single_device(cli, lab, gsdml):
    """One device: what a scan reports, names and addresses, permanent and temporary, a restart, the LED."""
    lab.start_devices(["first-name"])
    dev = lab.devices[0]
    c = Client(cli, lab)

    ifs, _ = c.run("dcp", "interfaces")
    c0 = [i for i in ifs if i["name"] == "c0"]
    expect(len(c0) == 1 and c0[0]["carrier"] is True, f"dcp interfaces: {ifs}")

    # The default scan hears the device that waits 1.27 s.
    s = c.scan()
    expect(len(s["devices"]) == 1 and s["malformed"] == 0 and s["duplicates"] == [] and s["carrier"],
           f"first scan: {s}")
    d = s["devices"][0]
    expect(d["mac"] == dev["mac"], f"mac {d['mac']}")
    expect(d["name_of_station"] == "first-name", f"name {d['name_of_station']}")
    expect((d["vendor_id"], d["device_id"]) == (VENDOR_ID, DEVICE_ID), f"ids {d}")
    expect(d["device_role"] == 1, f"role {d['device_role']}")  # IO device
    expect(d["type_of_station"] == TYPE_OF_STATION, f"type {d['type_of_station']}")
    expect(d["ip"]["address"] == "0.0.0.0" and d["ip"]["origin"] == "not_set", f"ip {d['ip']}")

    # Permanent name and address; a second scan shows them.
    c.run("dcp", "set-name", "--interface", "c0", dev["mac"], "io-one")
    c.run("dcp", "set-ip", "--interface", "c0", dev["mac"], "10.0.0.5", "255.255.255.0", "10.0.0.1")
    d = by_mac(c.scan(), dev["mac"])
    expect(d["name_of_station"] == "io-one", f"after set-name: {d}")
    expect(d["ip"] == {"address": "10.0.0.5", "mask": "255.255.255.0", "gateway": "10.0.0.1",
                       "origin": "set", "conflict": False}, f"after set-ip: {d['ip']}")
    calls = open(os.path.join(dev["home"], "calls.log")).read()
    expect("pn0 10.0.0.5 255.255.255.0 10.0.0.1 io-one 1" in calls, f"calls.log: {calls}")

    # A restart keeps what was set permanently.
    lab.stop(dev)
    lab.start(dev)
    d = by_mac(c.scan(), dev["mac"])
    expect(d["name_of_station"] == "io-one" and d["ip"]["address"] == "10.0.0.5", f"after restart: {d}")

    # Temporary settings hold until the device restarts.
    c.run("dcp", "set-name", "--interface", "c0", dev["mac"], "io-temp", "--temporary")
    c.run("dcp", "set-ip", "--interface", "c0", dev["mac"], "10.0.0.6", "255.255.255.0", "0.0.0.0", "--temporary")
    d = by_mac(c.scan("--timeout-ms", "1500"), dev["mac"])
    expect(d["name_of_station"] == "io-temp" and d["ip"]["address"] == "10.0.0.6", f"after temporary: {d}")
    lab.stop(dev)
    lab.start(dev)
    d = by_mac(c.scan(), dev["mac"])
    # A temporary setting also drops the stored one: the device comes back with neither.
    expect(d["name_of_station"] == "" and d["ip"]["address"] == "0.0.0.0", f"after temporary and restart: {d}")

    # Flash LED: the signal LED (2) of the device blinks.
    since = time.time()
    c.run("dcp", "blink", "--interface", "c0", dev["mac"])
    end = time.time() + 5
    while time.time() < end and len(led_changes(dev, since)) < 2:
        time.sleep(0.1)
    changes = led_changes(dev, since)
    expect(len(changes) >= 2 and {r[3] for r in changes} == {"0", "1"}, f"LED 2 changes: {changes}")

    # A name and an address the device refuses where our own rules let them through (this stack
    # reserves every "port-" name of 8 characters made of digits and dashes, and 0.x.x.x): its
    # refusal, after one attempt, exit 1.
    out, err = c.run("dcp", "set-name", "--interface", "c0", dev["mac"], "port-1-3", want=1)
    expect(f"Device {dev['mac']} refused Set name of station" in err, f"name refusal: {err}")
    out, err = c.run("dcp", "set-ip", "--interface", "c0", dev["mac"], "0.1.2.3", "255.0.0.0", "0.0.0.0", want=1)
    expect(f"Device {dev['mac']} refused Set IP parameter" in err, f"refusal: {err}")
    # Values our rules refuse are not sent at all (checked in the capture below).
    out, err = c.run("dcp", "set-ip", "--interface", "c0", dev["mac"], "10.0.0.255", "255.255.255.0", "0.0.0.0",
                     want=1)
    expect("broadcast address" in err, f"broadcast refused: {err}")

    # The link gone: the scan says so.
    sh(IP, "-n", dev["ns"], "link", "set", "pn0", "down")
    # The kernel tells the loss of the carrier a moment later (the link's operational state).
    end = time.time() + 5
    while time.time() < end and json.loads(sh(IP, "-n", lab.ctl, "-j", "link", "show", "c0").stdout)[0][
            "operstate"] == "UP":
        time.sleep(0.05)
    out, _ = c.run("dcp", "interfaces")
    expect([i["carrier"] for i in out if i["name"] == "c0"] == [False], f"no carrier: {out}")
    out, err = c.run("dcp", "scan", "--interface", "c0", "--timeout-ms", "400")
    expect(out["carrier"] is False and out["devices"] == [] and "has no link" in err, f"scan without link: {out}")
    sh(IP, "-n", dev["ns"], "link", "set", "pn0", "up")


def project(cli, folder, gsdml, devices):
    """A project whose network holds the sample device under each (name, address)."""
    os.makedirs(folder)
    for name, address in devices:
        r = sh(cli, "network", "add", folder, gsdml, "--name-of-station", name, "--ip", address, check=False)
        if r.returncode != 0:
            raise Failure(f"network add: {r.stderr}")


def three_devices(cli, lab, gsdml, ui):
    """Three devices on a bridge: doubled names, compare, compare --assign, compare again, the window."""
    lab.start_devices(["io-a", "io-a", ""])
    a1, a2, fresh = lab.devices
    c = Client(cli, lab)
    s = c.scan()
    expect(len(s["devices"]) == 3, f"three devices: {s}")
    dup = [d for d in s["duplicates"] if d["kind"] == "name_of_station"]
    expect(len(dup) == 1 and dup[0]["value"] == "io-a" and sorted(dup[0]["macs"]) == sorted([a1["mac"], a2["mac"]]),
           f"duplicates: {s['duplicates']}")

    proj = os.path.join(lab.work, "plant")
    project(cli, proj, gsdml, [("io-a", "10.0.0.5"), ("io-b", "10.0.0.6"), ("io-c", "10.0.0.7")])

    # Not all found while io-a is held twice; --assign leaves the doubled name alone.
    out, _ = c.run("dcp", "compare", proj, "--interface", "c0", want=1)
    expect(out["all_found"] is False and any(d["value"] == "io-a" for d in out["duplicates"]), f"compare: {out}")
    # The second io-a becomes io-b (both addresses wrong); the fresh device io-c.
    c.run("dcp", "set-name", "--interface", "c0", a2["mac"], "io-b")
    c.run("dcp", "set-ip", "--interface", "c0", a1["mac"], "10.0.0.9", "255.255.255.0", "0.0.0.0")
    out, _ = c.run("dcp", "compare", proj, "--interface", "c0", want=1)
    states = {p["name_of_station"]: p["state"] for p in out["project"]}
    expect(states == {"io-a": "wrong_address", "io-b": "wrong_address", "io-c": "not_found"}, f"states: {states}")
    expect([o["suggestion"] for o in out["others"]] == [2], f"suggestion: {out['others']}")

    if ui:
        # The window does what compare --assign does, for one device: the fresh one becomes io-c.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ZV_PNET_INTERFACE="c0", ZV_PNET_PROJECT=proj,
                   ZV_PNET_FRESH_MAC=fresh["mac"])
        r = sh(IP, "netns", "exec", lab.ctl, "env", *[f"{k}={v}" for k, v in env.items() if k.startswith(("ZV_", "QT_"))],
               ui, "--gtest_also_run_disabled_tests", "--gtest_filter=AccessibleDevicesPnet.*", check=False)
        expect(r.returncode == 0 and "[  PASSED  ] 1 test" in r.stdout, f"window against p-net:\n{r.stdout[-4000:]}\n{r.stderr[-2000:]}")
        d = by_mac(c.scan(), fresh["mac"])
        expect(d["name_of_station"] == "io-c" and d["ip"]["address"] == "10.0.0.7", f"after the window: {d}")

    out, _ = c.run("dcp", "compare", proj, "--interface", "c0", "--assign", want=0)
    done = {x["mac"]: x for x in out["assigned"]["done"]}
    expect(done[a1["mac"]]["ip_address"] == "10.0.0.5" and done[a1["mac"]]["name_of_station"] is None,
           f"assigned: {out['assigned']}")
    expect(done[a2["mac"]]["ip_address"] == "10.0.0.6", f"assigned: {out['assigned']}")
    expect(out["after_assign"]["all_found"] is True, f"after assign: {out['after_assign']}")
    out, _ = c.run("dcp", "compare", proj, "--interface", "c0", want=0)
    expect(out["all_found"] is True, f"compare again: {out}")
    fresh_now = by_mac(c.scan(), fresh["mac"])
    expect(fresh_now["name_of_station"] == "io-c" and fresh_now["ip"]["address"] == "10.0.0.7", f"io-c: {fresh_now}")

    # An address another device holds is never given: io-c's project address taken by io-b.
    proj2 = os.path.join(lab.work, "clash")
    project(cli, proj2, gsdml, [("io-a", "10.0.0.5"), ("io-b", "10.0.0.7")])
    out, _ = c.run("dcp", "compare", proj2, "--interface", "c0", "--assign", want=1)
    skipped = out["assigned"]["skipped"]
    expect(len(skipped) == 1 and skipped[0]["mac"] == a2["mac"] and "already held by device" in skipped[0]["reason"],
           f"skipped: {out['assigned']}")
    expect(by_mac(c.scan(), a2["mac"])["ip"]["address"] == "10.0.0.6", "io-b kept its address")

    # Not a project: an error, not "all found".
    out, err = c.run("dcp", "compare", lab.work, "--interface", "c0", want=1)
    expect("is not a project" in err, f"not a project: {err}")


def dissect(pcap, client_mac):
    """Every DCP frame the client sent, as tshark reads it: (service, type, [(option, suboption)])."""
    r = sh("tshark", "-r", pcap, "-T", "pdml", "-Y", f"eth.src == {client_mac}")
    frames = []
    for packet in ET.fromstring(r.stdout).iter("packet"):
        fields = list(packet.iter("field"))
        names = [f.get("name") for f in fields]
        show = lambda n: [f.get("showname", "") for f in fields if f.get("name") == n]
        if "_ws.malformed" in names or any(n.startswith("_ws.expert") for n in names):
            experts = [f.get("showname") for f in fields if (f.get("name") or "").startswith("_ws.")]
            raise Failure(f"tshark flags a frame of the client: {experts}")
        if not show("pn_dcp.service_id"):
            raise Failure(f"a frame of the client is not DCP to tshark: {names[:20]}")
        subs = [f.get("showname", "") for f in fields if re.fullmatch(r"pn_dcp\.suboption_[a-z]+", f.get("name") or "")]
        blocks = list(zip(show("pn_dcp.option"), subs))
        frames.append((show("pn_dcp.service_id")[0], show("pn_dcp.service_type")[0], blocks))
    return frames


# Requests a device refuses: each goes out exactly once (a refusal is an answer, not asked again).
REFUSED_ONCE = ['pn_dcp.suboption_device_nameofstation == "port-1-3"', "pn_dcp.suboption_ip_ip == 0.1.2.3"]


def check_capture(pcap, client_mac, required, refused_once):
    frames = dissect(pcap, client_mac)
    for f in refused_once:
        sent = sh("tshark", "-r", pcap, "-Y", f"eth.src == {client_mac} && {f}").stdout.strip().splitlines()
        expect(len(sent) == 1, f"{f}: sent {len(sent)} times")
    # What our own rules refuse never goes out.
    refused = sh("tshark", "-r", pcap, "-Y", "pn_dcp.suboption_ip_ip == 10.0.0.255").stdout.strip()
    expect(not refused, f"a refused address was sent: {refused}")
    expect(frames, "no frame of the client captured")
    seen = set()
    for service, stype, blocks in frames:
        expect(stype == "ServiceType: Request (0)", f"service type {stype}")
        expect(len(blocks) == 1, f"one block per request: {blocks}")
        option, sub = blocks[0]
        if service == "ServiceID: Identify (5)":
            expect(option.startswith("Option: All Selector"), f"identify block {blocks}")
            seen.add("identify")
        elif service == "ServiceID: Set (4)":
            pairs = {("Option: IP (1)", "Suboption: IP parameter (2)"): "ip",
                     ("Option: Device properties (2)", "Suboption: Name of Station (2)"): "name",
                     ("Option: Control (5)", "Suboption: Signal (3)"): "signal"}
            key = pairs.get((option, sub))
            expect(key is not None, f"set block {blocks}")
            seen.add(key)
        else:
            raise Failure(f"unexpected service {service}")
    expect(seen >= required, f"services seen: {seen}, wanted {required}")
    return len(frames)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--ui")
    ap.add_argument("--peer", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                   "../../../shared/peers/pnet"))
    a = ap.parse_args()

    def on_alarm(*_):
        raise Timeout(f"not done within {DEADLINE_S} s")
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    signal.alarm(DEADLINE_S)

    clean_leftovers()
    probe = f"{PREFIX}{os.getpid()}-probe"
    r = sh(IP, "netns", "add", probe, check=False)
    if r.returncode != 0:
        print(f"SKIP: no network namespace can be made here ({r.stderr.strip()}); run as root")
        return 77
    sh(IP, "netns", "del", probe, check=False)
    build = os.path.join(a.peer, "build.sh")
    if not os.path.exists(build):
        print(f"FAIL: the p-net peer is missing: {build}")
        return 1
    if not shutil.which("tshark"):
        print("FAIL: tshark is not installed (scripts/deps installs it)")
        return 1
    pn_dev = sh(build).stdout.strip().splitlines()[-1]
    pn_dir = os.path.dirname(pn_dev)
    gsdml = [f for f in os.listdir(pn_dir) if f.startswith("GSDML") and f.endswith(".xml")]
    expect(len(gsdml) == 1, f"the sample device's GSDML file in {pn_dir}")
    gsdml = os.path.join(pn_dir, gsdml[0])

    status = 0
    for name, body in (("one device", single_device), ("three devices", three_devices)):
        work = tempfile.mkdtemp(prefix=f"zv-pnet-{os.getpid()}-")
        lab = None
        t0 = time.time()
        try:
            lab = Lab(pn_dir, work)
            if body is three_devices:
                body(a.cli, lab, gsdml, a.ui)
            else:
                body(a.cli, lab, gsdml)
            time.sleep(0.5)
            stop_process(lab.capturing)
            client_mac = json.loads(sh(IP, "-n", lab.ctl, "-j", "link", "show", "c0").stdout)[0]["address"]
            required = {"identify", "ip", "name"} | ({"signal"} if body is single_device or a.ui else set())
            n = check_capture(lab.pcap, client_mac, required, REFUSED_ONCE if body is single_device else [])
            print(f"ok   {name} ({time.time() - t0:.1f} s, {n} frames of the client read by tshark)")
        except (Failure, Timeout) as e:
            status = 1
            print(f"FAIL {name}: {e}")
            for dev in (lab.devices if lab else []):
                log = os.path.join(dev["home"], "pn_dev.log")
                if os.path.exists(log):
                    print(f"--- {dev['mac']} pn_dev.log (end)\n" + open(log).read()[-1500:])
        finally:
            if lab:
                lab.close()
            shutil.rmtree(work, ignore_errors=True)
        if status:
            break
    leftover = [n for n in sh(IP, "netns", "list", check=False).stdout.split() if n.startswith(f"{PREFIX}{os.getpid()}-")]
    if leftover:
        print(f"FAIL: namespaces left behind: {leftover}")
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
