#pragma once
// The toolkit's font set-up (the system's font configuration read, the font list built,
// the launcher's fonts matched) done on a thread of its own while start-up runs its
// first steps, rather than on the interface thread when the first wait box shows text.
#include <thread>

namespace ost {

class FontSetUpAhead {
public:
    FontSetUpAhead();   // once the application object exists
    ~FontSetUpAhead();  // waits for the thread
    FontSetUpAhead(const FontSetUpAhead&) = delete;
    FontSetUpAhead& operator=(const FontSetUpAhead&) = delete;

private:
    std::thread worker_;
};

}  // namespace ost
