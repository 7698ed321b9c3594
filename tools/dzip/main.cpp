// dzip: packs demos and other files into dz archives, changes, lists, checks and
// unpacks them. Options may stand before or after the names; "--" ends them.
// Exit status: 0 when everything asked for was done, 1 when anything failed, 2 for
// a command line that cannot be read.
#include "tools/dzip/dz_archive.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// Printed to standard output for -h or --help, and to standard error after the message for a bad
// command line.
constexpr const char* kUsage =
    "usage: dzip [options] FILE...       pack the files into the first file's name with .dz\n"
    "       dzip [options] FILE... -o ARCHIVE\n"
    "                                    pack the files into ARCHIVE\n"
    "       dzip -a ARCHIVE FILE...      add files to an archive (replacing members of their names)\n"
    "       dzip -d ARCHIVE NAME...      delete members (deleting all deletes the archive)\n"
    "       dzip -x [-f] ARCHIVE...      unpack archives into the current folder\n"
    "       dzip -l ARCHIVE...           list the members of archives\n"
    "       dzip -v ARCHIVE...           check archives\n"
    "       dzip -s ARCHIVE [NAME]       write one member (default: the first .txt) to standard output\n"
    "options: -0 .. -9 compression level, -e stop at the first error, -f overwrite existing files,\n"
    "         -p keep the paths given\n"
    "exit status: 0 success, 1 anything failed, 2 bad command line\n";

int usageError(const std::string& message)
{
    std::cerr << "dzip: " << message << "\n" << kUsage;
    return 2;
}

// Drops the extension of the last path part only: "demo1.dem" gives "demo1.dz", while
// "maps.v2/e1m1" gives "maps.v2/e1m1.dz" because its dot comes before the slash.
std::string archiveNameFor(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    const std::size_t dot = file.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? file.substr(0, dot) : file) + ".dz";
}

}  // namespace

int main(int argc, char** argv)
{
    // Detaching iostreams from C stdio speeds up output.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised only as the sole argument; anywhere else it fails as an unknown option.
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        std::cout << kUsage;
        return 0;
    }
    char mode = 0;  // 0 (pack), 'o', 'a', 'd', 'x', 'l', 'v' or 's'
    dz::Options options;
    std::string archive;
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and anything after "--" count as names, so options and names may be mixed in
        // any order.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            names.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Letters may be grouped, as in "-xf" or "-9e", and each is handled in turn.
        for (std::size_t k = 1; k < a.size(); ++k) {
            const char c = a[k];
            switch (c) {
            case 'o':
            case 'a':
            case 'd':
            case 'x':
            case 'l':
            case 'v':
            case 's':
                // Only one mode letter is allowed, so "-x -l" exits with status 2.
                if (mode != 0)
                    return usageError("conflicting switches");
                mode = c;
                if (c == 'o') {
                    // -o must end its group and be followed by an argument, which is taken as the
                    // archive name: "-9o out.dz" works, but "-o9" does not.
                    if (k + 1 != a.size() || i + 1 >= args.size())
                        return usageError("-o takes one archive name");
                    archive = args[++i];
                }
                break;
            case 'e':
                options.stopAtError = true;
                break;
            case 'f':
                options.overwrite = true;
                break;
            case 'p':
                options.keepPaths = true;
                break;
            default:
                if (c >= '0' && c <= '9') {
                    // A later digit wins, so "-19" sets level 9.
                    options.level = c - '0';
                    break;
                }
                return usageError("unknown option " + a);
            }
        }
    }

    // Runs job on each name in order; any failure makes the result 1, and with -e the remaining
    // names are skipped.
    auto forEachArchive = [&](auto job) {
        if (names.empty())
            return usageError(std::string("-") + mode + " takes one or more archives");
        int rc = 0;
        for (const std::string& name : names) {
            if (job(name) != 0) {
                rc = 1;
                if (options.stopAtError)
                    break;
            }
        }
        return rc;
    };
    switch (mode) {
    case 'l':
        return forEachArchive([&](const std::string& n) { return dz::listArchive(n, std::cout, std::cerr); });
    case 'x':
        return forEachArchive(
            [&](const std::string& n) { return dz::extractArchive(n, options, std::cout, std::cerr); });
    case 'v':
        return forEachArchive([&](const std::string& n) { return dz::verifyArchive(n, std::cout, std::cerr); });
    case 's':
        // For example, "dzip -s a.dz" passes an empty member name to showMember.
        if (names.empty() || names.size() > 2)
            return usageError("-s takes an archive and at most one member name");
        return dz::showMember(names[0], names.size() == 2 ? names[1] : std::string(), std::cout, std::cerr);
    case 'a':
        if (names.size() < 2)
            return usageError("-a takes an archive and the files to add");
        // The first name is the archive, and the rest are the files to add.
        return dz::addFiles(names[0], {names.begin() + 1, names.end()}, options, std::cout, std::cerr);
    case 'd':
        if (names.size() < 2)
            return usageError("-d takes an archive and the members to delete");
        // The first name is the archive, and the rest are the members to delete.
        return dz::deleteMembers(names[0], {names.begin() + 1, names.end()}, options, std::cout, std::cerr);
    default:
        break;
    }
    // Reached for plain packing and for -o: plain packing names the archive after the first file,
    // while -o keeps the name it was given.
    if (names.empty())
        return usageError("no files to pack");
    if (mode == 0)
        archive = archiveNameFor(names[0]);
    return dz::packFiles(names, archive, options, std::cout, std::cerr);
}
