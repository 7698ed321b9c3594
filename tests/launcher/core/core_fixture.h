#pragma once
// Shared set-up for tests of the launcher core: a temporary folder, a run context of the
// test's own, the folder layout and run log reset, the process end observed instead of
// taken, and the temporary and runtime folders pointed into the test's own folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/core/colours.h"
#include "launcher/core/context.h"
#include "launcher/core/folders.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/startup.h"
#include "platform/fs.h"
#include "tests/launcher/core/scripted_dialogs.h"
#include "tests/platform/temp_folder.h"

namespace ost::testing {

// Splits a run log into its lines (CR LF separated); the text after the last CR LF
// must be empty, since every line is written with its own line end.
inline std::vector<std::string> LogLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(text.substr(start), "") << "log does not end in CR LF";
    return lines;
}

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = folder.path();
        SaveEnv("TMPDIR");
        SaveEnv("XDG_RUNTIME_DIR");
        platform::makeDir(root + "/tmp");
        platform::makeDir(root + "/run");
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        ResetRunLog();
        SetColourScheme(kLauncherColours);
        SetGameFolder("");
        previousHook = SetExitHook([this](int code) { exitCodes.push_back(code); });
    }
    void TearDown() override
    {
        SetExitHook(previousHook);
        ResetRunLog();
        platform::changeDirectory("/");
        for (const auto& [name, value] : savedEnv) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }
    void SaveEnv(const char* name)
    {
        const char* value = std::getenv(name);
        savedEnv.emplace_back(name, value ? value : "");
    }

    std::string Read(const std::string& path) { return platform::readFile(path).value_or("<missing>"); }
    void Write(const std::string& path, const std::string& bytes)
    {
        ASSERT_EQ(platform::writeFile(path, bytes), platform::kSuccess) << path;
    }

    platform::testing::TempFolder folder;
    std::string root;
    ScriptedDialogs dialogs;
    LauncherRun run{dialogs};
    LauncherContext& context = run.context;
    LauncherSettings& settings = run.settings;
    std::vector<int> exitCodes;
    ExitHook previousHook;
    std::vector<std::pair<std::string, std::string>> savedEnv;
};

}  // namespace ost::testing
