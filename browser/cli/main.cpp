// pellix-cli: see browser/cli/cli.h.
#include <iostream>
#include <string>
#include <vector>

#include "browser/cli/cli.h"
#include "platform/fs.h"

int main(int argc, char** argv)
{
    platform::ignoreFileSizeLimitSignal();  // a save past "ulimit -f" fails with its reason
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = pellix::cli::run(args, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
