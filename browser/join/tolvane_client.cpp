#include "browser/join/tolvane_client.h"

#include <array>
#include <memory>

#include "browser/join/join_sink.h"
#include "browser/model/quake_text.h"
#include "browser/net/udp_engine.h"
#include "platform/byte_stream.h"
#include "platform/host_address.h"

namespace pellix {

namespace {

std::span<const std::uint8_t> bytesOf(const Datagram& d) { return d.bytes(); }

std::uint32_t commandOf(const AgentBytes& request)
{
    platform::ByteReader in(request);
    in.seek(8);
    return in.u32();
}

}  // namespace

void TolvaneClient::begin()
{
    lastRefusal_.clear();
    lastStray_.clear();
    lastStatus_ = 0;
}

void TolvaneClient::keepStray(const Datagram& d)
{
    const auto bytes = bytesOf(d);
    lastStray_.assign(bytes.begin(), bytes.end());
}

std::string TolvaneClient::lastFailureText() const
{
    if (!lastRefusal_.empty())
        return lastRefusal_;
    std::string text = tolvaneErrorText(lastError_);
    if ((lastError_ == kErrNoResponse || lastError_ == kErrPacketsMissing) && !lastStray_.empty())
        text += "\n\n" + strayReplyText(lastStray_);
    return text;
}

bool TolvaneClient::refuse(std::string text)
{
    lastRefusal_ = std::move(text);
    lastError_ = kErrGeneral;
    return false;
}

bool TolvaneClient::exchange(std::uint32_t address, const AgentBytes& request, Datagram& reply)
{
    const platform::Ipv4Endpoint to{address, agentPort_};
    const std::uint32_t command = commandOf(request);
    const int cycles = engine_.attempts();
    int uncounted = 0;
    for (int cycle = 0; cycle < cycles;) {
        int used = 0;
        // One cycle: the queue emptied, then up to `attempts` sends, each waiting for a
        // datagram from the agent's address (any source port).
        if (engine_.transact(to, request.data(), request.size(), reply, &used) == 1) {
            auto header = parseReplyHeader(bytesOf(reply));
            if (!header || header->command != command) {
                keepStray(reply);
                if (++uncounted > kMaxUncountedReplies)
                    ++cycle;
                continue;
            }
            lastReplyWord_ = header->word0;
            lastStatus_ = header->status;
            lastError_ = header->error;
            return true;
        }
        if (used == -1 || engine_.stopped()) {
            lastError_ = kErrCancelled;
            return false;
        }
        ++cycle;
    }
    lastError_ = kErrNoResponse;
    return false;
}

bool TolvaneClient::simple(std::uint32_t address, const AgentBytes& request, Datagram& reply)
{
    return exchange(address, request, reply) && lastStatus_ == 1;
}

int TolvaneClient::nextReply(std::uint32_t address, std::uint32_t command, Datagram& d, ReplyHeader& header,
                             std::chrono::steady_clock::time_point end)
{
    const int r = engine_.waitDatagramUntil(d, end);
    if (r < 0) {
        lastError_ = kErrCancelled;
        return -1;
    }
    if (r == 0)
        return 0;
    if (d.sourceAddress != address)
        return 2;
    auto parsed = parseReplyHeader(bytesOf(d));
    if (!parsed || parsed->command != command) {
        keepStray(d);
        return 2;
    }
    header = *parsed;
    return 1;
}

template <typename Parse>
bool TolvaneClient::simpleParsed(std::uint32_t address, const AgentBytes& request, Parse&& parse)
{
    auto reply = std::make_unique<Datagram>();
    if (!simple(address, request, *reply))
        return false;
    if (!parse(bytesOf(*reply))) {
        lastError_ = kErrUnknownResponse;
        return false;
    }
    return true;
}

bool TolvaneClient::QueryLogonState(std::uint32_t address, std::uint16_t port, std::uint32_t& clientAddress)
{
    begin();
    auto reply = std::make_unique<Datagram>();
    if (!simple(address, queryLogonStateRequest(port), *reply))
        return false;
    std::uint32_t reported = 0;
    if (!parseLogonStateReply(bytesOf(*reply), reported))
        reported = 0;
    clientAddress = reported ? reported : platform::firstHostIpv4();
    return true;
}

bool TolvaneClient::Logon(std::uint32_t address, TolvaneUser& user, std::string_view password, std::uint32_t multiplier,
                          std::uint16_t port)
{
    begin();
    CredentialBlock block{};
    auto problem = makeCredentialBlock(block, user.name, password, multiplier, tickMs(), credentialKey_);
    if (problem != CredentialProblem::None)
        return refuse(credentialProblemText(problem));
    auto reply = std::make_unique<Datagram>();
    const bool ok = simple(address, logonRequest(block, port), *reply);
    block.fill(0);
    if (!ok)
        return false;
    TolvaneUser answered = user;
    if (!parseLogonReply(bytesOf(*reply), answered)) {
        lastError_ = kErrUnknownResponse;
        return false;
    }
    user = answered;
    return true;
}

bool TolvaneClient::Logoff(std::uint32_t address, std::uint16_t port)
{
    begin();
    auto reply = std::make_unique<Datagram>();
    return simple(address, requestHeaderOnly(kCmdLogoff, port), *reply);
}

bool TolvaneClient::ServerRunning(std::uint32_t address, std::uint16_t port)
{
    begin();
    auto reply = std::make_unique<Datagram>();
    return simple(address, requestHeaderOnly(kCmdServerRunning, port), *reply);
}

bool TolvaneClient::ConsoleCommand(std::uint32_t address, std::string_view text, std::uint16_t port)
{
    begin();
    auto request = consoleCommandRequest(text, port);
    if (!request)
        return refuse("The console command is too long: the agent accepts at most 255 characters.");
    auto reply = std::make_unique<Datagram>();
    return simple(address, *request, *reply);
}

bool TolvaneClient::ReadConsoleRaw(std::uint32_t address, int first, int last, std::uint16_t port, std::string& text)
{
    begin();
    if (first < 0 || last >= kConsolePages || first > last) {
        lastError_ = kErrGeneral;
        return false;
    }
    std::array<bool, kConsolePages> have{};
    std::array<std::string, kConsolePages> pages;
    int missing = last - first + 1;
    const platform::Ipv4Endpoint to{address, agentPort_};
    auto d = std::make_unique<Datagram>();
    engine_.flush();
    for (int attempt = 0; attempt < kConsoleReadAttempts && missing > 0; ++attempt) {
        for (int page = first; page <= last; ++page) {
            if (have[std::size_t(page)])
                continue;
            auto request = readConsoleRequest(std::uint32_t(page), port);
            engine_.send(to, request.data(), request.size());
        }
        // The round ends one wait after its sends, whatever arrives meanwhile: the
        // whole read takes at most kConsoleReadAttempts waits.
        const auto roundEnd = engine_.waitEnd();
        for (int taken = 0; taken < kMaxDatagramsPerRound && missing > 0; ++taken) {
            ReplyHeader header;
            const int r = nextReply(address, kCmdReadConsole, *d, header, roundEnd);
            if (r < 0)
                return false;
            if (r == 0)
                break;
            if (r == 2)
                continue;
            if (header.status == 0) {
                lastError_ = header.error;
                return false;
            }
            ConsolePage page;
            if (!parseConsolePage(bytesOf(*d), page) || page.page < std::uint32_t(first) ||
                page.page > std::uint32_t(last) || have[page.page])
                continue;
            have[page.page] = true;
            pages[page.page] = std::move(page.text);
            --missing;
            lastReplyWord_ = header.word0;
        }
    }
    if (missing > 0) {
        lastError_ = kErrPacketsMissing;
        return false;
    }
    text.clear();
    for (int page = first; page <= last; ++page)
        text += pages[std::size_t(page)];
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    lastError_ = kErrNone;
    return true;
}

bool TolvaneClient::ReadConsole(std::uint32_t address, int first, int last, std::uint16_t port, std::string& text)
{
    std::string raw;
    if (!ReadConsoleRaw(address, first, last, port, raw))
        return false;
    text = translateQuakeText(raw, QuakeTextMode::MultiLine);
    return true;
}

bool TolvaneClient::StartServer(std::uint32_t address, std::string_view commandLine, std::uint32_t startParameter,
                                std::uint16_t port)
{
    begin();
    auto request = startServerRequest(commandLine, startParameter, port);
    if (!request)
        return refuse("The command line is too long: the agent accepts at most 255 characters.");
    auto reply = std::make_unique<Datagram>();
    return simple(address, *request, *reply);
}

bool TolvaneClient::StopServer(std::uint32_t address, std::uint16_t port)
{
    begin();
    auto reply = std::make_unique<Datagram>();
    return simple(address, requestHeaderOnly(kCmdStopServer, port), *reply);
}

bool TolvaneClient::ListPorts(std::uint32_t address, std::uint16_t port, std::vector<std::uint16_t>& ports)
{
    begin();
    return simpleParsed(address, requestHeaderOnly(kCmdListPorts, port),
                        [&](std::span<const std::uint8_t> bytes) { return parseListPortsReply(bytes, ports); });
}

bool TolvaneClient::LaunchSettings(std::uint32_t address, std::uint16_t port, const LaunchSettingsRecord* store,
                                   LaunchSettingsReply& out)
{
    begin();
    if (store && store->commandLine.size() >= kLaunchCommandRoom)
        return refuse("The command line is too long: the agent accepts at most 255 characters.");
    auto reply = std::make_unique<Datagram>();
    if (!exchange(address, launchSettingsRequest(store ? kLaunchStore : kLaunchRead, port, store), *reply))
        return false;
    out = LaunchSettingsReply{};
    out.port = port;
    out.known = lastStatus_ == 1;
    if (!out.known)
        return false;
    if (!parseLaunchSettingsReply(bytesOf(*reply), out)) {
        lastError_ = kErrUnknownResponse;
        return false;
    }
    return true;
}

bool TolvaneClient::RemovePort(std::uint32_t address, std::uint16_t port)
{
    begin();
    auto reply = std::make_unique<Datagram>();
    return simple(address, launchSettingsRequest(kLaunchRemove, port), *reply);
}

bool TolvaneClient::SystemInfo(std::uint32_t address, std::uint16_t port, SystemInfoReply& out)
{
    begin();
    return simpleParsed(address, requestHeaderOnly(kCmdSystemInfo, port),
                        [&](std::span<const std::uint8_t> bytes) { return parseSystemInfoReply(bytes, out); });
}

bool TolvaneClient::Vitals(std::uint32_t address, std::uint16_t port, VitalsReply& out)
{
    begin();
    return simpleParsed(address, requestHeaderOnly(kCmdVitals, port),
                        [&](std::span<const std::uint8_t> bytes) { return parseVitalsReply(bytes, out); });
}

bool TolvaneClient::ListUsers(std::uint32_t address, std::vector<std::string>& names)
{
    begin();
    return simpleParsed(address, requestHeaderOnly(kCmdListUsers, 0),
                        [&](std::span<const std::uint8_t> bytes) { return parseListUsersReply(bytes, names); });
}

bool TolvaneClient::UserDetails(std::uint32_t address, std::vector<TolvaneUser>& users)
{
    begin();
    std::vector<bool> answered(users.size(), false);
    std::size_t missing = users.size();
    const platform::Ipv4Endpoint to{address, agentPort_};
    auto d = std::make_unique<Datagram>();
    bool anyReply = false;
    engine_.flush();
    for (int attempt = 0; attempt < engine_.attempts() && missing > 0; ++attempt) {
        for (std::size_t i = 0; i < users.size(); ++i) {
            if (answered[i])
                continue;
            auto request = userDetailsRequest(users[i].name);
            if (!request) {
                // A name that cannot be asked for has no details to wait for.
                answered[i] = true;
                users[i].rights = 0;
                --missing;
                continue;
            }
            engine_.send(to, request->data(), request->size());
        }
        // As for the console: a round lasts one wait, so the whole call at most
        // attempts() waits, however much else the agent sends.
        const auto roundEnd = engine_.waitEnd();
        for (int taken = 0; taken < kMaxDatagramsPerRound && missing > 0; ++taken) {
            ReplyHeader header;
            const int r = nextReply(address, kCmdUserDetails, *d, header, roundEnd);
            if (r < 0)
                return false;
            if (r == 0)
                break;
            if (r == 2)
                continue;
            TolvaneUser details;
            if (!parseUserDetailsReply(bytesOf(*d), details))
                continue;
            anyReply = true;
            for (std::size_t i = 0; i < users.size(); ++i) {
                if (answered[i] || users[i].name != details.name)
                    continue;
                users[i].rights = details.rights;
                if (header.status != 0) {
                    users[i].portCount = details.portCount;
                    users[i].ports = details.ports;
                }
                answered[i] = true;
                --missing;
                break;
            }
        }
    }
    if (missing > 0) {
        lastError_ = anyReply ? kErrPacketsMissing : kErrNoResponse;
        return false;
    }
    lastError_ = kErrNone;
    return true;
}

bool TolvaneClient::UpdateUser(std::uint32_t address, const TolvaneUser& user, std::uint32_t operation,
                               std::string_view password, std::uint32_t multiplier)
{
    begin();
    // The block carries a password only when the operation says so.
    if (!(operation & kUserNewPassword))
        password = {};
    CredentialBlock block{};
    auto problem = makeCredentialBlock(block, user.name, password, multiplier, tickMs(), credentialKey_);
    if (problem != CredentialProblem::None)
        return refuse(credentialProblemText(problem));
    auto reply = std::make_unique<Datagram>();
    const bool ok = simple(address, updateUserRequest(user, operation, block), *reply);
    block.fill(0);
    return ok;
}

void ShowTolvaneError(JoinSink& sink, std::int32_t code) { sink.warning(kTolvaneErrorCaption, tolvaneErrorText(code)); }

void ShowClientError(JoinSink& sink, const TolvaneClient& client)
{
    sink.warning(kTolvaneErrorCaption, client.lastFailureText());
}

}  // namespace pellix
