// The readable forms of agent replies and the texts typed for the agent: clock times
// both ways, who started a server, loads and memory, system facts, port lists, the game
// of a command line and the console history.
#include <gtest/gtest.h>

#include "browser/join/agent_texts.h"
#include "browser/model/game_kind.h"
#include "platform/udp.h"

namespace pellix {
namespace {

// Clock text is the hours and minutes of a count of seconds since midnight; the seconds are
// dropped and the count wraps at 86400. For example, 7*3600+5*60+30 = 25530 shows "07:05", and
// 86400 shows "00:00".
TEST(AgentTexts, ClockTimesShownAndRead)
{
    struct Case {
        std::uint32_t seconds;
        const char* shown;
    } shown[] = {{0, "00:00"},     {6 * 3600, "06:00"}, {23 * 3600 + 59 * 60 + 59, "23:59"},
                 {86399, "23:59"}, {86400, "00:00"},    {7 * 3600 + 5 * 60 + 30, "07:05"}};
    for (const auto& c : shown)
        EXPECT_EQ(agentClockText(c.seconds), c.shown) << c.seconds;

    // Reading accepts spaces around the text, an hour alone, an optional seconds field, and am/pm
    // in either case. Because "12 am" is hour 0, "12:15 am" gives 900. A result of 0 stands both
    // for midnight and for a refused text, so the last seven cases can only show that nothing else
    // came out.
    struct Read {
        const char* text;
        std::uint32_t seconds;
    } read[] = {{"6:30", 6 * 3600 + 30 * 60},
                {"06:30", 6 * 3600 + 30 * 60},
                {" 23:05 ", 23 * 3600 + 5 * 60},
                {"7", 7 * 3600},
                {"1:02:03", 3600 + 2 * 60 + 3},
                {"12:15 am", 15 * 60},
                {"3:00 PM", 15 * 3600},
                {"12:00pm", 12 * 3600},
                {"24:00", 0},
                {"10:60", 0},
                {"13:00 pm", 0},
                {"noon", 0},
                {"", 0},
                {"5:", 0},
                {"5:30x", 0}};
    for (const auto& c : read)
        EXPECT_EQ(parseAgentClock(c.text), c.seconds) << c.text;
}

TEST(AgentTexts, WhoStartedAndLoads)
{
    // The two special codes have fixed names, zero is "Unknown", and any other value is written as
    // a dotted IPv4 address.
    EXPECT_EQ(startedByText(kByAgent), "Tolvane Agent");
    EXPECT_EQ(startedByText(kByAbnormalEnd), "Abnormal termination");
    EXPECT_EQ(startedByText(0), "Unknown");
    EXPECT_EQ(startedByText(platform::ipv4(10, 1, 2, 3)), "10.1.2.3");

    // Only 0 to 100 are real loads; anything above 100, up to the all-ones value, reads "Unknown".
    struct Load {
        std::uint32_t percent;
        const char* text;
    } loads[] = {{0, "0%"}, {37, "37%"}, {100, "100%"}, {101, "Unknown"}, {0xFFFFFFFF, "Unknown"}};
    for (const auto& c : loads)
        EXPECT_EQ(processorLoadText(c.percent), c.text) << c.percent;

    // Commas go between each group of three digits counted from the right, so 524288 becomes
    // "524,288".
    struct Group {
        std::uint64_t value;
        const char* text;
    } groups[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {524288, "524,288"}, {1234567, "1,234,567"}};
    for (const auto& c : groups)
        EXPECT_EQ(groupThousands(c.value), c.text) << c.value;
    // Bytes are divided by 1024 and truncated: 512<<20 = 536870912 bytes gives 524,288 KB, and
    // 1023 bytes gives 0 KB.
    EXPECT_EQ(kilobytesText(512u << 20), "524,288 KB");
    EXPECT_EQ(kilobytesText(1023), "0 KB");

    VitalsReply v;
    // A default reply has no usable total, and -1 marks that.
    EXPECT_EQ(availableMemoryPercent(v), -1);
    v.totalMemory = 3000;
    v.availableMemory = 2999;
    // 2999*100/3000 is 99.97, and the percentage keeps only 99.
    EXPECT_EQ(availableMemoryPercent(v), 99);  // truncated
    v.totalMemory = 0xFFFFFFFF;
    v.availableMemory = 0xFFFFFFFF;
    // 0xFFFFFFFF*100 does not fit in 32 bits, so the percentage must be worked out in a wider type
    // to come back as 100.
    EXPECT_EQ(availableMemoryPercent(v), 100);  // no overflow
}

TEST(AgentTexts, SystemFacts)
{
    SystemInfoReply nt;
    nt.platform = 2;
    nt.serverEdition = 0;
    nt.majorVersion = 4;
    nt.minorVersion = 0;
    // On this platform the whole build value is shown: 0x10000+1381 = 66917.
    nt.buildNumber = 0x10000 + 1381;
    // 64<<20 bytes is 67108864, shown as "65,536 KB".
    nt.physicalMemory = 64u << 20;
    nt.processorCount = 2;
    nt.vendor = "GenuineIntel";
    // A speed of zero is shown as "Unknown" rather than "0 MHz".
    nt.speedMhz = 0;
    nt.featureFlags = 0;
    // The expected model text takes the model from the second-lowest hex digit (5) and the
    // stepping from the lowest (2).
    nt.signature = 0x652;
    nt.computerName = "BOX";
    nt.processorDescription = "x86 Family 6";
    nt.hasDescription = true;
    SystemInfoTexts t = systemInfoTexts(nt);
    EXPECT_EQ(t.operatingSystem, "Windows NT Workstation");
    EXPECT_EQ(t.version, "4.0");
    EXPECT_EQ(t.build, "66917");
    EXPECT_EQ(t.computerName, "BOX");
    EXPECT_EQ(t.processorDescription, "x86 Family 6");
    EXPECT_EQ(t.physicalMemory, "65,536 KB");
    EXPECT_EQ(t.processorCount, "2");
    EXPECT_EQ(t.speed, "Unknown");
    EXPECT_EQ(t.vendor, "GenuineIntel");
    EXPECT_EQ(t.mmx, "No");
    EXPECT_EQ(t.model, "Model 5 Stepping 2");

    SystemInfoReply w95 = nt;
    w95.platform = 1;
    w95.serverEdition = 1;
    w95.speedMhz = 233;
    // With bit 23 of featureFlags set the MMX fact reads "Yes"; with no flags set it reads "No".
    w95.featureFlags = 1u << 23;
    w95.signature = 0;
    // The strings copied from nt are still set, yet with hasDescription false both the computer
    // name and the processor description read "Unknown".
    w95.hasDescription = false;
    t = systemInfoTexts(w95);
    EXPECT_EQ(t.operatingSystem, "Windows 95");
    EXPECT_EQ(t.build, "1381");  // low 16 bits only
    EXPECT_EQ(t.computerName, "Unknown");
    EXPECT_EQ(t.processorDescription, "Unknown");
    EXPECT_EQ(t.speed, "233 MHz");
    EXPECT_EQ(t.mmx, "Yes");
    EXPECT_EQ(t.model, "Unknown");

    nt.serverEdition = 7;
    EXPECT_EQ(systemInfoTexts(nt).operatingSystem, "Windows NT Server");
}

// Words are split on spaces. Zeros, values above 65535 and words holding anything but digits are
// dropped, and no more than ten ports are kept.
TEST(AgentTexts, PortListsTyped)
{
    using Ports = std::vector<std::uint16_t>;
    struct Case {
        const char* text;
        Ports ports;
    } cases[] = {
        {"27500 27501 0 27502", {27500, 27501, 27502}},
        {"1 2 3 4 5 6 7 8 9 10 11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"", {}},
        {"26000  26001", {26000, 26001}},  // the empty word between two spaces is skipped
        {"70000 26000", {26000}},
        {"abc 27500x 27500", {27500}},
        {"65535", {65535}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePortListText(c.text), c.ports) << c.text;
    // Ports are joined with single spaces, and an empty list gives an empty text.
    EXPECT_EQ(portListText({27500, 27501}), "27500 27501");
    EXPECT_EQ(portListText({}), "");
}

// The kind comes from the program name, ignoring case, and an empty or unknown line falls back to
// kQuake. For the line with a path, the kind is kQuake while the QuakeWorld check is still true.
TEST(AgentTexts, GameOfACommandLine)
{
    struct Case {
        const char* line;
        int kind;
        bool quakeWorld;
    } cases[] = {
        {"qwsv.exe +map e1m1", kQuakeWorld, true},  {"QWSV", kQuakeWorld, true},
        {"h2.exe -dedicated", kHexen2, false},      {"Quake2.exe +set dedicated 1", kQuake2, false},
        {"quake.exe -dedicated 16", kQuake, false}, {"", kQuake, false},
        {"c:\\qw\\qwsv.exe", kQuake, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gameKindOfCommandLine(c.line), c.kind) << c.line;
        EXPECT_EQ(runsQuakeWorldServer(c.line), c.quakeWorld) << c.line;
    }
}

TEST(AgentTexts, ConsoleHistorySteppingAndCompletion)
{
    ConsoleHistory h;
    // Loading drops empty lines; the first line given is the newest, the one Up reaches first.
    h.load({"status", "", "map e1m2", "say hi"});
    EXPECT_EQ(h.lines(), (std::vector<std::string>{"status", "map e1m2", "say hi"}));

    // Up walks to older lines and stays at the oldest; Down comes back to an empty input.
    EXPECT_EQ(h.older(), "status");
    EXPECT_EQ(h.older(), "map e1m2");
    EXPECT_EQ(h.older(), "say hi");
    EXPECT_EQ(h.older(), "say hi");
    EXPECT_EQ(h.newer(), "map e1m2");
    EXPECT_EQ(h.newer(), "status");
    EXPECT_EQ(h.newer(), "");
    EXPECT_EQ(h.newer(), "");

    // add puts a line at the front, so "kick 3" is now the newest and "SAY bye" the next.
    h.add("SAY bye");
    h.add("kick 3");
    std::string out;
    // "sa" matches "SAY bye" then "say hi" (case ignored), then cycles.
    ASSERT_TRUE(h.complete("sa", out));
    EXPECT_EQ(out, "SAY bye");
    ASSERT_TRUE(h.complete(out, out));
    EXPECT_EQ(out, "say hi");
    ASSERT_TRUE(h.complete(out, out));
    EXPECT_EQ(out, "SAY bye");
    // typing() ends the completion cycle. A completion that finds nothing returns false and leaves
    // out as it was.
    h.typing();
    EXPECT_FALSE(h.complete("zz", out));
    EXPECT_EQ(out, "SAY bye");

    // Twenty lines at most; the oldest goes.
    for (int i = 0; i < 25; ++i)
        h.add("line " + std::to_string(i));
    ASSERT_EQ(h.lines().size(), ConsoleHistory::kMax);
    EXPECT_EQ(h.lines().front(), "line 24");
    EXPECT_EQ(h.lines().back(), "line 5");
}

}  // namespace
}  // namespace pellix
