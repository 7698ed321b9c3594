#include "tests/e2e/common/launcher_fixture.h"

#include <sys/stat.h>

#include "platform/fs.h"
#include "platform/process.h"
#include "tests/e2e/common/installed_kit.h"
#include "tests/peers/engine/engine_record.h"

namespace ost::e2e {

std::vector<std::string> CrLfLines(const std::string& text, std::string* rest)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (rest)
        *rest = text.substr(start);
    return lines;
}

void LauncherFixture::SetUp()
{
    for (const char* dir : {"/run", "/config", "/data", "/tmp", "/cache"})
        ASSERT_EQ(platform::makeDir(root + dir), platform::kSuccess) << dir;
    ASSERT_EQ(chmod((root + "/run").c_str(), 0700), 0);  // as a runtime folder must be
    environment.set("XDG_RUNTIME_DIR", root + "/run");
    environment.set("XDG_CONFIG_HOME", root + "/config");
    environment.set("XDG_DATA_HOME", root + "/data");  // the demo file types go here
    environment.set("XDG_CACHE_HOME", root + "/cache");
    environment.set("TMPDIR", root + "/tmp");
    environment.set("QT_QPA_PLATFORM", "offscreen");
    // An update check that falls due stays on this machine.
    environment.set("OSTRAND_UPDATE_URL", "http://127.0.0.1:9/");
    environment.set(testing::kEngineRecordVariable, engineRecord);
}

void LauncherFixture::InstallKit(const std::string& game) const
{
    ASSERT_EQ(platform::makeDir(game), platform::kSuccess) << game;
    const InstalledKit& kit = InstalledKit::get();
    ASSERT_TRUE(kit.ok()) << kit.log();
    std::string why;
    ASSERT_TRUE(kit.copyTo(game, why)) << why;
}

void LauncherFixture::PlaceStandInEngines(const std::string& game) const
{
    // The stand-in engine records how it was started.
    const auto engine = platform::readFile(OST_STAND_IN_ENGINE);
    ASSERT_TRUE(engine);
    ASSERT_GT(engine->size(), 500u);
    for (const char* name : kEngineNames) {
        Write(game + "/" + name, *engine);
        ASSERT_EQ(chmod((game + "/" + name).c_str(), 0755), 0);
    }
}

void LauncherFixture::WriteSettings(const std::string& game, const std::string& bytes) const
{
    platform::makeDir(game + "/ostrand");
    Write(game + "/ostrand/settings.rec", bytes);
}

LauncherSettings LauncherFixture::DefaultSettings()
{
    LauncherSettings settings;
    ResetSettingsToDefaults(settings);
    return settings;
}

int LauncherFixture::StartLauncher(const std::string& game, const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv = {game + "/ostrand.exe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto started = platform::startProcess(
        argv, {.workingFolder = root, .stdoutPath = root + "/ostrand.out", .appendStdout = true, .detached = false});
    EXPECT_TRUE(started.ok()) << "error " << started.error;
    return started.pid;
}

int LauncherFixture::RunLauncher(const std::string& game, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds limit) const
{
    const int pid = StartLauncher(game, arguments);
    return pid > 0 ? ExitCodeWithin(pid, limit, "ostrand.exe") : -1;
}

std::string LauncherFixture::Read(const std::string& path) const
{
    return platform::readFile(path).value_or("<missing>");
}

void LauncherFixture::Write(const std::string& path, const std::string& bytes) const
{
    ASSERT_EQ(platform::writeFile(path, bytes), platform::kSuccess) << path;
}

}  // namespace ost::e2e
