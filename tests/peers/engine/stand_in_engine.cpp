// A stand-in for the game engines. It records its arguments, its working folder and the
// scripts that its "+exec" words would run (looked up the engine's way: in the -game
// folder first, then in id1, whatever the case of the names), then ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tests/peers/engine/engine_record.h"

namespace {

ost::testing::EngineScript FindScript(const std::string& name, const std::string& gameFolder)
{
    ost::testing::EngineScript script{name, {}, {}};
    std::vector<std::string> folders;
    if (!gameFolder.empty())
        folders.push_back(gameFolder);
    folders.emplace_back("id1");
    for (const auto& folder : folders) {
        const std::string path = platform::resolvePath(folder + "/" + name);
        if (!platform::isRegularFile(path))
            continue;
        script.path = path.starts_with('/') ? path : platform::currentDirectory() + "/" + path;
        script.content = platform::readFile(path).value_or(std::string());
        break;
    }
    return script;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* recordPath = std::getenv(ost::testing::kEngineRecordVariable);
    if (!recordPath || !*recordPath)
        return 0;

    ost::testing::EngineRun run;
    for (int i = 0; i < argc; ++i)
        run.argv.emplace_back(argv[i]);
    run.cwd = platform::currentDirectory();
    std::string gameFolder;
    for (int i = 1; i + 1 < argc; ++i)
        if (run.argv[i] == "-game")
            gameFolder = run.argv[i + 1];
    for (int i = 1; i + 1 < argc; ++i)
        if (run.argv[i] == "+exec")
            run.scripts.push_back(FindScript(run.argv[i + 1], gameFolder));

    // One write of the whole run, so a reader never sees half of it from this process.
    const std::string bytes = ost::testing::EncodeRun(run);
    const int fd = open(recordPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return 1;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written ? 0 : 1;
}
