#pragma once
// Work of the interface done on a thread of its own while start-up runs its first steps:
// the toolkit's font list (the system's font configuration read and parsed), which the
// first wait box would otherwise build on the interface thread, then the main window's
// fixed pictures decoded (look::PrepareWindowImages).
#include <thread>

namespace ost {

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
