#pragma once
// What the tests of the launcher's windows share: a temporary game folder with the
// launcher's folder tree and the built picture pack, a run context of their own over a
// recording Dialogs double, and the end of the process observed instead of taken.
#include "launcher/core/colours.h"
#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/folders.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "platform/fs.h"

#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ost::test {

struct RecordedBox {
    std::string text;
    std::string title;
    MessageKind kind = MessageKind::Ok;
    bool showHint = false;
    std::string picture;
};

// Records every box and answers from a queue (OK when it is empty).
class RecordingDialogs : public Dialogs {
public:
    std::deque<MessageAnswer> answers;
    std::deque<int> selections;
    std::vector<RecordedBox> boxes;
    std::vector<std::string> selectionTitles;
    int windowsClosed = 0;
    std::function<void()> onCloseAllWindows;

    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageKind kind, bool showHint,
                             const std::string& picture) override
    {
        boxes.push_back({text, title, kind, showHint, picture});
        if (answers.empty())
            return {};
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int selectionBox(const std::string&, const std::string&, const std::string& title, const std::string&) override
    {
        selectionTitles.push_back(title);
        if (selections.empty())
            return 0;
        const int answer = selections.front();
        selections.pop_front();
        return answer;
    }
    void waitUp(const std::string&) override {}
    void waitUpdate(const std::string&) override {}
    void waitDown() override {}
    void plainMessage(const std::string&) override {}
    void processEvents() override {}
    void closeAllWindows() override
    {
        ++windowsClosed;
        if (onCloseAllWindows)
            onCloseAllWindows();
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& box : boxes)
            out.push_back(box.title);
        return out;
    }
};

// One test's game folder and run. Make a new one per test function.
struct LauncherWindowRun {
    LauncherWindowRun()
    {
        SetColourScheme(kLauncherColours);
        ResetRunLog();
        game = folder.path().toStdString() + "/Quake";
        platform::makeDir(game);
        SetGameFolder(game);
        CreateFolderTree();
        platform::copyFile(OST_PICTURE_PACK, LauncherFolder("ostdata.bin"));
        run.state.picturePackPath = LauncherFolder("ostdata.bin");
        ResetSettingsToDefaults(run.settings);
        previousExit = SetExitHook([this](int code) { exitCodes.push_back(code); });
    }
    ~LauncherWindowRun()
    {
        SetExitHook(previousExit);
        ResetRunLog();
    }

    QTemporaryDir folder;
    std::string game;
    RecordingDialogs dialogs;
    LauncherRun run{dialogs};
    LauncherContext& context = run.context;
    LauncherSettings& settings = run.settings;
    std::vector<int> exitCodes;
    ExitHook previousExit;
};

}  // namespace ost::test
