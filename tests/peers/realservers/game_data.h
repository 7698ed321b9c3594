#pragma once
// Game data for real servers, made at test time: a minimal map that mvdsv and
// darkplaces load, and a small progs.dat compiled with fteqcc.
#include <string>

namespace peers {

// A BSP version 29 map: one plane, one node, one clipnode, a solid and an empty leaf,
// one model and the entities worldspawn, info_player_start, info_player_deathmatch.
bool writeMinimalBsp(const std::string& path);

// A loadable alias model (one skin, one triangle, one frame): progs/player.mdl.
bool writeMinimalMdl(const std::string& path);
// gfx/pop.lmp, the marker of the registered game (an engine looks for files in folders,
// not only in packs, when it finds it).
bool writeRegisteredMarker(const std::string& path);
// gfx.wad with no lumps.
bool writeEmptyWad(const std::string& path);

// The QuakeC source of a small NetQuake game (system definitions and the few functions
// a server calls), compiled with fteqcc into folder/progs.dat. Returns an error text,
// empty on success.
std::string buildProgs(const std::string& fteqcc, const std::string& folder);

// First of the names that exists as an executable, looked up in PATH and /usr/games.
std::string findProgram(const std::string& name);

}  // namespace peers
