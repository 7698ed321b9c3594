#pragma once
// Work of the interface done on threads of their own while start-up runs its first steps:
// the system's font configuration read and parsed, then the toolkit's font list built from
// it, which the first wait box would otherwise build on the interface thread, then the main
// window's fixed pictures decoded (look::PrepareWindowImages).
#include <thread>

namespace ost {

// Starts reading the system's font configuration (dozens of files to parse) before the
// application object exists, while the toolkit sets itself up; once per process.
// InterfaceSetUpAhead builds the font list on it.
void BeginFontConfiguration();

class InterfaceSetUpAhead {
public:
    InterfaceSetUpAhead();   // once the application object exists
    ~InterfaceSetUpAhead();  // waits for the thread
    InterfaceSetUpAhead(const InterfaceSetUpAhead&) = delete;
    InterfaceSetUpAhead& operator=(const InterfaceSetUpAhead&) = delete;

private:
    std::thread worker_;
};

}  // namespace ost
