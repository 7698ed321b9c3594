#pragma once
// Whole writes to an open descriptor and whole-file replacement, shared by the file and
// store writers.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Writes every byte, retrying after signals and short writes. 0 or an errno value.
int writeAllToFd(int fd, std::string_view bytes);

// Writes bytes to a new file beside target (an exact path), flushes it to disk and renames
// it over target, then makes the rename durable: target is either the old file or the
// complete new one. The new file gets mode, or 0666 less the umask when mode is empty.
// 0 or an errno value. The new file is named ".NAME.save.PID.N" after the target's NAME;
// such files that a killed save of the same target left behind (their process is gone)
// are removed first.
int replaceWithNewFile(const std::string& target, std::string_view bytes, std::optional<mode_t> mode);

}  // namespace platform
