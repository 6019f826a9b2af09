// The version check without windows.
#include <chrono>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "shell/product.h"
#include "shell/version_check.h"

namespace zv::cli {
namespace {

int check_version(const Args& a) {
    // The default comes from the HTTP client's own default timeout, so leaving out --timeout-ms
    // and giving that default build the same client.
    long long ms = a.number("--timeout-ms", PosixHttpClient::kDefaultTimeout.count());
    // The range is checked before any client is built, so 0, a negative value or anything over one
    // minute ends in a usage error and nothing is sent.
    if (ms < 1 || ms > 60000) throw UsageError("--timeout-ms must be between 1 and 60000");
    PosixHttpClient http{std::chrono::milliseconds(ms)};
    VersionReply r = query_version(http);
    // The fields are copied from the VersionReply as query_version filled them; this command only
    // puts them into JSON.
    nlohmann::json j = {{"reply", r.reply}, {"own", r.own}, {"remote", r.remote}, {"newer", r.newer}};
    // The reply is whatever the server sent: bytes that are not UTF-8 are replaced, not fatal.
    std::cout << json_text(j) << "\n";
    return 0;
}

// The command is registered during static initialisation; the two zeros accept no positional
// arguments, where commands that read positional[0] give 1, 1.
const bool registered = add_command(
    {"check-version", "[--timeout-ms N]",
     "Ask the maker's server for the latest version and print the answer as JSON.",
     "The server is " + server_base_url() +
         " (set ZEVIROVAVE_SERVER to use another one).\n"
         "Prints reply (the trimmed reply text, empty when the server could not be asked), own, remote\n"
         "(-1 when the reply names no version) and newer. Exits 0 whenever the check ran.\n"
         "--timeout-ms N gives up after N milliseconds (default 4000).",
     {"--timeout-ms"}, {}, 0, 0, check_version});

}  // namespace
}  // namespace zv::cli
