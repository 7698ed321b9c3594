// dzip: packs demo files into dz archives, lists them and unpacks them.
//
//   dzip FILE... -o ARCHIVE   pack the files (stored under their bare names)
//   dzip -l ARCHIVE           list the members
//   dzip -x ARCHIVE           unpack every member into the current folder
#include "tools/dzip/dz_archive.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: dzip FILE... -o ARCHIVE   pack files into a new archive\n"
                               "       dzip -l ARCHIVE           list the members of an archive\n"
                               "       dzip -x ARCHIVE           unpack an archive into the current folder\n";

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
    if (!args.empty() && (args[0] == "-l" || args[0] == "-x")) {
        if (args.size() != 2)
            return usageError(args[0] + " takes exactly one archive");
        if (args[0] == "-l") {
            // A trailing line end only for a person at a terminal: a redirected
            // listing ends with its last footer line, so readers that split at CR LF
            // find no empty line after the footer.
            return dz::listArchive(args[1], std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
        }
        return dz::extractArchive(args[1], std::cout, std::cerr);
    }

    std::vector<std::string> inputs;
    std::string archive;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "-o") {
            if (i + 1 >= args.size() || !archive.empty())
                return usageError("-o takes one archive name");
            archive = args[++i];
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.empty() || archive.empty())
        return usageError(inputs.empty() ? "no files to pack" : "no archive given (-o ARCHIVE)");
    return dz::packFiles(inputs, archive, std::cout, std::cerr);
}
