#include "browser/join/tolvane_protocol.h"

#include <algorithm>

#include "platform/byte_stream.h"

namespace pellix {

std::string tolvaneErrorText(std::int32_t code)
{
    switch (code) {
    case 0:
        return "No error.";
    case 1:
        return "Reserved 1";
    case 2:
        return "Unsupported request.";
    case 3:
        return "Unknown response.";
    case 4:
        return "Reserved 4";
    case 5:
        return "Access denied.";
    case 6:
        return "User not logged in.";
    case 7:
        return "Game server not found.";
    case 8:
        return "Game server already running.";
    case 9:
        return "Razedo not found.";
    case 10:
        return "Failed to start game server.";
    case 11:
        return "No response.";
    case 12:
        return "Not all packets were received.";
    case 13:
        return "Request cancelled.";
    case 15:
        return "Mismatch with server's Tolvane protocol version.";
    case 16:
        return "Remote registry call failed.";
    case 17:
        return "Tolvane user not found.";
    case -1:
        return "General failure.";
    default:
        return "Unknown response.";
    }
}

std::vector<std::uint16_t> TolvaneUser::allowedPorts() const
{
    std::size_t n = portCount <= kMaxUserPorts ? portCount : 0;
    return {ports.begin(), ports.begin() + std::ptrdiff_t(n)};
}

void TolvaneUser::setAllowedPorts(const std::vector<std::uint16_t>& list)
{
    ports.fill(0);
    portCount = std::uint32_t(std::min(list.size(), kMaxUserPorts));
    for (std::size_t i = 0; i < portCount; ++i)
        ports[i] = list[i];
}

namespace {

using platform::ByteReader;
using platform::ByteWriter;

// The datagrams have a fixed layout: requests are written into a zeroed buffer of their
// size (nothing ever lands past it) and replies are read at the offsets of their fields.

ByteWriter header(std::size_t size, std::uint32_t command, std::uint16_t port)
{
    ByteWriter out(size);
    out.u32(kTolvaneMagic);
    out.u16(port);
    out.u16(std::uint16_t(size));
    out.u32(command);
    out.seek(kHeaderSize);  // status and error stay 0 in a request
    return out;
}

AgentBytes bytesOf(const ByteWriter& out) { return platform::byteVector(out.bytes()); }

// The text and its zero byte at `at`; refused (nothing written) when they do not fit in
// `room` bytes or in the datagram.
bool putText(ByteWriter& out, std::size_t at, std::string_view text, std::size_t room)
{
    if (text.size() >= room)
        return false;
    out.seek(at);
    out.cstring(text);
    return out.ok();
}

// The first `width` bytes from `at` lie inside the reply.
bool has(const ByteReader& in, std::size_t at, std::size_t width) { return at <= in.size() && width <= in.size() - at; }

// Rights, port count and ten ports at `at` (Logon and UserDetails replies). A count
// above ten gives no ports.
bool readUserRights(ByteReader& in, std::size_t at, TolvaneUser& user)
{
    if (!has(in, at, 8))
        return false;
    in.seek(at);
    user.rights = in.u32();
    std::uint32_t count = in.u32();
    if (count > kMaxUserPorts)
        count = 0;
    if (in.remaining() < 2 * std::size_t(count))
        return false;
    user.ports.fill(0);
    user.portCount = count;
    for (std::size_t i = 0; i < count; ++i)
        user.ports[i] = in.u16();
    return in.ok();
}

}  // namespace

std::string strayReplyText(std::span<const std::uint8_t> datagram)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    const std::size_t count = std::min(datagram.size(), kStrayBytesShown);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = datagram[i];
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
            shown += static_cast<char>(b);
        } else {
            shown += "\\x";
            shown += kHex[b >> 4];
            shown += kHex[b & 0xF];
        }
    }
    if (datagram.size() > count)
        shown += "...";
    const std::string size = std::to_string(datagram.size()) + (datagram.size() == 1 ? " byte" : " bytes");
    if (auto h = parseReplyHeader(datagram))
        return "The agent answered another command (" + std::to_string(h->command) + ") instead (" + size + "): \"" +
               shown + "\".";
    return "The agent sent something that is no reply (" + size + "): \"" + shown + "\".";
}

std::optional<ReplyHeader> parseReplyHeader(std::span<const std::uint8_t> reply)
{
    ByteReader in(reply);
    if (!has(in, 0, kHeaderSize))
        return std::nullopt;
    ReplyHeader h;
    h.word0 = in.u32();
    in.skip(4);  // port and length
    h.command = in.u32();
    h.status = in.u32();
    h.error = in.i32();
    return h;
}

AgentBytes requestHeaderOnly(std::uint32_t command, std::uint16_t port)
{
    return bytesOf(header(kHeaderSize, command, port));
}

std::optional<AgentBytes> consoleCommandRequest(std::string_view text, std::uint16_t port)
{
    ByteWriter out = header(276, kCmdConsoleCommand, port);
    if (!putText(out, 20, text, kConsoleCommandRoom))
        return std::nullopt;
    return bytesOf(out);
}

AgentBytes readConsoleRequest(std::uint32_t page, std::uint16_t port)
{
    ByteWriter out = header(24, kCmdReadConsole, port);
    out.u32(page);
    return bytesOf(out);
}

std::optional<AgentBytes> startServerRequest(std::string_view commandLine, std::uint32_t startParameter,
                                             std::uint16_t port)
{
    // The agent keeps a port's command line in a 256-byte field; a longer one could
    // never be stored or shown back.
    if (commandLine.size() >= kLaunchCommandRoom)
        return std::nullopt;
    ByteWriter out = header(25 + commandLine.size(), kCmdStartServer, port);
    out.u32(startParameter);
    putText(out, 24, commandLine, commandLine.size() + 1);
    return bytesOf(out);
}

AgentBytes queryLogonStateRequest(std::uint16_t port)
{
    return bytesOf(header(28, kCmdQueryLogonState, port));  // +20 and +24 stay 0
}

AgentBytes launchSettingsRequest(std::uint32_t operation, std::uint16_t port, const LaunchSettingsRecord* record)
{
    ByteWriter out = header(kLaunchSettingsRequestSize, kCmdLaunchSettings, port);
    out.u32(operation);
    if (record) {
        out.seek(28);
        out.u32(record->startWithAgent ? 1 : 0);
        out.u32(record->dailyStart ? 1 : 0);
        out.u32(record->dailyStartSeconds);
        out.u32(record->dailyStop ? 1 : 0);
        out.u32(record->dailyStopSeconds);
    }
    out.seek(48);
    out.u32(kStartParameter);
    if (record)
        putText(out, 52, record->commandLine, kLaunchCommandRoom);
    return bytesOf(out);
}

std::optional<AgentBytes> userDetailsRequest(std::string_view name)
{
    if (name.size() >= kUserNameRoom)
        return std::nullopt;
    ByteWriter out = header(21 + name.size(), kCmdUserDetails, 0);
    putText(out, 20, name, name.size() + 1);
    return bytesOf(out);
}

AgentBytes logonRequest(std::span<const std::uint8_t> block, std::uint16_t port)
{
    ByteWriter out = header(kLogonRequestSize, kCmdLogon, port);
    out.bytes(block.first(std::min(block.size(), out.size() - out.position())));
    return bytesOf(out);
}

AgentBytes updateUserRequest(const TolvaneUser& user, std::uint32_t operation, std::span<const std::uint8_t> block)
{
    ByteWriter out = header(kUpdateUserRequestSize, kCmdUpdateUser, 0);
    out.u32(user.rights);
    out.u32(operation);
    const std::size_t count = std::min<std::size_t>(user.portCount, kMaxUserPorts);
    out.u32(std::uint32_t(count));
    for (std::size_t i = 0; i < count; ++i)
        out.u16(user.ports[i]);
    out.seek(kUpdateUserBlockAt);
    out.bytes(block.first(std::min(block.size(), out.size() - kUpdateUserBlockAt)));
    return bytesOf(out);
}

bool parseLogonStateReply(std::span<const std::uint8_t> reply, std::uint32_t& clientAddress)
{
    ByteReader in(reply);
    if (!has(in, 20, 4))
        return false;
    in.seek(20);
    clientAddress = in.raw32();
    return true;
}

bool parseLogonReply(std::span<const std::uint8_t> reply, TolvaneUser& user)
{
    ByteReader in(reply);
    return readUserRights(in, 20, user);
}

bool parseListPortsReply(std::span<const std::uint8_t> reply, std::vector<std::uint16_t>& ports)
{
    ByteReader in(reply);
    if (!has(in, 20, 4))
        return false;
    in.seek(20);
    std::size_t count = std::min<std::size_t>(in.u32(), kMaxListedPorts);
    count = std::min(count, in.remaining() / 2);
    ports.clear();
    for (std::size_t i = 0; i < count; ++i)
        ports.push_back(in.u16());
    return true;
}

bool parseVitalsReply(std::span<const std::uint8_t> reply, VitalsReply& out)
{
    ByteReader in(reply);
    if (!has(in, 20, 12))
        return false;
    in.seek(20);
    out.totalMemory = in.u32();
    out.availableMemory = in.u32();
    std::size_t count = std::min<std::size_t>(in.u32(), kMaxProcessors);
    count = std::min(count, in.remaining() / 4);
    out.processorLoad.clear();
    for (std::size_t i = 0; i < count; ++i)
        out.processorLoad.push_back(in.u32());
    return true;
}

bool parseSystemInfoReply(std::span<const std::uint8_t> reply, SystemInfoReply& out)
{
    ByteReader in(reply);
    if (!has(in, 20, kSystemInfoTextAt - 20))
        return false;
    in.seek(20);
    out.majorVersion = in.u32();
    out.minorVersion = in.u32();
    out.buildNumber = in.u32();
    out.platform = in.u32();
    out.serverEdition = in.u32();
    out.physicalMemory = in.u32();
    out.processorCount = in.u32();
    out.vendor = in.bytes(12);
    out.speedMhz = in.u32();
    out.featureFlags = in.u32();
    out.signature = in.u32();
    const std::string_view text = in.cstring(kSystemInfoReplySize - kSystemInfoTextAt);
    const auto cut = text.find('\n');
    out.hasDescription = cut != std::string_view::npos;
    out.computerName = out.hasDescription ? text.substr(0, cut) : text;
    out.processorDescription = out.hasDescription ? text.substr(cut + 1) : std::string_view();
    return in.ok();
}

bool parseLaunchSettingsReply(std::span<const std::uint8_t> reply, LaunchSettingsReply& out)
{
    ByteReader in(reply);
    if (!has(in, 20, 52))
        return false;
    in.seek(20);
    out.running = in.u32();
    out.lastStart = in.u64();
    out.startedBy = in.raw32();
    out.lastStop = in.u64();
    out.stoppedBy = in.raw32();
    out.startWithAgent = in.u32();
    out.dailyStart = in.u32();
    out.dailyStartSeconds = in.u32();
    out.dailyStop = in.u32();
    out.dailyStopSeconds = in.u32();
    out.startParameter = in.u32();
    out.commandLine = in.cstring(kLaunchCommandRoom);
    return in.ok();
}

bool parseListUsersReply(std::span<const std::uint8_t> reply, std::vector<std::string>& names)
{
    ByteReader in(reply);
    if (!has(in, 0, kHeaderSize))
        return false;
    names.clear();
    in.seek(kHeaderSize);
    while (!in.atEnd() && names.size() < kMaxListedUsers) {
        const std::string_view name = in.cstring();
        if (name.empty())
            break;
        names.emplace_back(name);
    }
    return true;
}

bool parseUserDetailsReply(std::span<const std::uint8_t> reply, TolvaneUser& user)
{
    ByteReader in(reply);
    if (!has(in, 48, 1))
        return false;
    in.seek(48);
    user.name = in.cstring(kUserNameRoom);
    in.seek(12);
    if (in.u32() == 0) {
        user.rights = 0;
        return true;
    }
    return readUserRights(in, 20, user);
}

bool parseConsolePage(std::span<const std::uint8_t> reply, ConsolePage& out)
{
    ByteReader in(reply);
    if (!has(in, 20, 4))
        return false;
    in.seek(20);
    out.page = in.u32();
    out.text = in.cstring(kConsolePageText);
    return true;
}

}  // namespace pellix
