#pragma once
// The image library (FreeImage) is opened at the first use of one of its functions, not
// at program start. When it cannot be opened, or lacks a function the launcher uses, its
// functions fail as they would on a bad picture (null images, FALSE, nothing done) and
// the program goes on; the uses check ImageLibraryReady first to skip their work cleanly.
#include <string>
#include <string_view>

namespace ost {

class Dialogs;

// Opens the library on the first call; true when it is open with every function used.
bool ImageLibraryLoaded();
// Why the library could not be used (the loader's words); empty while it is usable.
std::string ImageLibraryLoadError();
// The file name the loader is asked for.
std::string ImageLibraryFileName();
// Makes the loader ask for fileName instead of the build's library. Only before the first
// use of the library; false (and nothing changed) once it has been opened or tried.
bool UseImageLibraryFileName(std::string fileName);

// The box that tells the player: its title, and its text for the library's file name,
// what was left undone and the run log's path.
inline constexpr std::string_view kImageLibraryMissingTitle = "Image Library Missing";
std::string ImageLibraryMissingText(std::string_view fileName, std::string_view leftUndone, std::string_view logPath);

// ImageLibraryLoaded(), and when it is false: writes
// use + ": the image library <name> cannot be loaded (<reason>), " + leftUndone
// to the run log and, the first time in a run, tells the player in a box.
bool ImageLibraryReady(Dialogs& dialogs, std::string_view use, std::string_view leftUndone);

}  // namespace ost
