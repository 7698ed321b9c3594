/*
 * Sets up a temporary game folder for each launching test and takes it down again.
 * GameFolderTest::SetUp saves the environment, points the temp, runtime, config, data and
 * engine-record variables into the test's folder, and replaces the process exit with a hook that
 * records codes. It then sets the game folder, creates the launcher's folder tree and loads
 * default settings; TearDown restores the exit hook, the run log and the saved variables.
 * ScriptedDialogs takes the place of every dialog, logs each call as an event string and answers
 * from queues. Derived fixtures must call GameFolderTest::SetUp before touching any folder.
 */
#pragma once
// A temporary game folder for the launching tests: the launcher's folder tree, a run
// context of the test's own with default settings, the process end observed instead of taken, the per-user folders
// pointed into the test's own folder, and the stand-in engine installed under the four engine names on request.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "launcher/core/colours.h"
#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/startup.h"
#include "launcher/launching/engine_command.h"
#include "platform/fs.h"
#include "tests/peers/engine/engine_record.h"
#include "tests/platform/temp_folder.h"

namespace ost::testing {

// Holds every argument of one messageBox call, so a test can check the text and kind as well as
// the title.
struct ShownBox {
    std::string text;
    std::string title;
    MessageKind kind = MessageKind::Ok;
    bool showHint = false;
    std::string picture;
};

struct ShownSelection {
    std::string message;
    std::string options;
    std::string title;
};

// Records every box and answers from queues (OK, and the first entry, when empty).
class ScriptedDialogs : public Dialogs {
public:
    // Each box takes the front answer, in call order; once the queue is empty, every further box
    // gets a default-constructed MessageAnswer.
    std::deque<MessageAnswer> answers;
    std::deque<int> selections;
    std::vector<ShownBox> boxes;
    std::vector<ShownSelection> selectionBoxes;
    // One entry per call, prefixed with the call's kind ("box ", "plain ", "waitUp "…), in call
    // order, so a test can compare the whole sequence at once.
    std::vector<std::string> events;
    // Counted apart from events, so polling for events never changes the recorded sequence.
    int eventsProcessed = 0;

    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageKind kind, bool showHint,
                             const std::string& picture) override
    {
        boxes.push_back({text, title, kind, showHint, picture});
        events.push_back("box " + title);
        return Next(answers, MessageAnswer{});
    }
    int selectionBox(const std::string& message, const std::string& options, const std::string& title,
                     const std::string&) override
    {
        selectionBoxes.push_back({message, options, title});
        events.push_back("selection " + title);
        return Next(selections, 0);
    }
    void waitUp(const std::string& text) override { events.push_back("waitUp " + text); }
    void waitUpdate(const std::string& text) override { events.push_back("waitUpdate " + text); }
    void waitDown() override { events.push_back("waitDown"); }
    void plainMessage(const std::string& text) override { events.push_back("plain " + text); }
    void processEvents() override { ++eventsProcessed; }
    void closeAllWindows() override { events.push_back("closeAllWindows"); }

    // Box titles in the order the boxes were shown, for tests that only care which boxes appeared.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& box : boxes)
            out.push_back(box.title);
        return out;
    }

private:
    // Pops the value it returns, so each queued answer is used exactly once.
    template <class T> static T Next(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        const T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// InstallEngines copies the same test engine program under each of these names.
inline const char* const kEngineNames[] = {"glvarn.exe", "wqvarn.exe", "glquake.exe", "winquake.exe"};

class GameFolderTest : public ::testing::Test {
protected:
    // The game folder's name; a test may choose one with spaces and capitals.
    virtual std::string GameFolderName() const { return "Quake"; }

    // Each variable's old value is saved first, with nullopt when it was unset, so TearDown can
    // restore the variable or remove it.
    void SetUp() override
    {
        root = temp.path();
        for (const char* name :
             {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", kEngineRecordVariable}) {
            const char* value = std::getenv(name);
            savedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The folders must exist before the variables point at them.
        for (const char* dir : {"/tmp", "/run", "/config", "/data"})
            platform::makeDir(root + dir);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);  // the demo file types go here
        // Exported so every engine process writes its run to this file; EngineRuns reads the runs
        // back from it.
        recordPath = root + "/engine.record";
        setenv(kEngineRecordVariable, recordPath.c_str(), 1);

        ResetRunLog();
        SetExternalAddressSource({});
        SetColourScheme(kLauncherColours);
        // The previous hook is kept so that TearDown puts it back.
        previousExit = SetExitHook([this](int code) { exitCodes.push_back(code); });

        game = root + "/" + GameFolderName();
        platform::makeDir(game);
        SetGameFolder(game);
        // GameFolder("") ends with a separator, which is stripped here to match the paths the
        // launcher writes.
        lowerGame = PathWithoutSlash(GameFolder(""));
        // Must follow SetGameFolder, because the tree is built under the game folder.
        CreateFolderTree();
        ResetSettingsToDefaults(settings);
    }

    void TearDown() override
    {
        SetExitHook(previousExit);
        SetExternalAddressSource({});
        ResetRunLog();
        // Engine runs use the game folder as their working directory, so this leaves the working
        // directory outside the temp folder.
        platform::changeDirectory("/");
        for (const auto& [name, value] : savedEnv) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // A failed ASSERT here returns only from this helper, not from the test, so the test carries
    // on with whatever engines were already written.
    void InstallEngines()
    {
        const auto engine = platform::readFile(OST_STAND_IN_ENGINE);
        ASSERT_TRUE(engine) << OST_STAND_IN_ENGINE;
        for (const char* name : kEngineNames) {
            Write(game + "/" + name, *engine);
            // The copies need execute permission, or the launcher cannot start them.
            ASSERT_EQ(chmod((game + "/" + name).c_str(), 0755), 0);
        }
    }

    // A missing file reads as "<missing>", so comparisons fail and show that text instead of an
    // empty string.
    std::string Read(const std::string& path) const { return platform::readFile(path).value_or("<missing>"); }
    void Write(const std::string& path, const std::string& bytes) const
    {
        ASSERT_EQ(platform::writeFile(path, bytes), platform::kSuccess) << path;
    }
    bool Exists(const std::string& path) const { return platform::exists(path); }

    // Blocks until count runs have been recorded in the record file.
    std::vector<EngineRun> EngineRuns(std::size_t count = 1) const { return WaitForRuns(recordPath, count); }

    // The run log, started as start-up starts it.
    void StartRunLog() { RegisterProject(dialogs, GameFolder(""), LauncherFolder(""), true, "SV"); }
    std::string LogText() const { return Read(LauncherFolder("startup.log")); }
    // The run log's lines that start with prefix, in order.
    std::vector<std::string> LogLinesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        const std::string log = LogText();
        for (std::size_t at = log.find("\r\n" + prefix); at != std::string::npos;
             at = log.find("\r\n" + prefix, at + 2)) {
            const auto end = log.find("\r\n", at + 2);
            lines.push_back(log.substr(at + 2, end - at - 2));
        }
        return lines;
    }

    platform::testing::TempFolder temp;
    std::string root;
    std::string game;       // as created, in its own case
    std::string lowerGame;  // as the launcher writes it, without the trailing separator
    std::string recordPath;
    ScriptedDialogs dialogs;
    // run is built from dialogs, so dialogs must be declared before it; context and settings refer
    // into run and live exactly as long as it does.
    LauncherRun run{dialogs};
    LauncherContext& context = run.context;
    LauncherSettings& settings = run.settings;
    std::vector<int> exitCodes;
    ExitHook previousExit;
    // Filled by SetUp and replayed by TearDown, which restores or removes each variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;
};

}  // namespace ost::testing
