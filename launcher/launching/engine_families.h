#pragma once
// The options each engine family understands, one row per family. The command-line
// builder passes an option only when the family of the engine it starts has it, and
// gives families whose "-game" takes a single folder name game folders of their own
// directly under the game folder.
#include <string_view>
#include <vector>

#include "platform/engine_programs.h"

namespace ost {

struct FamilyOptions {
    platform::EngineFamily family;
    bool size;            // -width, -height
    bool depth;           // -bpp
    bool gamma;           // -gamma
    bool window;          // -window
    bool startWindowed;   // -startwindowed
    bool directInput;     // -dinput
    bool noCdAudio;       // -nocdaudio
    bool ipLog;           // -iplog
    bool heap;            // -heapsize
    bool zone;            // -zone
    bool address;         // -ip
    bool gameFolderPath;  // "-game" may name a folder below another ("ostrand/demplay")
};

// Every family's row, classic first.
const std::vector<FamilyOptions>& FamilyOptionTable();
const FamilyOptions& OptionsOf(platform::EngineFamily family);

// The game folders of demo playback and of the default single-player start, relative to
// the game folder, for an engine of family: below the launcher's folder where "-game"
// takes a path, else folders of their own directly under the game folder.
std::string_view DemoPlayGameFolderFor(platform::EngineFamily family);
std::string_view SinglePlayerGameFolderFor(platform::EngineFamily family);

}  // namespace ost
