#pragma once
// The weekly update check: one HTTP request to the maker's update address, whose reply
// names the current launcher version and the internet address the request came from.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ost {

class Dialogs;
struct LauncherContext;
struct LauncherSettings;

// Bounds of one request: a dead network or a stalled server must not hold up start-up.
// The total covers the whole request (name look-up, connection, redirects, a server
// that stalls or trickles): the check is over within ten seconds whatever happens.
struct HttpTextLimits {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
    std::size_t maxBytes = 64 * 1024;
};

// The body of an HTTP GET, one character per byte; empty text when anything fails.
// With dialogs, pending window events run while the request waits.
std::string HttpGetText(const std::string& url, Dialogs* dialogs = nullptr, const HttpTextLimits& limits = {});

// The update address: the environment variable OSTRAND_UPDATE_URL when it holds an
// http or https address, else the built-in one, which the program keeps scrambled.
inline constexpr const char* kUpdateAddressVariable = "OSTRAND_UPDATE_URL";
std::string UpdateAddress();
// The launcher's character transform; applying it twice gives the text back.
std::string ScrambleText(std::string_view text);

struct UpdateReply {
    bool complete = false;  // "[eof]True[/eof]"
    std::string version;
    std::string address;  // the "ip" value when it is a dotted IPv4 address, else empty
};
UpdateReply ParseUpdateReply(std::string_view body);

struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int revision = 0;
};
VersionNumbers OwnVersion();
// True when text ("major.minor.revision") names a version above own.
bool IsNewerVersion(std::string_view text, const VersionNumbers& own);
bool IsNewerVersion(std::string_view text);

// Weeks begin on Saturdays (day 0, 30 December 1899, was one). Due when no reply ever
// arrived, or when the last one came in an earlier week and no attempt was made today.
bool UpdateCheckDue(double lastSuccess, double lastAttempt, double now);

// Kept in memory for the run; the internet address itself is in CurrentSystemInfo().
struct UpdateCheckState {
    std::string reportedVersion;
    bool addressKnown = false;
};
UpdateCheckState& UpdateState();

// What a check runs against; the defaults are the wall clock and UpdateAddress().
struct UpdateCheckEnvironment {
    std::function<double()> now;
    std::string address;
    HttpTextLimits limits;
};

// The scheduled check of start-up: logs "Checking network ...", asks when due (always
// for a join from the server browser over "Net IP"), records the attempt and a complete
// reply in the settings record, saves it and announces a newer version.
void CheckForUpdates(LauncherContext& context, const UpdateCheckEnvironment& environment = {});

// The request alone, for the diagnostics window; true when a complete reply arrived, whose
// address is then taken (TakeInternetAddress). Nothing is saved, no version is compared,
// and it does not count as an update check: the weekly check still happens.
bool FetchInternetAddress(Dialogs* dialogs = nullptr, const UpdateCheckEnvironment& environment = {});

// The two halves of FetchInternetAddress for a caller that must not wait: the request
// (touches no shared state; may run on any thread; environment.now is not used) and,
// back on the interface thread, taking the address of a complete reply.
UpdateReply RequestUpdateReply(const UpdateCheckEnvironment& environment);
void TakeInternetAddress(const UpdateReply& reply);

}  // namespace ost
