#include "browser/model/default_sources.h"

#include "browser/model/ipv4.h"

namespace pellix {

std::uint32_t defaultMasterIp() { return ipFromOctets(192, 246, 40, 37); }

std::vector<AddressEntry> defaultMasters()
{
    return {
        {0, 27000, "QuakeWorld.nu", "master.quakeworld.nu"},
        {0, 27000, "QuakeServers.net", "master.quakeservers.net"},
        {0, 27000, "Ocrana", "qwmaster.ocrana.de"},
        {0, 27000, "Fodquake", "qwmaster.fodquake.net"},
    };
}

std::vector<AddressEntry> formerDefaultMasters()
{
    const std::uint32_t id = defaultMasterIp();
    return {
        {id, 27000, "id Master"},
        {id, 27006, "id Deathmatch"},
        {id, 27002, "id CTF"},
        {id, 27003, "id TF"},
        {id, 27004, "id Experimental"},
        // The master QWSV 2.x servers report to by default.
        {ipFromOctets(192, 246, 40, 115), 27000, "id QuakeWorld"},
        {ipFromOctets(192, 246, 40, 12), 27000, "id Master 2"},
        // The alternate master named in the QWSV documentation.
        {ipFromOctets(204, 50, 178, 66), 27000, "QWSV Alternate"},
        // A master run on this machine (LAN games).
        {ipFromOctets(127, 0, 0, 1), 27000, "Local Master"},
    };
}

}  // namespace pellix
