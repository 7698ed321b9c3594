/*
 * Formats and parses the texts of the agent's management sheets: clock times, who started a
 * process, load, memory and system information, port lists and the game kind of a command line.
 * ConsoleHistory keeps past console commands newest first and serves up/down browsing and prefix
 * completion over them. The parsing helpers read bounded runs of digits and compare letters
 * without regard to case.
 */
#include "browser/join/agent_texts.h"

#include <cctype>
#include <cstdio>

#include "browser/model/game_kind.h"
#include "browser/model/quake_text.h"
#include "platform/udp.h"

namespace pellix {

namespace {

std::string fmt(const char* format, auto... values)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

std::string upper(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool sameIgnoringCase(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool beginsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!sameIgnoringCase(text[i], prefix[i]))
            return false;
    return true;
}

// Digits at `at`, at most `maxDigits`; false when there are none.
bool readNumber(std::string_view text, std::size_t& at, unsigned maxDigits, unsigned& value)
{
    // Stops after maxDigits even when more digits follow and leaves them for the caller: "123"
    // with a limit of 2 reads 12 and stops at the 3.
    value = 0;
    unsigned digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < maxDigits) {
        value = value * 10 + unsigned(text[at] - '0');
        ++at;
        ++digits;
    }
    return digits > 0;
}

}  // namespace

std::string agentClockText(std::uint32_t seconds)
{
    // Values beyond one day show as 00:00; seconds are dropped, so 3725 gives "01:02".
    if (seconds > 86399)
        seconds = 0;
    return fmt("%02u:%02u", seconds / 3600, seconds / 60 % 60);
}

std::uint32_t parseAgentClock(std::string_view text)
{
    std::size_t at = 0;
    auto skipSpaces = [&] {
        while (at < text.size() && text[at] == ' ')
            ++at;
    };
    skipSpaces();
    unsigned hours = 0, minutes = 0, seconds = 0;
    // Hours, then optional :minutes and :seconds, each one or two digits; any leftover text other
    // than am/pm and spaces yields 0.
    if (!readNumber(text, at, 2, hours))
        return 0;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!readNumber(text, at, 2, minutes))
            return 0;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!readNumber(text, at, 2, seconds))
                return 0;
        }
    }
    skipSpaces();
    const std::string_view rest = text.substr(at);
    bool pm = false;
    bool twelveHour = false;
    if (beginsWithNoCase(rest, "pm") || beginsWithNoCase(rest, "am")) {
        twelveHour = true;
        pm = sameIgnoringCase(rest[0], 'p');
        at += 2;
        skipSpaces();
    }
    if (at != text.size() || minutes > 59 || seconds > 59)
        return 0;
    if (twelveHour) {
        if (hours < 1 || hours > 12)
            return 0;
        // 12 am maps to 0 and 12 pm to 12; "1:05 pm" gives 13*3600 + 5*60 = 47100.
        hours = hours % 12 + (pm ? 12 : 0);
    } else if (hours > 23) {
        return 0;
    }
    return hours * 3600 + minutes * 60 + seconds;
}

std::string startedByText(std::uint32_t who)
{
    if (who == kByAgent)
        return "Tolvane Agent";
    if (who == kByAbnormalEnd)
        return "Abnormal termination";
    // Zero shows as unknown; any other value that is neither marker is shown as an IPv4 address.
    if (who == 0)
        return kUnknownText;
    return platform::formatIpv4(who);
}

std::string processorLoadText(std::uint32_t percent)
{
    return percent > 100 ? std::string(kUnknownText) : fmt("%u%%", percent);
}

std::string groupThousands(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: 1234567
        // becomes 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// Whole kilobytes, rounded down: 1536 bytes shows as 1 KB.
std::string kilobytesText(std::uint64_t bytes) { return groupThousands(bytes / 1024) + " KB"; }

int availableMemoryPercent(const VitalsReply& vitals)
{
    if (vitals.totalMemory == 0)
        return -1;
    // Widened to 64 bits before multiplying so that large memory sizes cannot overflow; -1 marks
    // an unknown total.
    return int(std::uint64_t(vitals.availableMemory) * 100 / vitals.totalMemory);
}

SystemInfoTexts systemInfoTexts(const SystemInfoReply& s)
{
    SystemInfoTexts t;
    t.operatingSystem =
        s.platform == 2 ? (s.serverEdition ? "Windows NT Server" : "Windows NT Workstation") : "Windows 95";
    t.version = fmt("%u.%u", s.majorVersion, s.minorVersion);
    t.build = std::to_string(s.platform == 2 ? s.buildNumber : s.buildNumber & 0xFFFF);
    t.computerName = s.hasDescription ? quakeTextToUtf8(s.computerName) : std::string(kUnknownText);
    t.processorDescription = s.hasDescription ? quakeTextToUtf8(s.processorDescription) : std::string(kUnknownText);
    t.physicalMemory = kilobytesText(s.physicalMemory);
    t.processorCount = std::to_string(s.processorCount);
    t.speed = s.speedMhz ? fmt("%u MHz", s.speedMhz) : std::string(kUnknownText);
    t.vendor = quakeTextToUtf8(s.vendor);
    // MMX is read from bit 23 of the feature flags.
    t.mmx = (s.featureFlags >> 23) & 1 ? "Yes" : "No";
    // Model and stepping are bits 4-7 and 0-3 of the signature: 0x633 gives Model 3 Stepping 3.
    t.model = s.signature ? fmt("Model %u Stepping %u", (s.signature >> 4) & 15, s.signature & 15)
                          : std::string(kUnknownText);
    return t;
}

std::vector<std::uint16_t> parsePortListText(std::string_view text)
{
    std::vector<std::uint16_t> ports;
    std::size_t start = 0;
    // Words are split on single spaces, so doubled spaces make empty words, which are skipped; at
    // most kMaxUserPorts are kept, and the <= test lets the last word through.
    while (start <= text.size() && ports.size() < kMaxUserPorts) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        std::size_t at = 0;
        unsigned value = 0;
        // A word counts only if it is all digits and within 1..65535: "80 x 27500" gives {80,
        // 27500}.
        if (readNumber(word, at, 6, value) && at == word.size() && value >= 1 && value <= 65535)
            ports.push_back(std::uint16_t(value));
        start = end + 1;
    }
    return ports;
}

std::string portListText(const std::vector<std::uint16_t>& ports)
{
    std::string out;
    for (std::uint16_t p : ports) {
        if (!out.empty())
            out.push_back(' ');
        out += std::to_string(p);
    }
    return out;
}

int gameKindOfCommandLine(std::string_view commandLine)
{
    // Only the start of the line counts, compared without case; anything unrecognised is plain
    // Quake.
    if (beginsWithNoCase(commandLine, "QWSV"))
        return kQuakeWorld;
    if (beginsWithNoCase(commandLine, "QUAKE2"))
        return kQuake2;
    if (beginsWithNoCase(commandLine, "H2"))
        return kHexen2;
    return kQuake;
}

// Unlike gameKindOfCommandLine, this test finds QWSV anywhere in the line.
bool runsQuakeWorldServer(std::string_view commandLine) { return upper(commandLine).find("QWSV") != std::string::npos; }

void ConsoleHistory::load(const std::vector<std::string>& lines)
{
    // Keeps the given order and the first kMax non-empty lines, and resets browsing and
    // completion.
    lines_.clear();
    for (const auto& line : lines)
        if (!line.empty() && lines_.size() < kMax)
            lines_.push_back(line);
    step_ = -1;
    completing_ = false;
    lastCompletion_ = -1;
}

void ConsoleHistory::add(const std::string& line)
{
    // The newest line goes first; the oldest drop off past kMax.
    lines_.insert(lines_.begin(), line);
    if (lines_.size() > kMax)
        lines_.resize(kMax);
    step_ = -1;
    completing_ = false;
    lastCompletion_ = -1;
}

std::string ConsoleHistory::older()
{
    if (lines_.empty())
        return {};
    // Stops at the oldest line and keeps returning it.
    if (step_ + 1 < int(lines_.size()))
        ++step_;
    return lines_[std::size_t(step_)];
}

std::string ConsoleHistory::newer()
{
    // Stepping past the newest line ends browsing and returns an empty text.
    if (step_ > 0) {
        --step_;
        return lines_[std::size_t(step_)];
    }
    step_ = -1;
    return {};
}

bool ConsoleHistory::complete(const std::string& typed, std::string& out)
{
    // The pattern is fixed at the first call and kept until typing(), add or load resets it.
    if (!completing_) {
        pattern_ = typed;
        completing_ = true;
    }
    const int n = int(lines_.size());
    // Searches from the line after the last match and wraps round, so repeated calls cycle through
    // every match; an empty history never enters the loop.
    for (int i = 1; i <= n; ++i) {
        const int at = (lastCompletion_ + i) % n;
        if (beginsWithNoCase(lines_[std::size_t(at)], pattern_)) {
            lastCompletion_ = at;
            out = lines_[std::size_t(at)];
            return true;
        }
    }
    return false;
}

void ConsoleHistory::typing() { completing_ = false; }

}  // namespace pellix
