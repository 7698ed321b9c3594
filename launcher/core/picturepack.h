#pragma once
// Reader of the picture pack ostdata.bin: an 8000-byte header of 2000 little-endian
// 32-bit integers (0: picture count n, at most 999; k = 1..999: length of picture k-1;
// 1000 + k: its 1-based byte position), then the pictures, each a complete picture file.
#include <string>
#include <string_view>

namespace ost {

class Dialogs;

struct PackedPicture {
    int result = 0;     // kSuccess (-1), 0 for an invalid index, else an errno value
    std::string bytes;  // the picture file's bytes on success
};

// Picture number index (from 0). An index outside the pack shows "Invalid image
// position"; a header that lies about counts, positions or lengths yields no picture.
PackedPicture LoadPackedPicture(Dialogs& dialogs, std::string_view packPath, int index);

}  // namespace ost
