#pragma once
// One remembered address: an "include" address of a group, or a QuakeWorld master.
#include <cstdint>
#include <string>

namespace pellix {

struct AddressEntry {
    std::uint32_t ip = 0;    // network byte order; 0 until resolved
    std::uint16_t port = 0;  // host byte order
    std::string name;        // include entries: the DNS name entered; masters: the alias

    // The name is not compared.
    friend bool operator==(const AddressEntry& a, const AddressEntry& b) { return a.ip == b.ip && a.port == b.port; }
};

// "%d.%d.%d.%d" followed by ":" and the port, the port left out when it is 0.
std::string addressEntryNumericText(const AddressEntry& entry);

}  // namespace pellix
