#include "browser/model/document_records.h"

#include <string>

#include "browser/model/default_sources.h"
#include "browser/model/group_sources.h"
#include "browser/model/ipv4.h"

namespace pellix {

namespace {

// Record versions at which the layout changed.
constexpr std::int32_t kVersionKindFlags = 42001;    // group: two rebuild flags
constexpr std::int32_t kVersionHostName = 42003;     // server: hostName; group: source lists
constexpr std::int32_t kVersionRefreshFlag = 42004;  // group: refreshOnLoad and reserved

// Lower bounds of encoded sizes, so that counts from a file are checked against the bytes
// actually left before anything is allocated for them.
constexpr std::size_t kMinPlayerBytes = 1 + 1 + 4 * 5;
constexpr std::size_t kMinServerBytes = 3 + 4 * 4 + 4 + 4;
constexpr std::size_t kMinRuleBytes = 2;
constexpr std::size_t kMinSectionBytes = 8;

constexpr std::int32_t kTagStringList = 0;
constexpr std::int32_t kTagAddressList = 1;
constexpr std::int32_t kTagEnd = -1;
// Sections after the four of the game kinds (readers that do not know a section number
// skip it by its tags, so older readers open these documents with what they know):
// the getservers masters of the Quake list, the host names of the QuakeWorld masters,
// the Quake II masters. A masters section holds an address list (address, port, alias)
// and a string list of the host names typed, one per master ("" for one entered by
// address); a host-named master's address is 0 in the address list.
constexpr std::int32_t kSectionQuakeMasters = 4;
constexpr std::int32_t kSectionQuakeWorldMasterHosts = 5;
constexpr std::int32_t kSectionQuake2Masters = 6;
constexpr std::int32_t kSectionCount = 7;

void writeMarker(ArchiveWriter& out)
{
    out.writeString(kVersionMarker);
    out.writeInt32(kRecordVersion);
}

// Reads the marker and version, then the record's name (the first string of a record
// without the marker is its name).
std::int32_t readMarkerAndName(ArchiveReader& in, std::string& name)
{
    std::string first = in.readString();
    if (first == kVersionMarker) {
        const std::int32_t version = in.readInt32();
        name = in.readString();
        return version;
    }
    name = std::move(first);
    return -1;
}

std::string trimSpaces(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

void writePlayerRecord(ArchiveWriter& out, const CQPlayer& p)
{
    writeMarker(out);
    out.writeString(p.name);
    out.writeString(p.address);
    // The -1 block carries ping, skin and number. A player without a ping is written
    // without its skin; a number of -1 must also go through the block, or a reader would
    // take it for the block's flag.
    if (p.ping != 0 || p.number == -1) {
        out.writeInt32(-1);
        out.writeInt32(p.ping);
        out.writeString(p.ping != 0 ? std::string_view(p.skin) : std::string_view());
    }
    out.writeInt32(p.number);
    out.writeInt32(p.topColor);
    out.writeInt32(p.bottomColor);
    out.writeInt32(p.frags);
    out.writeInt32(p.connectTime);
}

std::unique_ptr<CQPlayer> readPlayerRecord(ArchiveReader& in)
{
    auto p = std::make_unique<CQPlayer>();
    readMarkerAndName(in, p->name);
    p->address = in.readString();
    const std::int32_t first = in.readInt32();
    if (first == -1) {
        p->ping = in.readInt32();
        p->skin = in.readString();
        p->number = in.readInt32();
    } else {
        p->number = first;
    }
    p->topColor = in.readInt32();
    p->bottomColor = in.readInt32();
    p->frags = in.readInt32();
    p->connectTime = in.readInt32();
    return in.ok() ? std::move(p) : nullptr;
}

void writeServerRecord(ArchiveWriter& out, const CQServer& s)
{
    std::lock_guard guard(s.lock);
    writeMarker(out);
    out.writeString(s.name);
    out.writeString(s.addressText);
    out.writeString(s.map);
    out.writeInt32(s.ping);
    out.writeInt32(s.players);
    out.writeInt32(s.maxPlayers);
    out.writeInt32(s.kind);
    out.writeUInt16BigEndian(s.port());
    out.writeRaw32(s.ip());
    out.writeInt32(static_cast<std::int32_t>(s.playerList.size()));
    for (const auto& p : s.playerList)
        writePlayerRecord(out, *p);
    out.writeInt32(static_cast<std::int32_t>(s.rules.size()));
    for (const auto& [name, value] : s.rules) {
        out.writeString(name);
        out.writeString(value);
    }
    out.writeString(s.hostName);
}

namespace {

bool readPlayers(ArchiveReader& in, CQServer& s, std::int32_t count)
{
    s.playerList.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto p = readPlayerRecord(in);
        if (!p)
            return false;
        s.playerList.push_back(std::move(p));
    }
    return in.ok();
}

// A count read on its own (after a flag) checked like ArchiveReader::readCount.
std::int32_t checkedCount(ArchiveReader& in, std::int32_t n, std::size_t minItemBytes)
{
    if (!in.ok() || n < 0 || static_cast<std::size_t>(n) > in.remaining() / minItemBytes) {
        in.fail();
        return 0;
    }
    return n;
}

bool readRules(ArchiveReader& in, CQServer& s, std::int32_t count, bool textValues)
{
    s.rules.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count && in.ok(); ++i) {
        std::string name = in.readString();
        std::string value = textValues ? in.readString() : std::to_string(in.readInt32());
        s.rules.set(std::move(name), std::move(value));
    }
    return in.ok();
}

std::unique_ptr<CQServer> readCurrentServer(ArchiveReader& in, std::unique_ptr<CQServer> s)
{
    s->addressText = in.readString();
    s->map = in.readString();
    s->ping = in.readInt32();
    s->players = in.readInt32();
    s->maxPlayers = in.readInt32();
    s->kind = in.readInt32();
    const std::uint16_t port = in.readUInt16BigEndian();
    const std::uint32_t ip = in.readRaw32();
    s->setAddress(ip, port);
    if (!readPlayers(in, *s, in.readCount(kMinPlayerBytes)) || !readRules(in, *s, in.readCount(kMinRuleBytes), true))
        return nullptr;
    s->hostName = in.readString();
    return in.ok() ? std::move(s) : nullptr;
}

std::unique_ptr<CQServer> readOldServer(ArchiveReader& in, std::unique_ptr<CQServer> s, std::int32_t version)
{
    s->addressText = in.readString();
    s->map = in.readString();
    s->ping = in.readInt32();
    s->players = in.readInt32();
    s->maxPlayers = in.readInt32();
    const std::int32_t addressKind = in.readInt32();
    if (addressKind == kAddressKindIpv4) {
        in.readUInt16();  // address family
        const std::uint16_t port = in.readUInt16BigEndian();
        const std::uint32_t ip = in.readRaw32();
        s->setAddress(ip, port);
    } else {
        s->addressKind = addressKind;
    }
    std::int32_t n = in.readInt32();
    if (n == -1) {
        // QuakeWorld servers carried an extra block that is no longer used.
        s->kind = kQuakeWorld;
        in.readInt32();
        in.readUInt16();
        in.readUInt16();
        in.readInt32();
        n = in.readInt32();
    } else {
        s->kind = kQuake;
    }
    n = checkedCount(in, n, kMinPlayerBytes);
    if (!in.ok() || !readPlayers(in, *s, n))
        return nullptr;
    // A rule count of -1 announces text values; older files stored numbers.
    std::int32_t m = in.readInt32();
    const bool textValues = m == -1;
    if (textValues)
        m = in.readInt32();
    if (!readRules(in, *s, checkedCount(in, m, kMinRuleBytes), textValues))
        return nullptr;
    if (version >= kVersionHostName)
        s->hostName = in.readString();
    return in.ok() ? std::move(s) : nullptr;
}

}  // namespace

std::unique_ptr<CQServer> readServerRecord(ArchiveReader& in)
{
    auto s = std::make_unique<CQServer>();
    std::string name;
    const std::int32_t version = readMarkerAndName(in, name);
    if (!in.ok())
        return nullptr;
    {
        std::lock_guard guard(s->lock);
        s->name = std::move(name);
    }
    return version >= kRecordVersion ? readCurrentServer(in, std::move(s)) : readOldServer(in, std::move(s), version);
}

void writeGroupRecord(ArchiveWriter& out, const CQServerGroup& g)
{
    writeMarker(out);
    out.writeString(g.name);
    out.writeInt32(static_cast<std::int32_t>(g.servers.size()));
    for (const auto& s : g.servers)
        writeServerRecord(out, *s);
    out.writeInt32(g.rebuildKinds);
    out.writeInt32(kSectionCount);
    // Sections by game kind; each list is tagged by its type and the section ends with -1.
    const std::vector<std::string>* urls[4] = {&g.urlsQuake, nullptr, &g.urlsHexen2, &g.urlsQuake2};
    for (int kind = 0; kind < kGameKindCount; ++kind) {
        out.writeInt32(kind);
        if (kind == kQuakeWorld) {
            out.writeInt32(kTagAddressList);
            out.writeAddressList(g.masters);
        } else {
            out.writeInt32(kTagStringList);
            out.writeStringList(*urls[kind]);
        }
        out.writeInt32(kTagAddressList);
        out.writeAddressList(*g.includeList(kind));
        out.writeInt32(kTagEnd);
    }
    auto hostsOf = [](const std::vector<AddressEntry>& masters) {
        std::vector<std::string> hosts;
        for (const auto& m : masters)
            hosts.push_back(m.host);
        return hosts;
    };
    out.writeInt32(kSectionQuakeMasters);
    out.writeInt32(kTagAddressList);
    out.writeAddressList(g.mastersQuake);
    out.writeInt32(kTagStringList);
    out.writeStringList(hostsOf(g.mastersQuake));
    out.writeInt32(kTagEnd);
    out.writeInt32(kSectionQuakeWorldMasterHosts);
    out.writeInt32(kTagStringList);
    out.writeStringList(hostsOf(g.masters));
    out.writeInt32(kTagEnd);
    out.writeInt32(kSectionQuake2Masters);
    out.writeInt32(kTagAddressList);
    out.writeAddressList(g.mastersQuake2);
    out.writeInt32(kTagStringList);
    out.writeStringList(hostsOf(g.mastersQuake2));
    out.writeInt32(kTagEnd);
    out.writeInt32(g.refreshOnLoad);
    out.writeInt32(g.reserved);
}

namespace {

void skipSection(ArchiveReader& in)
{
    while (in.ok()) {
        const std::int32_t tag = in.readInt32();
        if (tag == kTagEnd)
            return;
        if (tag == kTagStringList)
            in.readStringList();
        else if (tag == kTagAddressList)
            in.readAddressList();
    }
}

// Host names apply to the masters read before them, one per master in order.
void applyHosts(std::vector<AddressEntry>& masters, const std::vector<std::string>& hosts)
{
    if (hosts.size() != masters.size())
        return;
    for (std::size_t i = 0; i < hosts.size(); ++i)
        if (!hosts[i].empty() && isHostNameText(hosts[i]))
            masters[i].host = hosts[i];
}

// A masters section, read by its tags: an address list, then the host names.
void readMastersSection(ArchiveReader& in, std::vector<AddressEntry>& masters)
{
    std::vector<std::string> hosts;
    while (in.ok()) {
        const std::int32_t tag = in.readInt32();
        if (tag == kTagEnd)
            break;
        if (tag == kTagAddressList)
            masters = in.readAddressList();
        else if (tag == kTagStringList)
            hosts = in.readStringList();
    }
    applyHosts(masters, hosts);
}

void readSections(ArchiveReader& in, CQServerGroup& g)
{
    const std::int32_t count = in.readCount(kMinSectionBytes);
    for (std::int32_t i = 0; i < count && in.ok(); ++i) {
        const std::int32_t section = in.readInt32();
        if (section == kSectionQuakeMasters || section == kSectionQuake2Masters) {
            readMastersSection(in, section == kSectionQuakeMasters ? g.mastersQuake : g.mastersQuake2);
            continue;
        }
        if (section == kSectionQuakeWorldMasterHosts) {
            std::vector<AddressEntry> hostsOnly = g.masters;
            readMastersSection(in, hostsOnly);
            g.masters = std::move(hostsOnly);
            continue;
        }
        if (section < 0 || section >= kGameKindCount) {
            skipSection(in);
            continue;
        }
        in.readInt32();  // tag
        if (section == kQuakeWorld)
            g.masters = in.readAddressList();
        else
            *g.urlList(section) = in.readStringList();
        in.readInt32();  // tag
        *g.includeList(section) = in.readAddressList();
        in.readInt32();  // end tag
    }
}

void readOldGroupTail(ArchiveReader& in, CQServerGroup& g, std::int32_t version)
{
    if (version < kVersionKindFlags) {
        const std::int32_t n = in.readCount(1);
        for (std::int32_t i = 0; i < n && in.ok(); ++i) {
            const std::string text = in.readString();
            if (in.ok())
                sortInOldSource(g, text);
        }
        g.rebuildKinds = kindBit(kQuake) | kindBit(kQuakeWorld);
    } else {
        const std::int32_t a = in.readInt32();
        const std::int32_t b = in.readInt32();
        g.rebuildKinds = (a != 0 ? kindBit(kQuake) : 0) + (b != 0 ? kindBit(kQuakeWorld) : 0);
    }
    // Hexen II and Quake II came later; old groups take them up with the default list.
    g.rebuildKinds |= kindBit(kHexen2) | kindBit(kQuake2);
    g.urlsHexen2.push_back(kDefaultHexen2ListUrl);
    if (version >= kVersionHostName) {
        g.urlsQuake = in.readStringList();
        g.includeQuake = in.readAddressList();
        g.masters = in.readAddressList();
        g.includeQuakeWorld = in.readAddressList();
    }
    if (version >= kVersionRefreshFlag) {
        g.refreshOnLoad = in.readInt32();
        g.reserved = in.readInt32();
    }
}

}  // namespace

std::unique_ptr<CQServerGroup> readGroupRecord(ArchiveReader& in)
{
    auto g = std::make_unique<CQServerGroup>();
    const std::int32_t version = readMarkerAndName(in, g->name);
    const std::int32_t count = in.readCount(kMinServerBytes);
    g->servers.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto s = readServerRecord(in);
        if (!s)
            return nullptr;
        g->servers.push_back(std::move(s));
    }
    if (version >= kRecordVersion) {
        g->rebuildKinds = in.readInt32();
        readSections(in, *g);
        g->refreshOnLoad = in.readInt32();
        g->reserved = in.readInt32();
    } else {
        readOldGroupTail(in, *g, version);
    }
    return in.ok() ? std::move(g) : nullptr;
}

void sortInOldSource(CQServerGroup& g, const std::string& text)
{
    if (const auto at = text.find("QWM:"); at != std::string::npos) {
        const std::string rest = trimSpaces(std::string_view(text).substr(at + 4));
        AddressEntry master{0, 27000, {}};
        if (auto dotted = parseDottedAddress(rest)) {
            master.ip = dotted->ip;
            master.port = dotted->port.value_or(27000);
        }
        g.masters.push_back(std::move(master));
        return;
    }
    if (const auto at = text.find("QW:"); at != std::string::npos) {
        std::string_view rest = std::string_view(text).substr(at + 3);
        rest = rest.substr(0, rest.find('('));
        const std::string address = trimSpaces(rest);
        if (!address.empty())
            g.includeQuakeWorld.push_back(parseIncludeLine(address, defaultQueryPort(kQuakeWorld)));
        return;
    }
    if (auto dotted = parseDottedAddress(trimSpaces(text))) {
        g.includeQuake.push_back({dotted->ip, dotted->port.value_or(defaultQueryPort(kQuake)), {}});
        return;
    }
    g.urlsQuake.push_back(text);
}

}  // namespace pellix
