// Writes the seed text into the corpus folder named on the command line.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/fuzz/cli-text/text_fuzz_entry.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " CORPUS_FILE\n";
        return 2;
    }
    const std::filesystem::path file(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    const std::string seed = pellix::fuzz::cliTextSeed();
    out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
    return out ? 0 : 1;
}
