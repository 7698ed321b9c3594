#pragma once
// The Tolvane agent protocol: one UDP datagram per request to port 27777 of the game
// server's host, little-endian fields at fixed offsets, a 20-byte header on every
// request and reply. Builders make requests; parsers check lengths and cap counts.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellix {

using AgentBytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kTolvaneMagic = 0x01207777;
inline constexpr std::size_t kHeaderSize = 20;

enum TolvaneCommand : std::uint32_t {
    kCmdConsoleCommand = 0x100,
    kCmdReadConsole = 0x101,
    kCmdStopServer = 0x102,
    kCmdStartServer = 0x103,
    kCmdServerRunning = 0x104,
    kCmdQueryLogonState = 0x105,
    kCmdListPorts = 0x107,
    kCmdVitals = 0x108,
    kCmdSystemInfo = 0x109,
    kCmdLaunchSettings = 0x110,
    kCmdUpdateUser = 0x111,
    kCmdUserDetails = 0x112,
    kCmdListUsers = 0x113,
    kCmdLogoff = 0xF001,
    kCmdLogon = 0xF003,
};

// Error codes: the agent's, and the client's own 11, 12 and 13.
enum TolvaneError : std::int32_t {
    kErrNone = 0,
    kErrUnsupported = 2,
    kErrUnknownResponse = 3,
    kErrAccessDenied = 5,
    kErrNotLoggedIn = 6,
    kErrServerNotFound = 7,
    kErrAlreadyRunning = 8,
    kErrRazedoNotFound = 9,
    kErrStartFailed = 10,
    kErrNoResponse = 11,
    kErrPacketsMissing = 12,
    kErrCancelled = 13,
    kErrVersionMismatch = 15,
    kErrRegistryCall = 16,
    kErrUserNotFound = 17,
    kErrGeneral = -1,
};

// The text shown for an error code ("Unknown response." for codes not in the table).
std::string tolvaneErrorText(std::int32_t code);
// What the agent sent that was no answer to the request (a reply of another command,
// or a datagram too short for a header), as a sentence for the error box: the bytes
// as printable text with the rest escaped (\xNN), at most kStrayBytesShown of them.
inline constexpr std::size_t kStrayBytesShown = 32;
std::string strayReplyText(std::span<const std::uint8_t> datagram);
inline constexpr const char* kTolvaneErrorCaption = "Tolvane Error";

// Rights bits of a user.
enum TolvaneRight : std::uint32_t {
    kRightSchedule = 0x001,
    kRightServerInfo = 0x002,
    kRightDiagnostics = 0x004,
    kRightStop = 0x008,
    kRightStart = 0x010,
    kRightControlConsole = 0x020,
    kRightViewConsole = 0x040,
    kRightAddServers = 0x080,
    kRightDeleteServers = 0x100,
    kRightModifyUsers = 0x200,
    kRightAllPorts = 0x400,
};
inline constexpr std::uint32_t kRightsAdministrator = 0xFFFFFFFF;
inline constexpr std::uint32_t kRightsNewUser = 0x006;

inline constexpr std::size_t kMaxUserPorts = 10;

struct TolvaneUser {
    std::string name;
    std::uint32_t rights = kRightsNewUser;
    std::uint32_t portCount = 0;  // 0..10
    std::array<std::uint16_t, kMaxUserPorts> ports{};

    std::vector<std::uint16_t> allowedPorts() const;
    void setAllowedPorts(const std::vector<std::uint16_t>& list);  // the first ten
    friend bool operator==(const TolvaneUser&, const TolvaneUser&) = default;
};

// UpdateUser operation flags.
inline constexpr std::uint32_t kUserCreate = 0x1D;
inline constexpr std::uint32_t kUserModify = 0x14;
inline constexpr std::uint32_t kUserNewPassword = 0x08;
inline constexpr std::uint32_t kUserDelete = 0x02;

inline constexpr std::uint32_t kStartParameter = 32;
inline constexpr int kConsolePages = 5;
inline constexpr std::size_t kConsolePageText = 400;
inline constexpr std::size_t kConsoleCommandRoom = 256;  // text and its zero byte
inline constexpr std::size_t kLaunchCommandRoom = 256;
inline constexpr std::size_t kMaxListedPorts = 200;
inline constexpr std::size_t kMaxProcessors = 10;
inline constexpr std::size_t kUserNameRoom = 100;  // UserDetails name field

// LaunchSettings operations.
inline constexpr std::uint32_t kLaunchRead = 0;
inline constexpr std::uint32_t kLaunchStore = 1;
inline constexpr std::uint32_t kLaunchRemove = 0xFFFFFFFF;

// Launch settings of one game-server port as the client stores them.
struct LaunchSettingsRecord {
    bool startWithAgent = false;
    bool dailyStart = false;
    std::uint32_t dailyStartSeconds = 0;
    bool dailyStop = false;
    std::uint32_t dailyStopSeconds = 0;
    std::string commandLine;  // at most 255 characters
    friend bool operator==(const LaunchSettingsRecord&, const LaunchSettingsRecord&) = default;
};

// The 328-byte LaunchSettings reply.
inline constexpr std::uint32_t kByAgent = 0xFFFFFFFF;
inline constexpr std::uint32_t kByAbnormalEnd = 0xFFFFFFFE;
struct LaunchSettingsReply {
    std::uint16_t port = 0;  // the port asked about (not in the reply body)
    bool known = false;      // status 1
    std::uint32_t running = 0;
    std::uint64_t lastStart = 0;  // Windows file time, UTC
    std::uint32_t startedBy = 0;  // network-order address or kByAgent / kByAbnormalEnd / 0
    std::uint64_t lastStop = 0;
    std::uint32_t stoppedBy = 0;
    std::uint32_t startWithAgent = 0;
    std::uint32_t dailyStart = 0;
    std::uint32_t dailyStartSeconds = 0;
    std::uint32_t dailyStop = 0;
    std::uint32_t dailyStopSeconds = 0;
    std::uint32_t startParameter = 0;
    std::string commandLine;
    friend bool operator==(const LaunchSettingsReply&, const LaunchSettingsReply&) = default;
};
inline constexpr std::size_t kLaunchSettingsRequestSize = 308;
inline constexpr std::size_t kLaunchSettingsReplySize = 328;

struct VitalsReply {
    std::uint32_t totalMemory = 0;
    std::uint32_t availableMemory = 0;
    std::vector<std::uint32_t> processorLoad;  // percent; above 100 = unknown; at most 10
};
inline constexpr std::size_t kVitalsReplySize = 72;

struct SystemInfoReply {
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platform = 0;       // 2 = NT family
    std::uint32_t serverEdition = 0;  // nonzero = server
    std::uint32_t physicalMemory = 0;
    std::uint32_t processorCount = 0;
    std::string vendor;  // 12 characters
    std::uint32_t speedMhz = 0;
    std::uint32_t featureFlags = 0;    // bit 23 = MMX
    std::uint32_t signature = 0;       // bits 0..3 stepping, 4..7 model
    std::string computerName;          // before the first "\n" of the text
    std::string processorDescription;  // after it
    bool hasDescription = false;       // the text held a "\n"
};
inline constexpr std::size_t kSystemInfoReplySize = 1096;
inline constexpr std::size_t kSystemInfoTextAt = 72;

inline constexpr std::size_t kListPortsReplySize = 424;
inline constexpr std::size_t kUserDetailsReplySize = 148;

struct ReplyHeader {
    std::uint32_t word0 = 0;  // the last reply word
    std::uint32_t command = 0;
    std::uint32_t status = 0;
    std::int32_t error = 0;
};
// nullopt when the datagram is too short to carry a header.
std::optional<ReplyHeader> parseReplyHeader(std::span<const std::uint8_t> reply);

// Request builders. Each returns the whole datagram with the header filled (magic,
// port, length, command). Texts that do not fit their fields give nullopt.
AgentBytes requestHeaderOnly(std::uint32_t command, std::uint16_t port);
std::optional<AgentBytes> consoleCommandRequest(std::string_view text, std::uint16_t port);
AgentBytes readConsoleRequest(std::uint32_t page, std::uint16_t port);
std::optional<AgentBytes> startServerRequest(std::string_view commandLine, std::uint32_t startParameter,
                                             std::uint16_t port);
AgentBytes queryLogonStateRequest(std::uint16_t port);
AgentBytes launchSettingsRequest(std::uint32_t operation, std::uint16_t port,
                                 const LaunchSettingsRecord* record = nullptr);
std::optional<AgentBytes> userDetailsRequest(std::string_view name);
// The credential block is made by the caller (credential_block.h).
AgentBytes logonRequest(std::span<const std::uint8_t> credentialBlock, std::uint16_t port);
AgentBytes updateUserRequest(const TolvaneUser& user, std::uint32_t operation,
                             std::span<const std::uint8_t> credentialBlock);
inline constexpr std::size_t kLogonRequestSize = 420;
inline constexpr std::size_t kUpdateUserRequestSize = 452;
inline constexpr std::size_t kUpdateUserBlockAt = 52;

// Reply parsers (the header is checked by the caller). false: too short for its layout.
// The client's address in a QueryLogonState reply (network order; 0 = not given).
bool parseLogonStateReply(std::span<const std::uint8_t> reply, std::uint32_t& clientAddress);
// Rights and ports of a Logon reply; a port count above 10 gives no ports.
bool parseLogonReply(std::span<const std::uint8_t> reply, TolvaneUser& user);
// At most 200 ports and never past the end of the datagram.
bool parseListPortsReply(std::span<const std::uint8_t> reply, std::vector<std::uint16_t>& ports);
bool parseVitalsReply(std::span<const std::uint8_t> reply, VitalsReply& out);
bool parseSystemInfoReply(std::span<const std::uint8_t> reply, SystemInfoReply& out);
bool parseLaunchSettingsReply(std::span<const std::uint8_t> reply, LaunchSettingsReply& out);
// Names one after another, each ended by a zero byte, the list by an empty name.
bool parseListUsersReply(std::span<const std::uint8_t> reply, std::vector<std::string>& names);
inline constexpr std::size_t kMaxListedUsers = 512;
// The name at +48 and, when status is nonzero, the user's rights and ports (status 0:
// rights 0). false when the reply cannot name its user.
bool parseUserDetailsReply(std::span<const std::uint8_t> reply, TolvaneUser& user);
struct ConsolePage {
    std::uint32_t page = 0;
    std::string text;
};
bool parseConsolePage(std::span<const std::uint8_t> reply, ConsolePage& out);

}  // namespace pellix
