#pragma once
// The scheduling priority of the calling thread alone.

namespace platform {

// Makes the calling thread give way to the process's other threads when both want a
// processor: its nice value goes up by `steps` (1..19). Returns whether it did.
bool lowerCurrentThreadPriority(int steps);

// The calling thread's nice value.
int currentThreadNice();

}  // namespace platform
