#pragma once
// Screenshot conversion: the engine's numbered PCX and TGA screenshots in id1 become
// JPG files in id1/jpgshots at every start, and the bulky originals are deleted.
#include <string>
#include <string_view>

namespace ost {

class Dialogs;

// The screenshot names the engine writes: quake, two characters, .pcx or .tga.
inline constexpr std::string_view kScreenshotPatterns = "quake??.pcx;quake??.tga";

// The lowest free JpgShotsFolder("quakeNNNNNN.jpg") at or above counter, which moves
// past it; empty when every number up to 999999 is taken.
std::string NextJpgName(int& counter);

// Empty when the screenshot's header states a size a screenshot can have (or cannot be
// read: the decoder then fails on it); else why it is not converted, for the run log.
std::string ImplausibleScreenshotReason(std::string_view source);

// Loads a PCX or TGA file (by its extension) and saves it as a 24-bit JPEG at target;
// true when the JPEG was written. Every image handle is released before it returns.
bool SaveScreenshotAsJpeg(Dialogs& dialogs, std::string_view source, std::string_view target);

// The start-up pass over id1, behind the wait box and in the run log. A file that
// cannot be converted is kept, and the "Error saving file" box names the failure.
// Without the image library every screenshot is kept as it is; the run log says why and
// the player is told once (ImageLibraryReady).
void ConvertScreenshots(Dialogs& dialogs);

}  // namespace ost
