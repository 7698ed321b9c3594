#pragma once
// The shared libraries this build loads that the launcher names in its run log: the Qt
// libraries of the windows, FreeImage for screenshots and libcurl for the update check.
#include <string>
#include <vector>

namespace ost {

struct LoadedDependency {
    std::string name;  // library file name prefix, for example "libfreeimage"
    std::string path;  // the file the process has loaded; empty when it is not loaded
};

std::vector<LoadedDependency> LauncherDependencies();

// The FreeImage library file this build loads for its pictures (the report lists it as
// the launcher's image library); empty when it cannot be found.
std::string FreeImageLibraryPath();

}  // namespace ost
