// Engines found on a PATH of the test's own making and in extra folders, the family of
// a program by its name, and the text form of argument lists.
#include "platform/command_text.h"
#include "platform/engine_programs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace platform {
namespace {

using platform::testing::TempFolder;

class EngineDetection : public ::testing::Test {
protected:
    void Program(const std::string& path, mode_t mode = 0755)
    {
        ASSERT_EQ(writeFile(path, "#!/bin/sh\n"), kSuccess);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }
    void SetUp() override
    {
        for (const char* folder : {"first", "second", "games", "relative"})
            ASSERT_EQ(makeDir(dir / folder), kSuccess);
    }
    TempFolder dir;
};

TEST_F(EngineDetection, FindsKnownEnginesOncePathFirstThenTheExtraFolders)
{
    Program(dir / "second/quakespasm");
    Program(dir / "first/quakespasm");  // the earlier PATH entry wins
    Program(dir / "first/ezquake");
    Program(dir / "first/darkplaces", 0644);              // not executable: no engine
    ASSERT_EQ(makeDir(dir / "first/vkquake"), kSuccess);  // a folder: no engine
    Program(dir / "first/glquake.exe");                   // not a name of the search
    Program(dir / "games/fteqw");
    Program(dir / "games/ezquake");      // found on PATH already
    Program(dir / "relative/ironwail");  // only reachable through a relative entry

    const std::string path = ":" + (dir / "first") + "::" + (dir / "second") + ":relative:";
    ASSERT_EQ(changeDirectory(dir.path()), kSuccess);
    const std::vector<FoundEngine> found = detectEngines(path, {dir / "games"});
    ASSERT_EQ(changeDirectory("/"), kSuccess);

    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path, dir / "first/quakespasm");
    EXPECT_EQ(found[0].family, EngineFamily::QuakeSpasm);
    EXPECT_EQ(found[0].games, kJoinsQuake);
    EXPECT_EQ(found[1].path, dir / "games/fteqw");
    EXPECT_EQ(found[1].family, EngineFamily::FteQw);
    EXPECT_EQ(found[1].games, kJoinsQuake | kJoinsQuakeWorld);
    EXPECT_EQ(found[2].path, dir / "first/ezquake");
    EXPECT_EQ(found[2].games, kJoinsQuakeWorld);

    EXPECT_TRUE(detectEngines("", {}).empty());
    EXPECT_TRUE(detectEngines(dir / "second", {}).size() == 1u);
}

TEST_F(EngineDetection, FindsAProgramAlongPathOnly)
{
    Program(dir / "second/tool");
    EXPECT_EQ(findProgramInPath("tool", (dir / "first") + ":" + (dir / "second")), dir / "second/tool");
    EXPECT_EQ(findProgramInPath("tool", dir / "first"), "");
    EXPECT_EQ(findProgramInPath("second/tool", dir.path()), "");  // a name, never a path
    EXPECT_EQ(findProgramInPath("", dir / "second"), "");
}

TEST(EngineFamilyOf, ProgramNames)
{
    const std::pair<const char*, EngineFamily> cases[] = {
        {"/usr/games/quakespasm", EngineFamily::QuakeSpasm},
        {"/opt/q/quakespasm-sdl2", EngineFamily::QuakeSpasm},
        {"vkquake", EngineFamily::VkQuake},
        {"/x/ironwail", EngineFamily::Ironwail},
        {"/usr/games/darkplaces-glx", EngineFamily::DarkPlaces},
        {"/usr/bin/fteqw-sdl", EngineFamily::FteQw},
        {"/home/p/ezquake-linux-x86_64", EngineFamily::EzQuake},
        {"/games/quake/glvarn.exe", EngineFamily::Classic},
        {"/quakespasm/engine", EngineFamily::Classic},  // the folder's name does not count
        {"", EngineFamily::Classic},
    };
    for (const auto& [program, family] : cases)
        EXPECT_EQ(familyOfProgram(program), family) << program;
}

TEST(CommandText, QuotingGivesTheWordsBackThroughTheSplit)
{
    const std::vector<std::vector<std::string>> lists = {
        {"/usr/games/quakespasm", "-window"},
        {"/x/my game/engine", "+exec", "Pellix.cfg"},
        {"a\"b", "", "tab\there", "back\\slash", "end\\", "q\\\"x", "\\\\\""},
    };
    for (const auto& words : lists)
        EXPECT_EQ(splitCommandLine(joinCommandLine(words)), words) << joinCommandLine(words);
    EXPECT_EQ(joinCommandLine({"/x/my game/engine", "-window"}), "\"/x/my game/engine\" -window");
    EXPECT_EQ(quoteCommandWord("plain"), "plain");
}

}  // namespace
}  // namespace platform
