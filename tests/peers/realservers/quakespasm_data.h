#pragma once
// The NetQuake game data quakespasm needs to start (as a dedicated server or as an engine
// that runs the scripts it is handed): a progs.dat with the standard system definitions
// (header CRC 5927), the minimal map, a loadable progs/player.mdl, an empty gfx.wad and
// the registered marker gfx/pop.lmp, which also lets it take a "-game" folder.
#include <string>

namespace peers {

// Writes the data into dataFolder (an id1 folder; made when missing). Returns an error
// text, empty on success.
std::string writeQuakespasmData(const std::string& fteqcc, const std::string& dataFolder);

// The CRC-16 (CCITT, initial 0xffff) Quake engines take of progs headers; for tests.
unsigned progsHeaderCrc(const std::string& progsDat);

// The installed quakespasm: on PATH or in /usr/games; empty when missing.
std::string findQuakespasm();

}  // namespace peers
