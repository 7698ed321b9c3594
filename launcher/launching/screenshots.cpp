#include "launcher/launching/screenshots.h"

#include <FreeImage.h>

#include <cstdio>

#include "launcher/core/dialogs.h"
#include "launcher/core/file_listing.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/launching/image_library.h"
#include "launcher/launching/images.h"
#include "launcher/launching/screenshot_size.h"
#include "platform/fs.h"

namespace ost {

namespace {

constexpr int kLastJpgNumber = 999999;

std::string WaitText(std::size_t remaining)
{
    return "Converting " + std::to_string(remaining) + " TGA/PCX screenshots to JPG";
}

// FreeImage_Save does not check the close of its file, so a JPEG cut short there (a full
// disk) would count as saved and its screenshot be deleted. The JPEG is made in memory
// with the library's default settings and written with a checked write instead.
bool WriteJpeg(FIBITMAP* dib, std::string_view target)
{
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    if (!memory)
        return false;
    BYTE* data = nullptr;
    DWORD size = 0;
    bool written = false;
    if (FreeImage_SaveToMemory(FIF_JPEG, dib, memory, 0) && FreeImage_AcquireMemory(memory, &data, &size) && size > 0)
        written = platform::writeFile(target, std::string_view(reinterpret_cast<const char*>(data), size)) ==
                  platform::kSuccess;
    FreeImage_CloseMemory(memory);
    return written;
}

}  // namespace

std::string ImplausibleScreenshotReason(std::string_view source)
{
    const auto header = platform::readFileRange(source, 0, kScreenshotHeaderBytes);
    if (!header)
        return {};  // the decoder reports what it cannot read
    const auto size = ScreenshotHeaderSize(*header, ExtensionOf(source) == ".tga");
    if (!size || PlausibleScreenshotSize(*size))
        return {};
    return "its header states " + std::to_string(size->width) + " x " + std::to_string(size->height) +
           " pixels, more than any screenshot (at most " + std::to_string(kMaxScreenshotSide) + " on a side and " +
           std::to_string(kMaxScreenshotPixels) + " in all)";
}

std::string NextJpgName(int& counter)
{
    for (int n = counter < 0 ? 0 : counter; n <= kLastJpgNumber; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "quake%06d.jpg", n);
        const std::string path = JpgShotsFolder(name);
        if (!DetectIfAFileExistsTrueFalseAbs(path)) {
            counter = n + 1;
            return path;
        }
    }
    counter = kLastJpgNumber + 1;
    return {};
}

bool SaveScreenshotAsJpeg(Dialogs& dialogs, std::string_view source, std::string_view target)
{
    if (!ImplausibleScreenshotReason(source).empty())
        return false;
    const FREE_IMAGE_FORMAT format = ExtensionOf(source) == ".tga" ? FIF_TARGA : FIF_PCX;
    // The launcher's paths are lower case; FreeImage opens files by their real names.
    const std::string sourceFile = platform::resolvePath(source);
    Dib loaded(dialogs, FreeImage_Load(format, sourceFile.c_str(), 0));
    Dib copy(dialogs, loaded ? FreeImage_ConvertTo24Bits(loaded.get()) : nullptr);
    loaded.reset();  // one picture in memory at a time
    if (!copy || target.empty())
        return false;
    return WriteJpeg(copy.get(), target);
}

void ConvertScreenshots(Dialogs& dialogs)
{
    WriteLog("Converting screenshots to JPG ...");
    const std::string id1 = Id1Folder("");
    const auto listed = ListFiles(id1, kScreenshotPatterns);
    if (!listed)
        return;  // missing or unreadable: nothing more is shown or logged
    const auto& shots = *listed;

    const std::size_t count = shots.size();
    dialogs.waitUp(WaitText(count));
    WriteLog("JPG: Starting ... " + std::to_string(count) + " PCX/TGA screenshots");
    // Without the image library nothing is converted and nothing is deleted.
    if (count > 0 && !ImageLibraryLoaded()) {
        dialogs.waitDown();  // before the box that tells the player
        ImageLibraryReady(dialogs, "JPG",
                          "the " + std::to_string(count) + " TGA/PCX screenshots in " + id1 + " were left as they are");
        return;
    }
    int counter = 0;
    std::size_t done = 0;
    for (const auto& shot : shots) {
        const std::string source = LowerText(id1 + shot);
        // A header that states a size no screenshot has is not decoded: the file stays
        // and no number is taken for it.
        if (const std::string why = ImplausibleScreenshotReason(source); !why.empty()) {
            WriteLog("JPG: " + source + " kept: " + why);
            dialogs.messageBox("Error saving file", "File save error", MessageKind::OkCancel);
            dialogs.waitUpdate(WaitText(count - ++done));
            continue;
        }
        const std::string target = NextJpgName(counter);
        WriteLog("JPG: " + source + " to " + target);
        if (SaveScreenshotAsJpeg(dialogs, source, target)) {
            KillFileWithoutErrorIfNotExistTermOnFailureAbs(source);
        } else {
            if (!target.empty())
                KillFileWithoutErrorIfNotExistTermOnFailureAbs(target);
            dialogs.messageBox("Error saving file", "File save error", MessageKind::OkCancel);
        }
        dialogs.waitUpdate(WaitText(count - ++done));
    }
    WriteLog("JPG: Process Complete");
    dialogs.waitDown();
}

}  // namespace ost
