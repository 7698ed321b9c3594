#pragma once
// The launcher windows' help texts in one table: the "?" help entries, the connection
// help and the About box. Each text uses the two characters backslash and n for its line
// breaks (the message box expands them); pieces of an entry are joined by CR LF.
#include <string>

namespace ost {

inline constexpr int kNoHelpPicture = -1;

struct HelpEntry {
    int number = 0;  // the entry's number as the "?" buttons name it
    std::string title;
    int picture = kNoHelpPicture;  // picture number of the picture pack, or none
    std::string text;
};

// Entry number (1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 17, 18, 19); an entry with
// an empty title for any other number.
HelpEntry HelpEntryFor(int number);

// The connection help box: title, picture and text.
HelpEntry ConnectionHelp();

// The About box: title "About the " + the version text, no picture.
HelpEntry AboutBox();

}  // namespace ost
