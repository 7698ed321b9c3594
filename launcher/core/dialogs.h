#pragma once
// The launcher's port to its user: every notice, question and progress line of the
// core goes through this interface. launcher/ui implements it with the launcher's own
// boxes; tests use a scripted double.
#include <string>

namespace ost {

// Message box kinds: the caller's button set.
enum MessageKind : int {
    kKindOk = 0,
    kKindOkCancel = 1,
    kKindYesNoCancel = 3,
    kKindYesNo = 4,
    kKindEndSession = 99,     // one button "End Session", answers OK
    kKindPlayNoCancel = 101,  // Yes captioned "Play", No, Cancel
    kKindContinue = 102,      // one button "Continue", answers OK
};

// Answers; kHintTicked is OR-ed in when the hint toggle was asked for and ticked.
enum MessageAnswer : int {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerYes = 6,
    kAnswerNo = 7,
};
inline constexpr int kHintTicked = 2097152;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // text may hold the two characters backslash and n for line breaks. An empty title
    // means the program's title. picture: the bytes of a picture file, or empty.
    virtual int messageBox(const std::string& text, const std::string& title, int kind, bool showHint = false,
                           const std::string& picture = {}) = 0;

    // options: entries separated by commas; returns the 0-based index of the entry clicked.
    virtual int selectionBox(const std::string& message, const std::string& options, const std::string& title,
                             const std::string& picture = {}) = 0;

    // The wait box: one line of progress text during long steps.
    virtual void waitUp(const std::string& text) = 0;
    virtual void waitUpdate(const std::string& text) = 0;
    virtual void waitDown() = 0;

    // A plain system message for diagnostics ("Not found", "Invalid image position").
    virtual void plainMessage(const std::string& text) = 0;

    // Lets pending window events run (long waits call it in their loops).
    virtual void processEvents() = 0;

    // Closes every open window (the orderly end of the program).
    virtual void closeAllWindows() = 0;
};

}  // namespace ost
