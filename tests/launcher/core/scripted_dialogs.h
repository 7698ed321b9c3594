#pragma once
// A scripted stand-in for the launcher's dialog boxes: records every box and answers
// from a queue (OK when the queue is empty).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/dialogs.h"

namespace ost::testing {

struct ShownBox {
    std::string text;
    std::string title;
    MessageKind kind = MessageKind::Ok;
    bool showHint = false;
};

class ScriptedDialogs : public Dialogs {
public:
    std::deque<MessageAnswer> answers;
    std::vector<ShownBox> boxes;
    std::vector<std::string> plainMessages;
    std::vector<std::string> events;  // wait box and window events in order
    int eventsProcessed = 0;
    int windowsClosed = 0;
    std::function<void()> onCloseAllWindows;  // a window's close handler, when a test needs one

    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageKind kind, bool showHint,
                             const std::string&) override
    {
        boxes.push_back({text, title, kind, showHint});
        events.push_back("box " + title);
        if (answers.empty())
            return {};
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int selectionBox(const std::string&, const std::string&, const std::string& title, const std::string&) override
    {
        events.push_back("selection " + title);
        return 0;
    }
    void waitUp(const std::string& text) override { events.push_back("waitUp " + text); }
    void waitUpdate(const std::string& text) override { events.push_back("waitUpdate " + text); }
    void waitDown() override { events.push_back("waitDown"); }
    void plainMessage(const std::string& text) override { plainMessages.push_back(text); }
    void processEvents() override { ++eventsProcessed; }
    void closeAllWindows() override
    {
        ++windowsClosed;
        events.push_back("closeAllWindows");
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

}  // namespace ost::testing
