// FreeImage is opened at the first call of one of its functions, not at program start:
// the launcher shows its window without loading it and the many image libraries it
// brings, and needs it only to convert screenshots and to draw the player-name preview.
// Each function below forwards to the library's own; the library stays open for the life
// of the program.
#include <FreeImage.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "launcher/core/dependencies.h"

namespace {

void* FreeImageHandle()
{
    static void* const handle = [] {
        void* h = dlopen(ost::FreeImageLibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            // As a program linked to a missing library would, but only once it is needed.
            std::fprintf(stderr, "%s cannot be loaded: %s\n", ost::FreeImageLibraryName().c_str(), dlerror());
            std::fflush(stderr);
            std::_Exit(127);
        }
        return h;
    }();
    return handle;
}

template <class Function> Function Resolve(const char* name)
{
    void* symbol = dlsym(FreeImageHandle(), name);
    if (!symbol) {
        std::fprintf(stderr, "%s has no %s\n", ost::FreeImageLibraryName().c_str(), name);
        std::fflush(stderr);
        std::_Exit(127);
    }
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

// One forwarder per function the programs use: looked up once, then called directly.
#define OST_FREEIMAGE_FORWARD(result, name, parameters, arguments)                                                     \
    result DLL_CALLCONV name parameters                                                                                \
    {                                                                                                                  \
        static const auto function = Resolve<decltype(&name)>(#name);                                                  \
        return function arguments;                                                                                     \
    }

OST_FREEIMAGE_FORWARD(BOOL, FreeImage_AcquireMemory, (FIMEMORY * stream, BYTE** data, DWORD* size),
                      (stream, data, size))
OST_FREEIMAGE_FORWARD(FIBITMAP*, FreeImage_Allocate,
                      (int width, int height, int bpp, unsigned red, unsigned green, unsigned blue),
                      (width, height, bpp, red, green, blue))
OST_FREEIMAGE_FORWARD(FIBITMAP*, FreeImage_Clone, (FIBITMAP * dib), (dib))
OST_FREEIMAGE_FORWARD(void, FreeImage_CloseMemory, (FIMEMORY * stream), (stream))
OST_FREEIMAGE_FORWARD(FIBITMAP*, FreeImage_ConvertTo24Bits, (FIBITMAP * dib), (dib))
OST_FREEIMAGE_FORWARD(FIBITMAP*, FreeImage_ConvertTo32Bits, (FIBITMAP * dib), (dib))
OST_FREEIMAGE_FORWARD(unsigned, FreeImage_GetBPP, (FIBITMAP * dib), (dib))
OST_FREEIMAGE_FORWARD(FREE_IMAGE_FORMAT, FreeImage_GetFileType, (const char* filename, int size), (filename, size))
OST_FREEIMAGE_FORWARD(unsigned, FreeImage_GetHeight, (FIBITMAP * dib), (dib))
OST_FREEIMAGE_FORWARD(FREE_IMAGE_TYPE, FreeImage_GetImageType, (FIBITMAP * dib), (dib))
OST_FREEIMAGE_FORWARD(BOOL, FreeImage_GetPixelColor, (FIBITMAP * dib, unsigned x, unsigned y, RGBQUAD* value),
                      (dib, x, y, value))
OST_FREEIMAGE_FORWARD(BYTE*, FreeImage_GetScanLine, (FIBITMAP * dib, int scanline), (dib, scanline))
OST_FREEIMAGE_FORWARD(const char*, FreeImage_GetVersion, (void), ())
OST_FREEIMAGE_FORWARD(unsigned, FreeImage_GetWidth, (FIBITMAP * dib), (dib))
OST_FREEIMAGE_FORWARD(FIBITMAP*, FreeImage_Load, (FREE_IMAGE_FORMAT fif, const char* filename, int flags),
                      (fif, filename, flags))
OST_FREEIMAGE_FORWARD(FIMEMORY*, FreeImage_OpenMemory, (BYTE * data, DWORD size), (data, size))
OST_FREEIMAGE_FORWARD(BOOL, FreeImage_Paste, (FIBITMAP * dst, FIBITMAP* src, int left, int top, int alpha),
                      (dst, src, left, top, alpha))
OST_FREEIMAGE_FORWARD(BOOL, FreeImage_Save, (FREE_IMAGE_FORMAT fif, FIBITMAP* dib, const char* filename, int flags),
                      (fif, dib, filename, flags))
OST_FREEIMAGE_FORWARD(BOOL, FreeImage_SaveToMemory, (FREE_IMAGE_FORMAT fif, FIBITMAP* dib, FIMEMORY* stream, int flags),
                      (fif, dib, stream, flags))
OST_FREEIMAGE_FORWARD(BOOL, FreeImage_SetPixelColor, (FIBITMAP * dib, unsigned x, unsigned y, RGBQUAD* value),
                      (dib, x, y, value))
OST_FREEIMAGE_FORWARD(void, FreeImage_Unload, (FIBITMAP * dib), (dib))
