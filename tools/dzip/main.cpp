// dzip: packs demos and other files into dz archives, lists them and unpacks them.
//
//   dzip FILE... -o ARCHIVE   pack the files
//   dzip -l ARCHIVE           list the members
//   dzip -x [-f] ARCHIVE      unpack every member under the current folder;
//                             existing files are kept unless -f is given
#include "tools/dzip/dz_archive.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: dzip FILE... -o ARCHIVE   pack files into a new archive\n"
                               "       dzip -l ARCHIVE           list the members of an archive\n"
                               "       dzip -x [-f] ARCHIVE      unpack an archive into the current folder\n"
                               "                                 (-f overwrites existing files)\n";

int usageError(const std::string& message)
{
    std::cerr << "dzip: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        std::cout << kUsage;
        return 0;
    }
    char mode = 0;  // 'l', 'x' or 'o'
    bool overwrite = false;
    std::string archive;
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "-l" || a == "-x" || a == "-o")) {
            if (mode != 0)
                return usageError("conflicting switches");
            mode = a[1];
            if (a == "-o") {
                if (i + 1 >= args.size())
                    return usageError("-o takes one archive name");
                archive = args[++i];
            }
        } else if (!optionsEnded && a == "-f") {
            overwrite = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            names.push_back(a);
        }
    }
    if (mode == 'l' || mode == 'x') {
        if (names.size() != 1)
            return usageError(std::string("-") + mode + " takes exactly one archive");
        if (mode == 'l')
            return dz::listArchive(names[0], std::cout, std::cerr);
        return dz::extractArchive(names[0], overwrite, std::cout, std::cerr);
    }
    if (names.empty() || archive.empty())
        return usageError(names.empty() ? "no files to pack" : "no archive given (-o ARCHIVE)");
    return dz::packFiles(names, archive, std::cout, std::cerr);
}
