#pragma once
// One remembered address: an "include" address of a group, or a QuakeWorld master.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellix {

struct AddressEntry {
    std::uint32_t ip = 0;    // network byte order; 0 until resolved
    std::uint16_t port = 0;  // host byte order
    std::string name;        // include entries: the DNS name entered; masters: the alias
    // Masters only: the host name as the player typed it (empty for a master entered by
    // its address); it is resolved each time the master is asked.
    std::string host = {};

    // The name is not compared.
    friend bool operator==(const AddressEntry& a, const AddressEntry& b)
    {
        return a.ip == b.ip && a.port == b.port && a.host == b.host;
    }
};

// "%d.%d.%d.%d" followed by ":" and the port, the port left out when it is 0.
std::string addressEntryNumericText(const AddressEntry& entry);

// A master as the player typed it: "host:port" for a master named by host, otherwise the
// numeric text above.
std::string masterAddressText(const AddressEntry& master);

// A master typed as "a.b.c.d[:port]" or "host.name[:port]" (the port defaults to
// defaultPort); nullopt for text that is neither (spaces, an empty name, a bad port).
std::optional<AddressEntry> parseMasterAddress(std::string_view text, std::uint16_t defaultPort);

// Letters, digits, '-' and '.', at most 253 characters, no empty label: a name that may be
// handed to the resolver.
bool isHostNameText(std::string_view text);

}  // namespace pellix
