#include "launcher/core/dependencies.h"

#include <FreeImage.h>
#include <curl/curl.h>

#include "platform/syslibs.h"

// The core has no Qt of its own, so it refers to one function of each Qt library
// weakly: the address is null unless the program that links this core also links Qt.
extern "C" const char* qVersion() __attribute__((weak));
extern "C" int OstQGuiApplicationExec() __asm__("_ZN15QGuiApplication4execEv") __attribute__((weak));
extern "C" int OstQApplicationExec() __asm__("_ZN12QApplication4execEv") __attribute__((weak));

namespace ost {

namespace {

template <class Function> std::string LibraryOf(Function* function)
{
    return function ? platform::loadedLibraryPath(reinterpret_cast<const void*>(function)) : std::string();
}

}  // namespace

std::string FreeImageLibraryPath()
{
    // Naming a FreeImage function here also keeps the library linked in.
    return LibraryOf(&FreeImage_GetVersion);
}

std::vector<LoadedDependency> LauncherDependencies()
{
    return {
        {"libQt6Core", LibraryOf(&qVersion)},
        {"libQt6Gui", LibraryOf(&OstQGuiApplicationExec)},
        {"libQt6Widgets", LibraryOf(&OstQApplicationExec)},
        {"libfreeimage", FreeImageLibraryPath()},
        {"libcurl", LibraryOf(&curl_version)},
    };
}

}  // namespace ost
