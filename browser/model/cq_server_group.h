#pragma once
// A named group of servers and the sources its server list is rebuilt from.
//
// The rebuild thread, its notification target and its HTTP client belong to the rebuild
// code; the group carries the flags and events that code shares with the interface.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/model/address_entry.h"
#include "browser/model/cq_server.h"
#include "browser/model/event.h"

namespace pellix {

// Name resolution used by resolveAndAdd: the first IPv4 address of a name, network order.
using NameResolver = std::function<std::optional<std::uint32_t>(std::string_view)>;

class CQServerGroup {
public:
    using ServerList = std::vector<std::unique_ptr<CQServer>>;

    CQServerGroup() = default;
    CQServerGroup(const CQServerGroup&) = delete;
    CQServerGroup& operator=(const CQServerGroup&) = delete;

    // Remember: the server's address (with its hostName) joins the include list of its
    // kind unless an equal entry is there. Then the server is appended unless the group
    // already holds the same server, in which case it is destroyed and nullptr returned.
    CQServer* addServer(std::unique_ptr<CQServer> server, bool remember);
    CQServer* addAddress(std::uint32_t ip, std::uint16_t port, bool remember, int kind);
    // A named entry is resolved first and its ip updated; a failed lookup adds nothing.
    CQServer* resolveAndAdd(AddressEntry& entry, bool remember, int kind);
    CQServer* resolveAndAdd(AddressEntry& entry, bool remember, int kind, const NameResolver& resolve);

    CQServer* findServer(const CQServer& like) const;
    // Removes and destroys one server; false when it is not in this group.
    bool removeServer(const CQServer* server);
    // Removes one server and hands it over (for moves between groups).
    std::unique_ptr<CQServer> takeServer(const CQServer* server);
    void removeAllServers();

    // Orders the servers by sortColumn, sortDirection and sortRule.
    void sortServers();

    // Source lists by game kind; nullptr where the kind has none (masters are separate).
    std::vector<AddressEntry>* includeList(int kind);
    const std::vector<AddressEntry>* includeList(int kind) const;
    std::vector<std::string>* urlList(int kind);
    const std::vector<std::string>* urlList(int kind) const;
    // The masters a rebuild asks for one kind's servers; nullptr for Hexen II.
    std::vector<AddressEntry>* masterList(int kind);
    const std::vector<AddressEntry>* masterList(int kind) const;

    // Last progress text of a rebuild; written from the rebuild and HTTP threads.
    std::string statusText() const;
    void setStatusText(std::string text);

    ServerList servers;  // display and file order
    std::string name;
    std::vector<std::string> urlsQuake, urlsHexen2, urlsQuake2;
    std::vector<AddressEntry> includeQuake, includeQuakeWorld, includeHexen2, includeQuake2;
    std::vector<AddressEntry> masters;  // QuakeWorld masters ("c" request)
    // Masters of the other games: getservers masters for the Quake list, Quake II masters
    // ("query" request) for the Quake II list. Written in sections of their own, which
    // readers that do not know them skip.
    std::vector<AddressEntry> mastersQuake, mastersQuake2;
    int rebuildKinds = 0;  // kind bits
    int refreshOnLoad = 1;
    int reserved = 0;
    int sortColumn = 3;
    int sortDirection = 1;
    std::string sortRule;
    std::atomic<bool> rebuildRunning{false};
    // The last rebuild's sources that could not be read ("what: why"), how many answered,
    // and whether it kept servers from before because a source failed.
    std::vector<std::string> rebuildFailures;
    int rebuildAnswered = 0;
    bool rebuildKeptServers = false;
    ManualResetEvent stopEvent;
    ManualResetEvent requestDoneEvent;

private:
    mutable std::mutex statusLock_;
    std::string statusText_;
};

}  // namespace pellix
