#pragma once
// The common ground of the tests that run the installed launcher as a user would: a
// fresh temporary folder (root) with the per-user folders of the runs, the variables
// that point the launcher at them, the kit installed into a game folder with the
// stand-in engine beside it, a settings record, and runs of ostrand.exe.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "launcher/core/settings.h"
#include "tests/e2e/common/environment_scope.h"
#include "tests/e2e/common/processes.h"
#include "tests/platform/temp_folder.h"

namespace ost::e2e {

// The names the launcher starts an engine under.
inline constexpr std::array<const char*, 4> kEngineNames = {"glvarn.exe", "wqvarn.exe", "glquake.exe", "winquake.exe"};

// The lines of a text whose lines end in CR LF (as the launcher's logs do); what follows
// the last CR LF goes to rest.
std::vector<std::string> CrLfLines(const std::string& text, std::string* rest = nullptr);

class LauncherFixture : public ::testing::Test {
protected:
    // root/run (mode 0700), root/config, root/data and root/tmp as XDG_RUNTIME_DIR,
    // XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR; the offscreen Qt platform; the update
    // check pointed at a closed port of this machine; the stand-in engine's record in
    // root/engine.record. Each variable gets its earlier value back after the test.
    void SetUp() override;

    // The kit as installed, copied into game (made when missing).
    void InstallKit(const std::string& game) const;
    // The stand-in engine, executable, under each of kEngineNames in game.
    void PlaceStandInEngines(const std::string& game) const;
    // bytes as game/ostrand/settings.rec.
    void WriteSettings(const std::string& game, const std::string& bytes) const;
    // A record with every value at its default (the launcher's current settings are reset).
    static LauncherSettings DefaultSettings();

    // Starts game/ostrand.exe with arguments in root, its output added to root/ostrand.out;
    // its pid (a failure to start fails the test).
    int StartLauncher(const std::string& game, const std::vector<std::string>& arguments = {}) const;
    // Starts it so and waits at most limit: its exit code, or -1 with a failure.
    int RunLauncher(const std::string& game, const std::vector<std::string>& arguments = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

    // The file's bytes, or "<missing>".
    std::string Read(const std::string& path) const;
    void Write(const std::string& path, const std::string& bytes) const;
    // What the launcher runs printed.
    std::string LauncherOutput() const { return Read(root + "/ostrand.out"); }

    platform::testing::TempFolder temp;
    const std::string root = temp.path();
    const std::string engineRecord = root + "/engine.record";
    EnvironmentScope environment;
};

}  // namespace ost::e2e
