/*
 * Checks the DCP frame codec byte by byte. Each request builder is compared with hand-written hex.
 * The two response decoders get good and broken frames, and on refusal must leave their result
 * empty with a problem text naming the fault. The hex helper turns the annotated strings into byte
 * buffers and zero-pads them where a minimum frame size applies. MAC text parsing and formatting
 * are checked last.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "dcp/dcp_frame.h"

using namespace zv::dcp;

namespace {

// Hex pairs, blanks and "|" ignored; padded with zeros to `pad_to`.
Bytes hex(const std::string& text, std::size_t pad_to = 0) {
    Bytes b;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    // Digits are taken two at a time and a lone trailing digit is dropped: "0a 0b|c" collects
    // "0a0bc", which gives 0x0A and 0x0B. Any non-hex character is skipped, not only blanks and
    // bars.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        b.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    // Padding only ever grows the buffer: a result longer than pad_to is kept whole.
    if (b.size() < pad_to) b.resize(pad_to, 0);
    return b;
}

// kOwn is the source of every request built here and the destination of the decoded answers. kDev
// is the device the unicast Set requests go to.
const Mac kOwn = {0x02, 0x00, 0x00, 0x00, 0x00, 0xAA};
const Mac kDev = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// An Identify answer from 02:11:22:33:44:55 to kOwn, xid 7, with every block we read.
const std::string kEth = "020000 0000aa | 021122 334455 | 8892 |";
// The seven blocks take 12, 18, 10, 8, 10, 8 and 10 bytes, each being a 4-byte header plus body
// plus any pad byte. That is 76 in all, the 004c data length in kIdentify.
const std::string kBlocks =
    "0202 0007 0000 696f2d6162 00 |"                   // name of station "io-ab", padded
    "0102 000e 0081 0a000005 ffffff00 0a000001 |"      // IP by DCP, in conflict
    "0203 0006 0000 0f01 0101 |"                       // vendor 0x0F01, device 0x0101
    "0204 0004 0000 01 00 |"                           // role: IO device
    "0201 0005 0000 53696d 00 |"                       // type of station "Sim"
    "0207 0004 0000 00 02 |"                           // instance 0.2
    "0205 0006 0000 0202 0503";                        // options
const std::string kIdentify = kEth + "feff 05 01 00000007 0000 004c |" + kBlocks;

}  // namespace

TEST(DcpFrame, RequestsAreByteExact) {
    struct Case {
        const char* what;
        Bytes got;
        std::string want;
    };
    // The xid and the identify_all parameter appear big-endian as given, so 0x01020304 becomes 01
    // 02 03 04. For "io-ab" the block length is 7 (a 2-byte qualifier plus 5 name bytes), and one
    // 00 pads it to even. The data length is then 4 + 7 + 1 = 12. Permanent sets the qualifier to
    // 0001; temporary sets it to 0000.
    const Case cases[] = {
        {"identify all", identify_all_request(kOwn, 0x01020304, 0x0080),
         "010ecf000000 0200000000aa 8892 fefe 05 00 01020304 0080 0004 ffff0000"},
        {"set name, permanent, odd length padded", set_name_request(kDev, kOwn, 5, "io-ab", true),
         "020000000001 0200000000aa 8892 fefd 04 00 00000005 0000 000c 0202 0007 0001 696f2d6162 00"},
        {"set name, temporary", set_name_request(kDev, kOwn, 6, "io-a", false),
         "020000000001 0200000000aa 8892 fefd 04 00 00000006 0000 000a 0202 0006 0000 696f2d61"},
        {"set ip, temporary",
         set_ip_request(kDev, kOwn, 0xA0B0C0D0, {10, 0, 0, 5}, {255, 255, 255, 0}, {0, 0, 0, 0}, false),
         "020000000001 0200000000aa 8892 fefd 04 00 a0b0c0d0 0000 0012 0102 000e 0000 0a000005 ffffff00 00000000"},
        {"set ip, permanent", set_ip_request(kDev, kOwn, 1, {192, 168, 1, 7}, {255, 255, 0, 0}, {192, 168, 1, 1}, true),
         "020000000001 0200000000aa 8892 fefd 04 00 00000001 0000 0012 0102 000e 0001 c0a80107 ffff0000 c0a80101"},
        {"signal", signal_request(kDev, kOwn, 2),
         "020000000001 0200000000aa 8892 fefd 04 00 00000002 0000 0008 0503 0004 0000 0100"},
    };
    // Expected texts are zero-padded to kMinFrame, so every short request must already come out
    // padded to that size.
    for (const Case& c : cases) EXPECT_EQ(c.got, hex(c.want, kMinFrame)) << c.what;
    // A long name is not cut to the minimum frame.
    const std::string longname(200, 'a');
    // The size is 14 Ethernet bytes, 12 bytes of DCP header, a 4-byte block header and 202 bytes
    // of qualifier plus name. Since 200 is even, there is no pad byte.
    EXPECT_EQ(set_name_request(kDev, kOwn, 1, longname, true).size(), 14u + 12u + 4u + 202u);
}

TEST(DcpFrame, IdentifyResponseDecodes) {
    // The second copy carries an 802.1Q tag (8100 0000) before the EtherType, and the decoder must
    // step over it.
    for (const std::string& frame : {kIdentify, "020000 0000aa | 021122 334455 | 8100 0000 | 8892 | feff 05 01 "
                                                "00000007 0000 004c |" + kBlocks}) {
        const Bytes b = hex(frame);
        IdentifyDecode d = decode_identify_response(b.data(), b.size());
        ASSERT_TRUE(d.device) << d.problem;
        const DeviceInfo& i = *d.device;
        EXPECT_EQ(format_mac(i.mac), "02:11:22:33:44:55");
        EXPECT_EQ(i.name_of_station, "io-ab");
        ASSERT_TRUE(i.ip);
        EXPECT_EQ(format_ipv4(i.ip->address), "10.0.0.5");
        EXPECT_EQ(format_ipv4(i.ip->mask), "255.255.255.0");
        EXPECT_EQ(format_ipv4(i.ip->gateway), "10.0.0.1");
        EXPECT_EQ(i.ip->origin, IpOrigin::Set);
        EXPECT_TRUE(i.ip->conflict);
        EXPECT_EQ(i.vendor_id, 0x0F01);
        EXPECT_EQ(i.device_id, 0x0101);
        EXPECT_EQ(i.device_role, 1);
        EXPECT_EQ(i.type_of_station, "Sim");
        EXPECT_EQ(i.device_instance, 2);
        // The options are the pairs after the Device Options block's qualifier: 0202 and 0503.
        EXPECT_EQ(i.options, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{2, 2}, {5, 3}}));
    }
    // Only what the device sent is present; an IP by DHCP without conflict.
    const Bytes few = hex(kEth + "feff 05 01 00000007 0000 0012 | 0102 000e 0002 0a000006 ffffff00 00000000", 60);
    IdentifyDecode d = decode_identify_response(few.data(), few.size());
    ASSERT_TRUE(d.device) << d.problem;
    EXPECT_FALSE(d.device->name_of_station);
    EXPECT_FALSE(d.device->vendor_id);
    EXPECT_EQ(d.device->ip->origin, IpOrigin::SetByDhcp);
    EXPECT_FALSE(d.device->ip->conflict);
}

TEST(DcpFrame, MalformedIdentifyResponsesAreRefusedWithAReason) {
    struct Case {
        std::string frame;
        const char* says;
    };
    // In the second case, 78 declared bytes are filled by the 76 block bytes plus the two of 0202,
    // which leaves too little room for a 4-byte block header. The IP and device-ID blocks carry 12
    // and 5 bytes, lengths the decoder refuses.
    const Case cases[] = {
        {kIdentify.substr(0, 80), "not a complete DCP frame"},  // cut inside the blocks
        {kEth + "feff 05 01 00000007 0000 004e |" + kBlocks + "| 0202", "block header cut short"},
        {kEth + "feff 05 01 00000007 0000 000c | 0202 00f0 0000 696f2d6162 00", "longer than the frame"},
        {kEth + "feff 05 01 00000007 0000 0010 | 0102 000c 0001 0a000005 ffffff00 0a00", "IP parameter"},
        {kEth + "feff 05 01 00000007 0000 000a | 0203 0005 0000 0f01 01 00", "device ID"},
        {kEth + "feff 05 01 00000007 0000 0006 | 0204 0001 00 00", "wrong length"},
        {kEth + "feff 05 05 00000007 0000 0000", "not an Identify response"},
        {kEth + "feff 03 01 00000007 0000 0000", "not an Identify response"},  // Get's ServiceID
        {kEth + "fefd 05 01 00000007 0000 0000", "not an Identify response"},
        {"020000 0000aa | 021122 334455 | 0800 | feff 05 01 00000007 0000 0000", "not a complete DCP frame"},
        {"020000", "not a complete DCP frame"},
    };
    for (const Case& c : cases) {
        const Bytes b = hex(c.frame);
        IdentifyDecode d = decode_identify_response(b.data(), b.size());
        EXPECT_FALSE(d.device) << c.says;
        EXPECT_NE(d.problem.find(c.says), std::string::npos) << c.says << " / " << d.problem;
    }
}

TEST(DcpFrame, SetResponseStatus) {
    struct Case {
        std::string frame;
        std::optional<int> error;
        const char* says;
    };
    const std::string eth = "0200000000aa 020000000001 8892 fefd ";
    // A Response block 0504 of length 3 holds the answered option and suboption and then the error
    // byte. Only a status for the asked pair 0202 counts. A length of 9 overruns the 8 data bytes.
    const Case cases[] = {
        {eth + "04 01 00000009 0000 0008 | 0504 0003 0202 00 00", 0, ""},
        {eth + "04 01 00000009 0000 0008 | 0504 0003 0202 05 00", 5, ""},
        // a status for another option is no answer to ours
        {eth + "04 01 00000009 0000 0008 | 0504 0003 0102 00 00", std::nullopt, "no status"},
        {eth + "04 01 00000009 0000 0008 | 0504 0009 0202 00 00", std::nullopt, "longer than the frame"},
        {eth + "03 01 00000009 0000 0008 | 0504 0003 0202 00 00", std::nullopt, "not a Set response"},  // Get
        {eth + "02 01 00000009 0000 0008 | 0504 0003 0202 00 00", std::nullopt, "not a Set response"},
        {eth + "04 00 00000009 0000 0008 | 0504 0003 0202 00 00", std::nullopt, "not a Set response"},  // a request
        {eth + "04 02 00000009 0000 0000", std::nullopt, "not a Set response"},
    };
    for (const Case& c : cases) {
        // Every frame is padded to 60 bytes, so the decoder must go by the data length, not the
        // buffer size.
        const Bytes b = hex(c.frame, 60);
        SetDecode s = decode_set_response(b.data(), b.size(), kOptDevice, kSubNameOfStation);
        EXPECT_FALSE(s.not_supported) << c.frame;
        // An expected code, 0 included, means block_error must be set. Otherwise no code may be
        // given and problem must contain the quoted words.
        if (c.error) {
            ASSERT_TRUE(s.block_error) << c.frame << " " << s.problem;
            EXPECT_EQ(*s.block_error, *c.error);
        } else {
            EXPECT_FALSE(s.block_error) << c.frame;
            EXPECT_NE(s.problem.find(c.says), std::string::npos) << c.says << " / " << s.problem;
        }
    }
    // ServiceType 5: the device does not offer Set at all, which is its answer, not a damaged frame.
    const Bytes unsupported = hex(eth + "04 05 00000009 0000 0000", 60);
    SetDecode s = decode_set_response(unsupported.data(), unsupported.size(), kOptDevice, kSubNameOfStation);
    EXPECT_TRUE(s.not_supported);
    EXPECT_FALSE(s.block_error);
    EXPECT_TRUE(s.problem.empty()) << s.problem;
    EXPECT_EQ(block_error_text(5), "set not possible for local reasons");
}

TEST(DcpFrame, MacTexts) {
    struct Case {
        const char* text;
        std::optional<std::string> mac;
    };
    // Colons or dashes are accepted but never mixed, the output is lower case, and exactly six
    // separated pairs are required.
    const Case cases[] = {{"02:11:22:33:44:5F", "02:11:22:33:44:5f"}, {"02-11-22-33-44-55", "02:11:22:33:44:55"},
                          {"02:11:22:33:44", std::nullopt},           {"02:11-22:33:44:55", std::nullopt},
                          {"02:11:22:33:44:5g", std::nullopt},        {"021122334455", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        auto m = parse_mac(c.text);
        EXPECT_EQ(m ? std::optional<std::string>(format_mac(*m)) : std::nullopt, c.mac) << c.text;
    }
}
