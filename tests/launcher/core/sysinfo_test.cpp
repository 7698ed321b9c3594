// The machine summary: its texts, and the summary as the run log receives it under the
// launcher's category letters.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/core/sysinfo.h"
#include "platform/sysfacts.h"
#include "tests/launcher/core/core_fixture.h"

namespace ost {
namespace {

using testing::LogLines;

// One row of a text table: an input number and the exact text expected for it.
struct TextCase {
    long long value;
    const char* text;
};

// Below 1000 the speed is shown in MHz. From 1000 up it is rounded to whole gigahertz and shown
// with ".0", so 1949 gives 1.0, 1950 gives 2.0 and 3450 gives 3.0. Zero shows "(Undetected)".
class CpuSpeed : public ::testing::TestWithParam<TextCase> {};
TEST_P(CpuSpeed, Text) { EXPECT_EQ(CpuSpeedText(static_cast<long>(GetParam().value)), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(Table, CpuSpeed,
                         ::testing::Values(TextCase{0, "(Undetected)"}, TextCase{933, "933 MHz (Megahertz)"},
                                           TextCase{999, "999 MHz (Megahertz)"}, TextCase{1000, "1.0 GHz (Gigahertz)"},
                                           TextCase{1949, "1.0 GHz (Gigahertz)"}, TextCase{1950, "2.0 GHz (Gigahertz)"},
                                           TextCase{2400, "2.0 GHz (Gigahertz)"},
                                           TextCase{3450, "3.0 GHz (Gigahertz)"}));

// Bytes are divided by 1024 and rounded half up (1535 gives 1, 1536 gives 2), with commas between
// thousands. Zero leaves the number out and gives " Kbytes". The largest row checks that values
// beyond 32 bits are kept whole.
class Kbytes : public ::testing::TestWithParam<TextCase> {};
TEST_P(Kbytes, Text) { EXPECT_EQ(KbytesText(static_cast<std::uint64_t>(GetParam().value)), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(Table, Kbytes,
                         ::testing::Values(TextCase{0, " Kbytes"}, TextCase{1024, "1 Kbytes"},
                                           TextCase{1535, "1 Kbytes"}, TextCase{1536, "2 Kbytes"},
                                           TextCase{1024LL * 999, "999 Kbytes"},
                                           TextCase{1024LL * 1000, "1,000 Kbytes"},
                                           TextCase{1024LL * 16330012, "16,330,012 Kbytes"},
                                           TextCase{1024LL * 1234567890123, "1,234,567,890,123 Kbytes"}));

TEST(SystemTexts, MemoryLoad)
{
    EXPECT_EQ(MemoryLoadText(42), "42 % used");
    EXPECT_EQ(MemoryLoadText(100), "100 % used");
    EXPECT_EQ(MemoryLoadText(0), " % used");  // the pattern's digit places are all optional
}

// Only 4, 8, 16, 24 and 32 bits have a colour name; any other depth, including 15, 30 and 0, gives
// an empty text.
TEST(SystemTexts, DisplayModeAndColour)
{
    EXPECT_EQ(DisplayModeText(1024, 768, 32), "1024x768x32 bpp");
    const std::pair<int, const char*> colours[] = {{4, "(16 Color)"},
                                                   {8, "(256 Color)"},
                                                   {16, "(High Color)"},
                                                   {24, "(True Color)"},
                                                   {32, "(True Color)"},
                                                   {15, ""},
                                                   {30, ""},
                                                   {0, ""}};
    for (const auto& [bits, text] : colours)
        EXPECT_EQ(ColourSettingText(bits), text) << bits;
}

TEST(SystemTexts, DefaultGateway)
{
    EXPECT_EQ(DefaultGatewayOf("192.168.0.7"), "192.168.0.1");
    EXPECT_EQ(DefaultGatewayOf("192.168.10.254"), "192.168.10.1");
    EXPECT_EQ(DefaultGatewayOf("10.0.0.5"), "(unknown)");
    EXPECT_EQ(DefaultGatewayOf("172.16.0.9"), "(unknown)");
    EXPECT_EQ(DefaultGatewayOf("(error)"), "(unknown)");
    EXPECT_EQ(DefaultGatewayOf(""), "(unknown)");
    EXPECT_EQ(DefaultGatewayOf("192"), "(unknown)");
}

// A name is cut at its first NUL and loses surrounding square brackets, so "[" alone gives an
// empty name. Line numbers are padded to at least two digits, while 100 keeps all three.
TEST(SystemTexts, ProcessNames)
{
    EXPECT_EQ(ProcessNameOf("bash"), "bash");
    EXPECT_EQ(ProcessNameOf(std::string("init\0junk", 9)), "init");
    EXPECT_EQ(ProcessNameOf("[System Process]"), "System Process");
    EXPECT_EQ(ProcessNameOf("[kworker/0:1]"), "kworker/0:1");
    EXPECT_EQ(ProcessNameOf("["), "");
    EXPECT_EQ(ProcessLine(1, "init"), "01) init");
    EXPECT_EQ(ProcessLine(100, "sh"), "100) sh");
}

// Labels are padded or cut to 25 characters so the value starts in column 26. The value itself is
// cut to 255 characters, as the 300-character case shows.
TEST(SystemTexts, LabelledLineKeepsTheValueInColumn26)
{
    EXPECT_EQ(LabelledLine("CPU Clock Speed", "2.0 GHz (Gigahertz)"), "CPU Clock Speed          2.0 GHz (Gigahertz)");
    const std::string line = LabelledLine("A label much longer than twenty-five characters", "value");
    EXPECT_EQ(line, "A label much longer than value");
    EXPECT_EQ(LabelledLine("", "").size(), 25u);
    EXPECT_EQ(LabelledLine("x", std::string(300, 'v')), "x" + std::string(24, ' ') + std::string(255, 'v'));
}

// Codes map to English names, and an unknown code comes back unchanged, including the empty one.
TEST(SystemTexts, EnglishNames)
{
    EXPECT_EQ(EnglishLanguageName("en"), "English");
    EXPECT_EQ(EnglishLanguageName("de"), "German");
    EXPECT_EQ(EnglishCountryName("US"), "United States");
    EXPECT_EQ(EnglishCountryName("GB"), "United Kingdom");
    EXPECT_EQ(EnglishLanguageName("tlh"), "tlh");  // unknown codes are shown as they are
    EXPECT_EQ(EnglishCountryName("XK"), "XK");
    EXPECT_EQ(EnglishCountryName(""), "");
}

// Clears the shared system information and display provider so one test's results cannot reach
// another. It sets LC_ALL to de_AT.UTF-8 so language and country come out as German and Austria.
// TearDown clears both again.
class GatherSystemInfoTest : public testing::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        CurrentSystemInfo() = SystemInformation{};
        SetDisplayFactsProvider({});
        SaveEnv("LC_ALL");
        SaveEnv("LANG");
        setenv("LC_ALL", "de_AT.UTF-8", 1);
        game = root + "/game";
        platform::makeDir(game);
        platform::makeDir(game + "/ostrand");
    }
    void TearDown() override
    {
        SetDisplayFactsProvider({});
        CurrentSystemInfo() = SystemInformation{};
        CoreFixture::TearDown();
    }
    // Registers the project with the given log letters and returns the log lines written so far.
    // Their count marks where the summary's lines begin.
    std::vector<std::string> Register(const char* letters)
    {
        RegisterProject(dialogs, game, game + "/ostrand", true, letters);
        return LogLines(Read(game + "/ostrand/startup.log"));
    }
    std::vector<std::string> NewLines(std::size_t before)
    {
        auto lines = LogLines(Read(game + "/ostrand/startup.log"));
        return {lines.begin() + static_cast<long>(before), lines.end()};
    }
    std::string game;
};

// The adapter name comes back with " (1)" added. The local address is reported only when it is
// dotted IPv4. With letters S and V, the file gets the system, video and international sections
// with "> " before each line, and the category returns to general afterwards.
TEST_F(GatherSystemInfoTest, SummaryUnderTheLaunchersLetters)
{
    SetDisplayFactsProvider([] { return DisplayFacts{1920, 1080, 24, 60, "Stand-in GL"}; });
    const std::size_t before = Register("SV").size();
    const SystemFacts facts = GatherSystemInfo();
    const SystemInformation& info = CurrentSystemInfo();

    EXPECT_EQ(facts.displayAdapter, "Stand-in GL (1)");
    // Compared against the gathered local address, because the machine's own address cannot be
    // known ahead of time.
    EXPECT_EQ(facts.localIpAddress, platform::isDottedIpv4(info.localAddress) ? info.localAddress : "");
    EXPECT_EQ(info.language, "German");
    EXPECT_EQ(info.country, "Austria");
    EXPECT_LE(info.processes.size(), kMaxProcessNames);
    EXPECT_FALSE(info.processes.empty());

    const std::string stars(50, '*');
    // Network (N) and processes (P) stay out of the file; system, video and international go in.
    const std::vector<std::string> expected = {
        "Checking system information ...",
        "> ",
        "> " + stars,
        "> System Information",
        "> " + stars,
        "> ",
        "> [Operating System/Environment]",
        "> ",
        "> OS = " + info.osText,
        "> ",
        "> CPU Clock Speed          " + info.cpuText,
        "> Memory Usage %           " + info.memoryLoadText,
        "> Total Physical RAM       " + info.totalMemoryText,
        "> Total Available RAM      " + info.availableMemoryText,
        "> Processes Running:       " + std::to_string(info.processes.size()),
        "> ",
        "> [Video Mode]",
        "> ",
        "> Current Mode In Pixels   1920x1080x24 bpp",
        "> Primary Display Adapter  Stand-in GL (1)",
        "> Resolution Width X       1920",
        "> Resolution Height Y      1080",
        "> Color Setting            (True Color)",
        "> Vertical Refresh         60 Hz",
        "> ",
        "> [International]",
        "> ",
        "> Eng Language Name        German",
        "> Eng Country Name         Austria",
        "> ",
    };
    EXPECT_EQ(NewLines(before), expected);
    EXPECT_EQ(LogCategoryNow(), kLogGeneral);
    EXPECT_NE(info.osText.find(" build "), std::string::npos);
    EXPECT_EQ(info.osText.back(), ')');
}

// With LC_ALL=C the language is English and the country is empty. With no display provider, every
// video label is still written with an empty value. An internet address set earlier in the run is
// kept rather than replaced.
TEST_F(GatherSystemInfoTest, EveryCategoryAndNoDisplay)
{
    setenv("LC_ALL", "C", 1);
    const std::size_t before = Register("NSVP").size();
    CurrentSystemInfo().internetAddress = "203.0.113.7";  // from an earlier update reply of this run
    const SystemFacts facts = GatherSystemInfo();
    const SystemInformation& info = CurrentSystemInfo();
    EXPECT_EQ(facts.displayAdapter, "");
    EXPECT_EQ(info.internetAddress, "203.0.113.7");
    EXPECT_EQ(info.language, "English");
    EXPECT_EQ(info.country, "");

    const auto lines = NewLines(before);
    auto section = [&](const std::string& heading) {
        const auto at = std::find(lines.begin(), lines.end(), "> " + heading);
        EXPECT_NE(at, lines.end()) << heading;
        return at;
    };
    const auto video = section("[Video Mode]");
    ASSERT_GE(lines.end() - video, 9);
    const std::vector<std::string> emptyVideo = {"> Current Mode In Pixels   ",
                                                 "> Primary Display Adapter  ",
                                                 "> Resolution Width X       ",
                                                 "> Resolution Height Y      ",
                                                 "> Color Setting            ",
                                                 "> Vertical Refresh         ",
                                                 "> "};
    EXPECT_EQ(std::vector<std::string>(video + 2, video + 9), emptyVideo);

    const auto network = section("[Network]");
    ASSERT_GE(lines.end() - network, 6);
    EXPECT_EQ(network[2], "> 1) Internet IP           203.0.113.7");
    EXPECT_EQ(network[3], "> 2) Local IP Address      " + info.localAddress);
    EXPECT_EQ(network[4], "> 3) Default Gateway       " + info.gateway);

    const auto processes = section("[Processes]");
    // Processes are numbered from 1 in gathered order, and a bare "> " line ends the section.
    ASSERT_GE(lines.end() - processes, static_cast<long>(info.processes.size()) + 3);
    for (std::size_t i = 0; i < info.processes.size(); ++i)
        EXPECT_EQ(processes[static_cast<long>(i) + 2], "> " + ProcessLine(i + 1, info.processes[i]));
    EXPECT_EQ(processes[static_cast<long>(info.processes.size()) + 2], "> ");
    // The international section comes last, with a blank line, its heading, a blank line, the two
    // names and a closing blank line.
    EXPECT_EQ(section("[International]") + 5, lines.end());
}

}  // namespace
}  // namespace ost
