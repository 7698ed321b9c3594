// Writes the stamps pack ostrand.stmpak to the path given as the only argument.
#include "assets/stamps_pack.h"
#include "ost_version.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: ost_make_stamps_pack OUTPUT\n";
        return 2;
    }
    const std::vector<std::uint8_t> pack = ost::buildStampsPack("Varnel tool kit", ost::version::kText);
    if (pack.size() < ost::kStampsPackMinSize) {
        std::cerr << "ost_make_stamps_pack: pack too small (" << pack.size() << " bytes)\n";
        return 1;
    }
    // Written beside the target and renamed, so a failed run leaves no short file.
    const std::string temp = std::string(argv[1]) + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        if (!out.flush()) {
            std::cerr << "ost_make_stamps_pack: cannot write " << temp << "\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[1]) != 0) {
        std::perror("ost_make_stamps_pack: rename");
        return 1;
    }
    return 0;
}
