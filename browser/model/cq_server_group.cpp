#include "browser/model/cq_server_group.h"

#include <algorithm>
#include <utility>

#include "platform/resolve.h"

namespace pellix {

CQServer* CQServerGroup::addServer(std::unique_ptr<CQServer> server, bool remember)
{
    if (!server)
        return nullptr;
    if (remember) {
        if (auto* list = includeList(server->kind)) {
            AddressEntry entry{server->ip(), server->port(), server->hostName};
            if (std::find(list->begin(), list->end(), entry) == list->end())
                list->push_back(std::move(entry));
        }
    }
    if (findServer(*server))
        return nullptr;
    servers.push_back(std::move(server));
    return servers.back().get();
}

CQServer* CQServerGroup::addAddress(std::uint32_t ip, std::uint16_t port, bool remember, int kind)
{
    return addServer(std::make_unique<CQServer>(ip, port, kind), remember);
}

CQServer* CQServerGroup::resolveAndAdd(AddressEntry& entry, bool remember, int kind)
{
    return resolveAndAdd(entry, remember, kind, [](std::string_view name) { return platform::resolveIpv4(name); });
}

CQServer* CQServerGroup::resolveAndAdd(AddressEntry& entry, bool remember, int kind, const NameResolver& resolve)
{
    if (!entry.name.empty()) {
        const auto ip = resolve(entry.name);
        if (!ip)
            return nullptr;
        entry.ip = *ip;
    }
    return addAddress(entry.ip, entry.port, remember, kind);
}

CQServer* CQServerGroup::findServer(const CQServer& like) const
{
    for (const auto& s : servers)
        if (s->sameServer(like))
            return s.get();
    return nullptr;
}

bool CQServerGroup::removeServer(const CQServer* server) { return takeServer(server) != nullptr; }

std::unique_ptr<CQServer> CQServerGroup::takeServer(const CQServer* server)
{
    auto it = std::find_if(servers.begin(), servers.end(), [&](const auto& s) { return s.get() == server; });
    if (it == servers.end())
        return nullptr;
    std::unique_ptr<CQServer> taken = std::move(*it);
    servers.erase(it);
    return taken;
}

void CQServerGroup::removeAllServers() { servers.clear(); }

std::vector<AddressEntry>* CQServerGroup::includeList(int kind)
{
    return const_cast<std::vector<AddressEntry>*>(std::as_const(*this).includeList(kind));
}

const std::vector<AddressEntry>* CQServerGroup::includeList(int kind) const
{
    switch (kind) {
    case kQuake:
        return &includeQuake;
    case kQuakeWorld:
        return &includeQuakeWorld;
    case kHexen2:
        return &includeHexen2;
    case kQuake2:
        return &includeQuake2;
    default:
        return nullptr;
    }
}

std::vector<std::string>* CQServerGroup::urlList(int kind)
{
    return const_cast<std::vector<std::string>*>(std::as_const(*this).urlList(kind));
}

const std::vector<std::string>* CQServerGroup::urlList(int kind) const
{
    switch (kind) {
    case kQuake:
        return &urlsQuake;
    case kHexen2:
        return &urlsHexen2;
    case kQuake2:
        return &urlsQuake2;
    default:
        return nullptr;
    }
}

std::vector<AddressEntry>* CQServerGroup::masterList(int kind)
{
    return const_cast<std::vector<AddressEntry>*>(std::as_const(*this).masterList(kind));
}

const std::vector<AddressEntry>* CQServerGroup::masterList(int kind) const
{
    switch (kind) {
    case kQuake:
        return &mastersQuake;
    case kQuakeWorld:
        return &masters;
    case kQuake2:
        return &mastersQuake2;
    default:
        return nullptr;
    }
}

std::string CQServerGroup::statusText() const
{
    std::lock_guard guard(statusLock_);
    return statusText_;
}

void CQServerGroup::setStatusText(std::string text)
{
    std::lock_guard guard(statusLock_);
    statusText_ = std::move(text);
}

}  // namespace pellix
