#pragma once
// The launcher's port to its user: every notice, question and progress line of the
// core goes through this interface. launcher/ui implements it with the launcher's own
// boxes; tests use a scripted double.
#include <string>

namespace ost {

// Message box kinds: the caller's button set. The enumerator values are the numbers
// the boxes have always been asked with.
enum class MessageKind : int {
    Ok = 0,
    OkCancel = 1,
    YesNoCancel = 3,
    YesNo = 4,
    EndSession = 99,     // one button "End Session", answers OK
    PlayNoCancel = 101,  // Yes captioned "Play", No, Cancel
    Continue = 102,      // one button "Continue", answers OK
};

// The button that answered a box (enumerator values: the boxes' answer numbers).
enum class MessageButton : int {
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

// A box's answer: the button, and whether the "don't show this hint" tick was set
// (only ever true when the box offered the tick).
struct MessageAnswer {
    MessageButton button = MessageButton::Ok;
    bool hintTicked = false;

    bool operator==(const MessageAnswer&) const = default;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // text may hold the two characters backslash and n for line breaks. An empty title
    // means the program's title. picture: the bytes of a picture file, or empty.
    virtual MessageAnswer messageBox(const std::string& text, const std::string& title, MessageKind kind,
                                     bool showHint = false, const std::string& picture = {}) = 0;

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
