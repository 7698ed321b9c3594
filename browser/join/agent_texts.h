#pragma once
// What the agent's replies look like to a person, and the few texts a person types for
// the agent: shared by pellix-cli agent and the management sheet. No Qt.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/join/tolvane_protocol.h"

namespace pellix {

inline constexpr const char* kUnknownText = "Unknown";

// Seconds after midnight as "%H:%M"; a value above 86399 reads as 00:00.
std::string agentClockText(std::uint32_t seconds);
// A time of day typed as "H", "H:MM" or "H:MM:SS", with an optional "am"/"pm"; seconds
// after midnight, 0 when the text is no time of day.
std::uint32_t parseAgentClock(std::string_view text);

// "Tolvane Agent", "Abnormal termination", "Unknown" or the dotted address.
std::string startedByText(std::uint32_t who);

// A processor's utilisation: "%d%%", or "Unknown" above 100.
std::string processorLoadText(std::uint32_t percent);
// Digits grouped by three with commas: 1234567 -> "1,234,567".
std::string groupThousands(std::uint64_t value);
// Bytes as "%s KB" (kilobytes = bytes / 1024, grouped).
std::string kilobytesText(std::uint64_t bytes);
// available * 100 / total, truncated; -1 when the total is 0 (unknown).
int availableMemoryPercent(const VitalsReply& vitals);

// The System page's fields, readable.
struct SystemInfoTexts {
    std::string operatingSystem;  // "Windows NT Server", "Windows NT Workstation", "Windows 95"
    std::string version;          // "%d.%d"
    std::string build;            // platform 2: the whole number, otherwise its low 16 bits
    std::string computerName;     // "Unknown" without a description
    std::string processorDescription;
    std::string physicalMemory;  // "%s KB"
    std::string processorCount;
    std::string speed;   // "%d MHz" or "Unknown"
    std::string vendor;  // the 12 characters
    std::string mmx;     // "Yes" / "No"
    std::string model;   // "Model %d Stepping %d" or "Unknown"
};
SystemInfoTexts systemInfoTexts(const SystemInfoReply& reply);

// A user's ports typed as numbers separated by single spaces: each word read as a
// decimal number; zeros and words that are no port (above 65535, not a number) are
// skipped; at most ten ports are kept.
std::vector<std::uint16_t> parsePortListText(std::string_view text);
// The ports separated by single spaces.
std::string portListText(const std::vector<std::uint16_t>& ports);

// The game a command line starts, from its first characters (any case): "QWSV"
// QuakeWorld, "H2" Hexen II, "QUAKE2" Quake II, anything else Quake.
int gameKindOfCommandLine(std::string_view commandLine);
// The upper-cased command line contains "QWSV".
bool runsQuakeWorldServer(std::string_view commandLine);

// A console's input history, newest first, at most 20 lines, with stepping (Up, Down)
// and completion by beginning (F8).
class ConsoleHistory {
public:
    static constexpr std::size_t kMax = 20;

    const std::vector<std::string>& lines() const { return lines_; }
    // Loaded lines, newest first; empty ones skipped, the first twenty kept.
    void load(const std::vector<std::string>& lines);
    // A sent line goes to the head; the oldest beyond twenty is dropped. Stepping and
    // completion start afresh.
    void add(const std::string& line);

    // Up: the next older line (stays at the oldest); Down: the next newer one and after
    // the newest an empty input. Each returns the input to show.
    std::string older();
    std::string newer();

    // F8: the next line after the last completion (cycling) whose beginning equals
    // `typed`, ignoring case. Returns false (and leaves `out`) when none matches. The
    // text typed stays the pattern for further F8 presses until typing() is called.
    bool complete(const std::string& typed, std::string& out);
    // The user typed or deleted: the next F8 matches the new input.
    void typing();

private:
    std::vector<std::string> lines_;
    int step_ = -1;  // -1: the fresh input; otherwise the line shown
    bool completing_ = false;
    std::string pattern_;
    int lastCompletion_ = -1;
};

}  // namespace pellix
