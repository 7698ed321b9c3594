#include "browser/model/group_sources.h"

#include "browser/model/cq_server_group.h"
#include "browser/model/default_sources.h"
#include "browser/model/game_kind.h"
#include "browser/model/ipv4.h"

namespace pellix {

namespace {

// Splits at LF and drops one CR before it; calls f for each line.
template <typename F> void forEachLine(std::string_view text, F&& f)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        f(line);
        start = end + 1;
    }
}

}  // namespace

std::string urlListText(const std::vector<std::string>& urls)
{
    std::string text;
    for (const auto& url : urls)
        text += url + "\r\n";
    return text;
}

std::vector<std::string> parseUrlList(std::string_view text)
{
    std::vector<std::string> urls;
    forEachLine(text, [&](std::string_view line) {
        if (!line.empty())
            urls.emplace_back(line);
    });
    return urls;
}

std::string includeLine(const AddressEntry& entry)
{
    if (!entry.name.empty())
        return entry.name + ':' + std::to_string(entry.port);
    return addressEntryNumericText(entry);
}

std::string includeListText(const std::vector<AddressEntry>& entries)
{
    std::string text;
    for (const auto& e : entries)
        text += includeLine(e) + "\r\n";
    return text;
}

AddressEntry parseIncludeLine(std::string_view line, std::uint16_t defaultPort)
{
    AddressEntry entry;
    if (auto dotted = parseDottedAddress(line)) {
        entry.ip = dotted->ip;
        entry.port = dotted->port.value_or(defaultPort);
        return entry;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        entry.name = std::string(line);
        entry.port = defaultPort;
    } else {
        entry.name = std::string(line.substr(0, colon));
        entry.port = parsePortDigits(line.substr(colon + 1)).value_or(defaultPort);
    }
    return entry;
}

std::vector<AddressEntry> parseIncludeList(std::string_view text, std::uint16_t defaultPort)
{
    std::vector<AddressEntry> entries;
    forEachLine(text, [&](std::string_view line) {
        if (!line.empty())
            entries.push_back(parseIncludeLine(line, defaultPort));
    });
    return entries;
}

std::string masterChoiceText(const AddressEntry& master) { return master.name + ' ' + masterAddressText(master); }

bool groupUsesMaster(const std::vector<AddressEntry>& groupMasters, const AddressEntry& master)
{
    for (const auto& m : groupMasters)
        if (m == master)
            return true;
    return false;
}

std::vector<AddressEntry> chosenMasters(const std::vector<AddressEntry>& settingsMasters,
                                        const std::vector<bool>& chosen)
{
    std::vector<AddressEntry> result;
    for (std::size_t i = 0; i < settingsMasters.size() && i < chosen.size(); ++i)
        if (chosen[i])
            result.push_back(settingsMasters[i]);
    return result;
}

std::array<bool, 4> rebuildKindChoices(int rebuildKinds)
{
    std::array<bool, 4> choices{};
    for (int kind = 0; kind < kGameKindCount; ++kind)
        choices[static_cast<std::size_t>(kind)] = (rebuildKinds & kindBit(kind)) != 0;
    return choices;
}

int rebuildKindsFromChoices(const std::array<bool, 4>& choices)
{
    int mask = 0;
    for (int kind = 0; kind < kGameKindCount; ++kind)
        if (choices[static_cast<std::size_t>(kind)])
            mask |= kindBit(kind);
    return mask;
}

std::string masterListText(const std::vector<AddressEntry>& masters)
{
    std::string text;
    for (const auto& m : masters)
        text += masterAddressText(m) + "\r\n";
    return text;
}

std::vector<AddressEntry> parseMasterList(std::string_view text, std::uint16_t defaultPort)
{
    std::vector<AddressEntry> masters;
    for (const std::string& line : parseUrlList(text))
        if (auto m = parseMasterAddress(line, defaultPort))
            masters.push_back(std::move(*m));
    return masters;
}

std::uint16_t defaultMasterPort(int kind)
{
    switch (kind) {
    case kQuake:
        return 27950;
    case kQuake2:
        return 27900;
    default:
        return 27000;
    }
}

void initNewGroup(CQServerGroup& group)
{
    group.name = kNewGroupName;
    group.urlsQuake = {kDefaultQuakeListUrl};
    group.urlsHexen2 = {kDefaultHexen2ListUrl};
    group.urlsQuake2 = {kDefaultQuake2ListUrl};
    // Today's masters: the ones of the first releases stopped answering long ago.
    group.masters = defaultMasters();
    group.rebuildKinds = kAllKindBits;
}

}  // namespace pellix
