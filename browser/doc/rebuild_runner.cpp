/*
 * Runs one group's rebuild on a thread of its own. start() copies the group's sources into a
 * staging group, sets the group's servers aside and starts the thread. run() reads masters, web
 * lists and include names into the staging group, checking running() before each source, so stop()
 * ends it after the source being read. It counts the sources that answered, records those that
 * failed, then posts the rebuild-done event. After join(), deliver() merges what was found, and on
 * an incomplete rebuild the earlier servers not found again, into the group. Relay reports the
 * staging group's progress as the document group's.
 */
#include "browser/doc/rebuild_runner.h"

#include <set>
#include <tuple>

#include "browser/model/address_entry.h"
#include "browser/model/game_kind.h"
#include "browser/net/master_query.h"
#include "browser/doc/refresh_events.h"
#include "browser/net/web_list.h"
#include "platform/resolve.h"

namespace pellix {

RebuildRunner::RebuildRunner(CQServerGroup& group, RefreshEventQueue& events, NameResolver resolve)
    : group_(group), events_(events), resolve_(std::move(resolve))
{
}

RebuildRunner::~RebuildRunner()
{
    // Stop comes before join so the thread sees running() false and leaves after its current
    // source; joining alone would wait for every remaining source.
    stop();
    join();
}

void RebuildRunner::start()
{
    staging_.name = group_.name;
    staging_.rebuildKinds = group_.rebuildKinds;
    staging_.masters = group_.masters;
    staging_.mastersQuake = group_.mastersQuake;
    staging_.mastersQuake2 = group_.mastersQuake2;
    staging_.urlsQuake = group_.urlsQuake;
    staging_.urlsHexen2 = group_.urlsHexen2;
    staging_.urlsQuake2 = group_.urlsQuake2;
    staging_.includeQuake = group_.includeQuake;
    staging_.includeQuakeWorld = group_.includeQuakeWorld;
    staging_.includeHexen2 = group_.includeHexen2;
    staging_.includeQuake2 = group_.includeQuake2;
    // The group starts empty while the rebuild runs. Servers added to it meanwhile are still there
    // in deliver(), which then merges through addServer instead of replacing the list. clear() is
    // needed because a moved-from vector is not guaranteed empty.
    previous_ = std::move(group_.servers);
    group_.servers.clear();
    answered_ = 0;
    stopped_ = false;
    failures_.clear();
    // running() needs both flags, so stop() clearing either one ends the loops.
    group_.rebuildRunning = true;
    staging_.rebuildRunning = true;
    // Resetting the events keeps a stop set for an earlier operation from ending this rebuild at
    // once.
    group_.stopEvent.reset();
    group_.requestDoneEvent.reset();
    finished_.reset();
    // The thread uses this, so the destructor's join must end it before the members go.
    thread_ = std::thread([this] { run(); });
}

void RebuildRunner::stop()
{
    group_.stopEvent.set();
    group_.rebuildRunning = false;
    staging_.stopEvent.set();
    staging_.rebuildRunning = false;
}

void RebuildRunner::join()
{
    if (thread_.joinable())
        thread_.join();
}

void RebuildRunner::run()
{
    // Kinds are read in a fixed order: QuakeWorld, Quake, Hexen2, Quake2. Hexen2 has no masters,
    // and QuakeWorld has no web lists.
    const int kinds = staging_.rebuildKinds;
    if (kinds & kindBit(kQuakeWorld)) {
        askMasters(staging_.masters, kQuakeWorld);
        addIncludes(staging_.includeQuakeWorld, kQuakeWorld);
    }
    if (kinds & kindBit(kQuake)) {
        askMasters(staging_.mastersQuake, kQuake);
        readUrls(staging_.urlsQuake, kQuake);
        addIncludes(staging_.includeQuake, kQuake);
    }
    if (kinds & kindBit(kHexen2)) {
        readUrls(staging_.urlsHexen2, kHexen2);
        addIncludes(staging_.includeHexen2, kHexen2);
    }
    if (kinds & kindBit(kQuake2)) {
        askMasters(staging_.mastersQuake2, kQuake2);
        readUrls(staging_.urlsQuake2, kQuake2);
        addIncludes(staging_.includeQuake2, kQuake2);
    }
    // This is true whenever a stop cleared a flag before this point, even after the last source.
    // deliver() then treats the rebuild as incomplete.
    stopped_ = !running();
    events_.postRebuildDone(group_, !stopped_);
    group_.rebuildRunning = false;
    // finished_ is set last, so a waiter that sees it knows the done event was already posted.
    finished_.set();
}

void RebuildRunner::askMasters(const std::vector<AddressEntry>& masters, int kind)
{
    // Host names are resolved here, on the rebuild thread; an injected resolver (tests)
    // stands in for the system's.
    HostResolver resolveHost;
    // The injected resolver gives at most one address, wrapped as a one-element list; without it
    // resolveHost stays empty.
    if (resolve_)
        resolveHost = [this](std::string_view host) {
            std::vector<std::uint32_t> all;
            if (auto ip = resolve_(host))
                all.push_back(*ip);
            return all;
        };
    for (const AddressEntry& master : masters) {
        if (!running())
            break;
        std::string error;
        std::size_t listed = 0;
        // A master that answers with no servers counts as failed. An empty list would otherwise
        // drop the earlier servers as if they were gone.
        if (!queryMaster(staging_, master, &relay_, &error, kind, resolveHost, &listed))
            failed("master " + masterAddressText(master) + ": " + error);
        else if (listed == 0)  // an empty answer says nothing of the servers from before
            failed("master " + masterAddressText(master) + ": " + kMasterListedNothing);
        else
            ++answered_;
    }
}

void RebuildRunner::readUrls(const std::vector<std::string>& urls, int kind)
{
    for (const std::string& url : urls) {
        if (!running())
            return;
        // A read that fails after a stop is not recorded as a failure; stopped_ already makes the
        // rebuild incomplete.
        if (readUrl(staging_, url, kind, &relay_))
            ++answered_;
        else if (running())  // not a read cut short by a stop
            failed(url + ": " + staging_.statusText());
    }
}

void RebuildRunner::addIncludes(std::vector<AddressEntry>& entries, int kind)
{
    for (AddressEntry& entry : entries) {
        if (!running())
            return;
        // resolved starts true, so an entry that resolveAndAdd adds without calling the resolver
        // counts as answered.
        bool resolved = true;
        const NameResolver resolve = [&](std::string_view name) {
            auto ip = resolve_ ? resolve_(name) : platform::resolveIpv4(name);
            resolved = ip.has_value();
            return ip;
        };
        staging_.resolveAndAdd(entry, false, kind, resolve);
        if (resolved)
            ++answered_;
        else
            failed(entry.name + ": cannot resolve the name");
    }
}

void RebuildRunner::failed(std::string what) { failures_.push_back(std::move(what)); }

void RebuildRunner::deliver()
{
    group_.rebuildFailures = failures_;
    group_.rebuildAnswered = answered_;
    // A rebuild stopped before its last source is as incomplete as one with a failed source.
    const bool incomplete = !failures_.empty() || stopped_;
    // This is true only when something was actually kept back: the rebuild was incomplete and the
    // group had servers before.
    group_.rebuildKeptServers = incomplete && !previous_.empty();
    if (incomplete) {
        // What a failed or skipped source would have listed is not known: every server
        // from before that no source gave again stays, with what it last showed.
        // (A server without an address is never the same as another, as in sameServer.)
        const auto key = [](const CQServer& s) { return std::tuple(s.ip(), s.port(), s.kind); };
        std::set<std::tuple<std::uint32_t, std::uint16_t, int>> found;
        for (const auto& server : staging_.servers)
            if (server->addressKind == kAddressKindIpv4)
                found.insert(key(*server));
        // Example: the earlier servers are A, B, C, one master failed, and the rebuild found A and
        // D. A is already a key, so the old A is dropped; B and C are appended, giving A, D, B, C.
        // A repeated earlier address is dropped as well.
        for (auto& server : previous_)
            if (server->addressKind != kAddressKindIpv4 || found.insert(key(*server)).second)
                staging_.servers.push_back(std::move(server));
    }
    previous_.clear();
    if (group_.servers.empty()) {
        group_.servers = std::move(staging_.servers);
    } else {
        for (auto& server : staging_.servers)
            group_.addServer(std::move(server), false);
    }
    staging_.servers.clear();
    // Names resolved on the way are kept, as a rebuild of the group itself would.
    auto writeBack = [](std::vector<AddressEntry>& target, const std::vector<AddressEntry>& resolved) {
        // Entries are paired by position and matched by name and port. If the list changed length
        // during the rebuild, nothing is written back.
        if (target.size() != resolved.size())
            return;
        for (std::size_t i = 0; i < target.size(); ++i)
            if (target[i].name == resolved[i].name && target[i].port == resolved[i].port)
                target[i].ip = resolved[i].ip;
    };
    writeBack(group_.includeQuake, staging_.includeQuake);
    writeBack(group_.includeQuakeWorld, staging_.includeQuakeWorld);
    writeBack(group_.includeHexen2, staging_.includeHexen2);
    writeBack(group_.includeQuake2, staging_.includeQuake2);
}

std::string rebuildFailureText(const CQServerGroup& group)
{
    std::string text = "These sources of the group " + group.name + " could not be read:\n";
    for (const std::string& failure : group.rebuildFailures)
        text += "\n" + failure;
    text += "\n\n";
    // If no source answered, the text says the rebuild failed; if at least one answered, it says
    // the rebuild was incomplete.
    text += group.rebuildAnswered == 0 ? kRebuildFailedStatus : kRebuildIncompleteStatus;
    return text;
}

void RebuildRunner::Relay::postRebuildStatus(CQServerGroup& staging, int code)
{
    // The staging group's text is shown on the document group, and the event names the document
    // group, so handlers and dropEventsFor see the group they know.
    runner_.group_.setStatusText(staging.statusText());
    runner_.events_.postRebuildStatus(runner_.group_, code);
}

void RebuildRunner::Relay::sendMasterError(const std::string& text)
{
    // This blocks the rebuild thread until every copy of the event is destroyed, whether it was
    // handled or dropped.
    runner_.events_.sendMasterError(text, &runner_.group_);
}

}  // namespace pellix
