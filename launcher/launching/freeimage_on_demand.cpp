// FreeImage is opened at the first call of one of its functions, not at program start:
// the launcher shows its window without loading it and the many image libraries it
// brings, and needs it only to convert screenshots and to draw the player-name preview.
// Each function below forwards to the library's own; the library stays open for the life
// of the program. A library that cannot be opened, or lacks one of the functions, is not
// used at all: every forwarder then answers as the library does for a failed call.
#include <FreeImage.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>

#include "launcher/core/dependencies.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/runlog.h"
#include "launcher/core/text.h"
#include "launcher/launching/image_library.h"

// Every library function the programs use: result, name, parameters, arguments.
#define OST_FREEIMAGE_FUNCTIONS(X)                                                                                     \
    X(BOOL, FreeImage_AcquireMemory, (FIMEMORY * stream, BYTE * *data, DWORD * size), (stream, data, size))            \
    X(FIBITMAP*, FreeImage_Allocate, (int width, int height, int bpp, unsigned red, unsigned green, unsigned blue),    \
      (width, height, bpp, red, green, blue))                                                                          \
    X(FIBITMAP*, FreeImage_Clone, (FIBITMAP * dib), (dib))                                                             \
    X(void, FreeImage_CloseMemory, (FIMEMORY * stream), (stream))                                                      \
    X(FIBITMAP*, FreeImage_ConvertTo24Bits, (FIBITMAP * dib), (dib))                                                   \
    X(FIBITMAP*, FreeImage_ConvertTo32Bits, (FIBITMAP * dib), (dib))                                                   \
    X(unsigned, FreeImage_GetBPP, (FIBITMAP * dib), (dib))                                                             \
    X(FREE_IMAGE_FORMAT, FreeImage_GetFileType, (const char* filename, int size), (filename, size))                    \
    X(unsigned, FreeImage_GetHeight, (FIBITMAP * dib), (dib))                                                          \
    X(FREE_IMAGE_TYPE, FreeImage_GetImageType, (FIBITMAP * dib), (dib))                                                \
    X(BOOL, FreeImage_GetPixelColor, (FIBITMAP * dib, unsigned x, unsigned y, RGBQUAD* value), (dib, x, y, value))     \
    X(BYTE*, FreeImage_GetScanLine, (FIBITMAP * dib, int scanline), (dib, scanline))                                   \
    X(const char*, FreeImage_GetVersion, (void), ())                                                                   \
    X(unsigned, FreeImage_GetWidth, (FIBITMAP * dib), (dib))                                                           \
    X(FIBITMAP*, FreeImage_Load, (FREE_IMAGE_FORMAT fif, const char* filename, int flags), (fif, filename, flags))     \
    X(FIMEMORY*, FreeImage_OpenMemory, (BYTE * data, DWORD size), (data, size))                                        \
    X(BOOL, FreeImage_Paste, (FIBITMAP * dst, FIBITMAP * src, int left, int top, int alpha),                           \
      (dst, src, left, top, alpha))                                                                                    \
    X(BOOL, FreeImage_Save, (FREE_IMAGE_FORMAT fif, FIBITMAP * dib, const char* filename, int flags),                  \
      (fif, dib, filename, flags))                                                                                     \
    X(BOOL, FreeImage_SaveToMemory, (FREE_IMAGE_FORMAT fif, FIBITMAP * dib, FIMEMORY * stream, int flags),             \
      (fif, dib, stream, flags))                                                                                       \
    X(BOOL, FreeImage_SetPixelColor, (FIBITMAP * dib, unsigned x, unsigned y, RGBQUAD* value), (dib, x, y, value))     \
    X(void, FreeImage_Unload, (FIBITMAP * dib), (dib))

namespace ost {

namespace {

struct OpenedLibrary {
    void* handle = nullptr;  // null when the library is not used
    std::string error;
};

std::mutex& NameMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::string& RequestedName()
{
    static std::string name;
    return name;
}
bool& OpenTried()
{
    static bool tried = false;
    return tried;
}

// The file name the loader is asked for; with NameMutex() held.
std::string FileNameLocked() { return RequestedName().empty() ? FreeImageLibraryName() : RequestedName(); }

std::string NameToOpen()
{
    std::lock_guard lock(NameMutex());
    OpenTried() = true;
    return FileNameLocked();
}

#define OST_FREEIMAGE_NAME(result, name, parameters, arguments) #name,
constexpr const char* kFunctionNames[] = {OST_FREEIMAGE_FUNCTIONS(OST_FREEIMAGE_NAME)};
#undef OST_FREEIMAGE_NAME

OpenedLibrary Open()
{
    OpenedLibrary library;
    const std::string name = NameToOpen();
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        library.error = why ? why : name + ": cannot be opened";
        return library;
    }
    for (const char* function : kFunctionNames) {
        if (!dlsym(handle, function)) {
            library.error = name + " has no " + function;
            dlclose(handle);
            return library;
        }
    }
    library.handle = handle;
    return library;
}

const OpenedLibrary& Library()
{
    static const OpenedLibrary library = Open();
    return library;
}

void* Symbol(const char* name)
{
    void* handle = Library().handle;
    return handle ? dlsym(handle, name) : nullptr;
}

// What a forwarder answers when the library is not used: what the library answers
// for a call that failed.
template <class Result> Result Failed()
{
    if constexpr (std::is_same_v<Result, FREE_IMAGE_FORMAT>)
        return FIF_UNKNOWN;
    else if constexpr (std::is_same_v<Result, FREE_IMAGE_TYPE>)
        return FIT_UNKNOWN;
    else if constexpr (!std::is_void_v<Result>)
        return Result{};
}

std::atomic<bool> boxShown{false};

}  // namespace

bool ImageLibraryLoaded() { return Library().handle != nullptr; }

std::string ImageLibraryLoadError() { return Library().error; }

std::string ImageLibraryFileName()
{
    std::lock_guard lock(NameMutex());
    return FileNameLocked();
}

bool UseImageLibraryFileName(std::string fileName)
{
    std::lock_guard lock(NameMutex());
    if (OpenTried())
        return false;
    RequestedName() = std::move(fileName);
    return true;
}

bool ImageLibraryReady(Dialogs& dialogs, std::string_view use, std::string_view leftUndone)
{
    if (ImageLibraryLoaded())
        return true;
    const std::string name = QuoteText(ImageLibraryFileName());
    WriteLog(std::string(use) + ": the image library " + name + " cannot be loaded (" + ImageLibraryLoadError() +
             "), " + std::string(leftUndone));
    if (!boxShown.exchange(true))
        dialogs.messageBox(ImageLibraryMissingText(ImageLibraryFileName(), leftUndone, RunLogPath()),
                           std::string(kImageLibraryMissingTitle), MessageKind::OkCancel);
    return false;
}

std::string ImageLibraryMissingText(std::string_view fileName, std::string_view leftUndone, std::string_view logPath)
{
    return "The image library " + QuoteText(fileName) + " is missing ... " + std::string(leftUndone) + " ... check " +
           std::string(logPath) + " for details.";
}

}  // namespace ost

// One forwarder per function the programs use: looked up once, then called directly.
#define OST_FREEIMAGE_FORWARD(result, name, parameters, arguments)                                                     \
    result DLL_CALLCONV name parameters                                                                                \
    {                                                                                                                  \
        static const auto function = reinterpret_cast<decltype(&name)>(ost::Symbol(#name));                            \
        if (!function)                                                                                                 \
            return ost::Failed<result>();                                                                              \
        return function arguments;                                                                                     \
    }

OST_FREEIMAGE_FUNCTIONS(OST_FREEIMAGE_FORWARD)
