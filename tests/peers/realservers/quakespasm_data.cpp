#include "tests/peers/realservers/quakespasm_data.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/peers/realservers/game_data.h"

namespace peers {

namespace {

struct Bytes {
    std::vector<std::uint8_t> out;
    void i32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    }
    void f32(float f)
    {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        i32(std::int32_t(u));
    }
    void bytes(std::size_t n, std::uint8_t value) { out.insert(out.end(), n, value); }
};

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// An alias model of one triangle, one 8x8 skin and one frame.
std::vector<std::uint8_t> triangleModel()
{
    Bytes b;
    b.out = {'I', 'D', 'P', 'O'};
    b.i32(6);  // version
    for (int i = 0; i < 3; ++i)
        b.f32(1);  // scale
    for (int i = 0; i < 3; ++i)
        b.f32(0);  // origin
    b.f32(16);     // bounding radius
    for (int i = 0; i < 3; ++i)
        b.f32(0);  // eye position
    b.i32(1);      // skins
    b.i32(8), b.i32(8);
    b.i32(3);  // vertices
    b.i32(1);  // triangles
    b.i32(1);  // frames
    b.i32(0);  // sync type
    b.i32(0);  // flags
    b.f32(1);  // size
    b.i32(0);  // a single skin
    b.bytes(64, 0);
    const int st[3][2] = {{0, 0}, {4, 0}, {0, 4}};
    for (const auto& v : st)
        b.i32(0), b.i32(v[0]), b.i32(v[1]);
    b.i32(1), b.i32(0), b.i32(1), b.i32(2);  // front-facing triangle
    b.i32(0);                                // a single frame
    b.out.insert(b.out.end(), {0, 0, 0, 0, 16, 16, 16, 0});
    char name[16] = "stand1";
    b.out.insert(b.out.end(), name, name + 16);
    const std::uint8_t verts[3][4] = {{0, 0, 0, 0}, {16, 0, 0, 0}, {0, 16, 0, 0}};
    for (const auto& v : verts)
        b.out.insert(b.out.end(), v, v + 4);
    return b.out;
}

// The registered marker: the engines compare it with this table, stored big-endian.
std::vector<std::uint8_t> registeredMarker()
{
    static const std::uint16_t pop[128] = {
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x6600, 0x0000, 0x0000,
        0x0000, 0x6600, 0x0000, 0x0000, 0x0066, 0x0000, 0x0000, 0x0000, 0x0000, 0x0067, 0x0000, 0x0000, 0x6665,
        0x0000, 0x0000, 0x0000, 0x0000, 0x0065, 0x6600, 0x0063, 0x6561, 0x0000, 0x0000, 0x0000, 0x0000, 0x0061,
        0x6563, 0x0064, 0x6561, 0x0000, 0x0000, 0x0000, 0x0000, 0x0061, 0x6564, 0x0064, 0x6564, 0x0000, 0x6469,
        0x6969, 0x6400, 0x0064, 0x6564, 0x0063, 0x6568, 0x6200, 0x0064, 0x6864, 0x0000, 0x6268, 0x6563, 0x0000,
        0x6567, 0x6963, 0x0064, 0x6764, 0x0063, 0x6967, 0x6500, 0x0000, 0x6266, 0x6769, 0x6a68, 0x6768, 0x6a69,
        0x6766, 0x6200, 0x0000, 0x0062, 0x6566, 0x6666, 0x6666, 0x6666, 0x6562, 0x0000, 0x0000, 0x0000, 0x0062,
        0x6364, 0x6664, 0x6362, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0062, 0x6662, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0061, 0x6661, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x6500,
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x6400, 0x0000, 0x0000, 0x0000};
    std::vector<std::uint8_t> out;
    for (const std::uint16_t v : pop)
        out.push_back(std::uint8_t(v >> 8)), out.push_back(std::uint8_t(v));
    return out;
}

}  // namespace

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
    if (!writeMinimalBsp(dataFolder + "/maps/start.bsp"))
        return "cannot write the map";
    Bytes wad;
    wad.out = {'W', 'A', 'D', '2'};
    wad.i32(0), wad.i32(12);  // no lumps; the directory starts right after the header
    if (!writeBytes(dataFolder + "/gfx.wad", wad.out) ||
        !writeBytes(dataFolder + "/progs/player.mdl", triangleModel()) ||
        !writeBytes(dataFolder + "/gfx/pop.lmp", registeredMarker()))
        return "cannot write the game data into " + dataFolder;
    return {};
}

std::string findQuakespasm() { return findProgram("quakespasm"); }

}  // namespace peers
