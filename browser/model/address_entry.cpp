#include "browser/model/address_entry.h"

#include "browser/model/ipv4.h"
#include "platform/udp.h"

namespace pellix {

std::string addressEntryNumericText(const AddressEntry& entry)
{
    std::string text = formatIp(entry.ip);
    if (entry.port != 0)
        text += ':' + std::to_string(entry.port);
    return text;
}

std::string masterAddressText(const AddressEntry& master)
{
    if (master.host.empty())
        return addressEntryNumericText(master);
    return master.host + ':' + std::to_string(master.port);
}

bool isHostNameText(std::string_view text)
{
    if (text.empty() || text.size() > 253 || text.front() == '.' || text.front() == '-')
        return false;
    char previous = 0;
    for (char c : text) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && c != '-' && c != '.')
            return false;
        if (c == '.' && previous == '.')
            return false;
        previous = c;
    }
    return true;
}

std::optional<AddressEntry> parseMasterAddress(std::string_view text, std::uint16_t defaultPort)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    std::string_view hostText = text;
    std::uint16_t port = defaultPort;
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        hostText = text.substr(0, colon);
        const std::string_view digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5)
            return std::nullopt;
        unsigned value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + unsigned(c - '0');
        }
        if (value == 0 || value > 65535)
            return std::nullopt;
        port = static_cast<std::uint16_t>(value);
    }
    AddressEntry entry;
    entry.port = port;
    std::uint32_t ip = 0;
    if (platform::parseIpv4(hostText, ip)) {
        entry.ip = ip;
        return entry;
    }
    // Four dotted numbers that are no address are not a host name either.
    bool numeric = !hostText.empty();
    for (char c : hostText)
        numeric = numeric && ((c >= '0' && c <= '9') || c == '.');
    if (numeric || !isHostNameText(hostText))
        return std::nullopt;
    entry.host = std::string(hostText);
    return entry;
}

}  // namespace pellix
