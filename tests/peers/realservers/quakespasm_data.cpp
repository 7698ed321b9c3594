#include "tests/peers/realservers/quakespasm_data.h"

#include <sys/stat.h>

#include <fstream>

#include "tests/peers/realservers/game_data.h"

namespace peers {

unsigned progsHeaderCrc(const std::string& progsDat)
{
    std::ifstream file(progsDat, std::ios::binary);
    unsigned char header[8] = {};
    file.read(reinterpret_cast<char*>(header), 8);
    return file ? unsigned(header[4]) | unsigned(header[5]) << 8 : 0u;
}

std::string writeQuakespasmData(const std::string& fteqcc, const std::string& dataFolder)
{
    for (const std::string& folder : {dataFolder, dataFolder + "/maps", dataFolder + "/progs", dataFolder + "/gfx"})
        ::mkdir(folder.c_str(), 0755);
    if (std::string error = buildProgs(fteqcc, dataFolder); !error.empty())
        return error;
    if (progsHeaderCrc(dataFolder + "/progs.dat") != 5927)
        return "progs.dat has header CRC " + std::to_string(progsHeaderCrc(dataFolder + "/progs.dat")) + ", not 5927";
    if (!writeMinimalBsp(dataFolder + "/maps/start.bsp") || !writeMinimalMdl(dataFolder + "/progs/player.mdl") ||
        !writeEmptyWad(dataFolder + "/gfx.wad") || !writeRegisteredMarker(dataFolder + "/gfx/pop.lmp"))
        return "cannot write the game data into " + dataFolder;
    return {};
}

std::string findQuakespasm() { return findProgram("quakespasm"); }

}  // namespace peers
