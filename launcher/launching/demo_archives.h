#pragma once
// Demo archives made by dzip (GAMEFOLDER/ostrand/dzip.exe): packing the player's new or
// changed demos of id1 into id1/dzdemos at start-up, and opening a .dz handed to the
// launcher. dzip is always started with an argument vector, never through a shell, so
// no file name can change what runs.
#include <string>
#include <string_view>
#include <vector>

namespace ost {

class Dialogs;
struct LauncherContext;

// What `dzip -l` printed, as the launcher reads it.
struct DemoListing {
    enum class Status {
        Valid,
        Invalid,  // not a dz file, too short, or a member line the launcher cannot trust
    };
    Status status = Status::Invalid;
    std::vector<std::string> members;  // lower-cased names, in archive order
};

// Reads a listing: line 0 a heading, the last two lines a footer, every line between
// them one member whose name stands before "packed:" (at or after the 33rd character).
// A member line without that marker, or a name that is empty, holds a path separator
// or "..", makes the listing invalid: the members are unpacked into a folder and moved
// by these names, so only plain file names are accepted.
DemoListing ReadDemoListing(std::string_view text);

// The start-up pass: packs every demo of id1 whose stamp is not current into
// DzDemosFolder(name + ".dz") and stamps it.
void ConvertDemos(Dialogs& dialogs);

// The .dz half of the "demo|" command: brings the archive into the acquired folder when
// it lies outside dzdemos, lists it, unpacks it and moves its members into id1. Returns
// the name (relative to id1) of its first demo to play, or empty text after the run has
// been finished without a launch (invalid archive, foreign members, no demo, a demo
// whose name the console cannot take, a failed copy or move).
std::string UnpackDemoArchive(LauncherContext& context, std::string_view archivePath);

// A demo is played through a console command, so its name must not hold a quote, a
// semicolon or a control character. For such a name: tells the player what is wrong and
// what to do, finishes the run and returns true; nothing has been copied or unpacked.
bool EndIfDemoNameUnplayable(LauncherContext& context, std::string_view name);

// The box of such a refusal: its title, and its text for a name (control characters shown
// as '?').
inline constexpr std::string_view kUnplayableDemoNameTitle = "Demo Name Not Playable";
std::string UnplayableDemoNameText(std::string_view name);

}  // namespace ost
