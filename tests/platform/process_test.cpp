#include "platform/process.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/platform/temp_folder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

using platform::testing::TempFolder;
using Args = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Args expected;
};

class SplitClassic : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitClassic, FollowsTheArgumentRules)
{
    EXPECT_EQ(splitCommandLine(GetParam().line), GetParam().expected) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitClassic,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"a b\tc", {"a", "b", "c"}},
        SplitCase{"  a   b  ", {"a", "b"}}, SplitCase{"\"abc\" d e", {"abc", "d", "e"}},
        SplitCase{"\"a b\" c", {"a b", "c"}}, SplitCase{R"(x a\\b d"e f"g h)", {"x", R"(a\\b)", "de fg", "h"}},
        SplitCase{R"(x a\\\"b c d)", {"x", R"(a\"b)", "c", "d"}},
        SplitCase{R"(x a\\\\"b c" d e)", {"x", R"(a\\b c)", "d", "e"}}, SplitCase{R"(x a"b"" c d)", {"x", "ab c d"}},
        SplitCase{R"(x "" y)", {"x", "", "y"}}, SplitCase{R"(x "unterminated  quote)", {"x", "unterminated  quote"}},
        SplitCase{R"(x C:\dir\ "a\")", {"x", R"(C:\dir\)", "a\""}},
        SplitCase{"x $(touch y);|*&", {"x", "$(touch", "y);|*&"}},
        SplitCase{"/no/such/my quake/ostrand.exe pellix|", {"/no/such/my", "quake/ostrand.exe", "pellix|"}}));

class ProcessTest : public ::testing::Test {
protected:
    // Writes an executable /bin/sh script (the tests' own child programs).
    std::string script(const std::string& relative, const std::string& body)
    {
        const std::string path = dir / relative;
        EXPECT_EQ(writeFile(path, "#!/bin/sh\n" + body + "\n"), kSuccess);
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    }
    // Polls until the process ends; bounded by a time-out.
    static bool waitForEnd(int pid, int timeoutMs = 10000)
    {
        const std::int64_t until = monotonicMs() + timeoutMs;
        while (isProcessRunning(pid)) {
            if (monotonicMs() > until)
                return false;
            usleep(2000);
        }
        return true;
    }

    TempFolder dir;
};

TEST_F(ProcessTest, SplittingNeverAsksTheFileSystem)
{
    // A planted program /x/my beside the game folder "/x/my game": the text is split by
    // its quotes only, so the unquoted path gives the words it has, and the quoted one
    // stays whole. Nothing chooses a program by what exists.
    ASSERT_EQ(makeDir(dir / "my game"), kSuccess);
    ASSERT_EQ(writeFile(dir / "my game/engine", "x"), kSuccess);
    script("my", "exit 0");
    const std::string game = dir / "my game/engine";
    EXPECT_EQ(splitCommandLine(game + " +exec Pellix.cfg"), (Args{dir / "my", "game/engine", "+exec", "Pellix.cfg"}));
    EXPECT_EQ(splitCommandLine("\"" + game + "\" +exec Pellix.cfg"), (Args{game, "+exec", "Pellix.cfg"}));
    EXPECT_EQ(splitCommandLine(game), (Args{dir / "my", "game/engine"}));
}

TEST_F(ProcessTest, StartsWithArgumentsAndWorkingFolderAndNoShell)
{
    ASSERT_EQ(makeDir(dir / "Game Folder"), kSuccess);
    script("Game Folder/Engine.exe",
           "out=\"$1\"; shift; pwd > \"$out\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done");
    const std::string out = dir / "args.txt";
    ProcessOptions options;
    options.workingFolder = dir / "GAME FOLDER";
    const StartResult r = startProcess(
        {dir / "game folder/engine.exe", out, "+exec", "pellix.cfg", "two words", "$(touch", "pwned)", ";|*", "`id`"},
        options);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(waitForEnd(r.pid));
    EXPECT_EQ(exitCodeOf(r.pid), 0);
    EXPECT_EQ(readFile(out),
              dir / "Game Folder\n[+exec]\n[pellix.cfg]\n[two words]\n[$(touch]\n[pwned)]\n[;|*]\n[`id`]\n");
    EXPECT_FALSE(exists(dir / "Game Folder/pwned"));
}

TEST_F(ProcessTest, ReportsExitCodesOnceEndedAndKeepsThem)
{
    const StartResult r = startProcess({script("exit7", "exit 7")});
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(waitForEnd(r.pid));
    EXPECT_EQ(exitCodeOf(r.pid), 7);
    EXPECT_EQ(exitCodeOf(r.pid), 7);
    EXPECT_FALSE(isProcessRunning(r.pid));

    const StartResult killed = startProcess({script("sleeper", "exec sleep 30")});
    ASSERT_TRUE(killed.ok());
    EXPECT_TRUE(isProcessRunning(killed.pid));
    EXPECT_EQ(exitCodeOf(killed.pid), std::nullopt);
    ASSERT_EQ(kill(killed.pid, SIGKILL), 0);
    ASSERT_TRUE(waitForEnd(killed.pid));
    EXPECT_EQ(exitCodeOf(killed.pid), 128 + SIGKILL);
}

TEST_F(ProcessTest, FailuresToStartComeBackAsErrorNumbers)
{
    struct Case {
        Args argv;
        std::string folder;
        int error;
    };
    const std::string plain = dir / "plain.txt";
    ASSERT_EQ(writeFile(plain, "not a program"), kSuccess);
    const std::string good = script("ok.sh", "exit 0");
    const std::vector<Case> cases = {
        {{dir / "missing.exe"}, "", ENOENT},
        {{"no-such-program-anywhere"}, "", ENOENT},
        {{plain}, "", EACCES},
        {{dir.path()}, "", EACCES},
        {{good}, dir / "no-such-folder", ENOENT},
        {{}, "", ENOENT},
        {{good, std::string("a\0b", 3)}, "", EINVAL},
    };
    for (const Case& c : cases) {
        ProcessOptions options;
        options.workingFolder = c.folder;
        const StartResult r = startProcess(c.argv, options);
        EXPECT_FALSE(r.ok()) << (c.argv.empty() ? "" : c.argv[0]);
        EXPECT_EQ(r.pid, 0);
        EXPECT_EQ(r.error, c.error) << (c.argv.empty() ? "" : c.argv[0]);
    }
    EXPECT_EQ(startProcess(splitCommandLine("   ")).error, ENOENT);
}

TEST_F(ProcessTest, ProgramsWithoutAFolderAreFoundAlongPathOnly)
{
    const StartResult r = startProcess({"true"});
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(waitForEnd(r.pid));
    EXPECT_EQ(exitCodeOf(r.pid), 0);
    // A program in the working folder is not picked up by its bare name.
    script("localtool", "exit 0");
    const std::string before = currentDirectory();
    ASSERT_EQ(changeDirectory(dir.path()), kSuccess);
    EXPECT_EQ(startProcess({"localtool"}).error, ENOENT);
    const StartResult relative = startProcess({"./LOCALTOOL"});
    EXPECT_TRUE(relative.ok());
    ASSERT_EQ(changeDirectory(before), kSuccess);
    ASSERT_TRUE(waitForEnd(relative.pid));
}

TEST_F(ProcessTest, RedirectsOutputAndErrorToAFile)
{
    const std::string talker = script("talker", "echo out-$1; echo err-$1 >&2");
    ProcessOptions options;
    options.stdoutPath = dir / "Run.log";
    StartResult r = startProcess({talker, "one"}, options);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(waitForEnd(r.pid));
    options.appendStdout = true;
    options.stdoutPath = dir / "run.LOG";
    r = startProcess({talker, "two"}, options);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(waitForEnd(r.pid));
    EXPECT_EQ(readFile(dir / "Run.log"), "out-one\nerr-one\nout-two\nerr-two\n");
    options.appendStdout = false;
    r = startProcess({talker, "three"}, options);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(waitForEnd(r.pid));
    EXPECT_EQ(readFile(dir / "Run.log"), "out-three\nerr-three\n");
}

TEST_F(ProcessTest, ChildGetsItsOwnSessionAndNoInheritedDescriptors)
{
    const int leaky = open((dir / "leak").c_str(), O_CREAT | O_RDWR, 0600);  // no O_CLOEXEC
    ASSERT_GE(leaky, 3);
    const std::string probe = script("probe", "cut -d' ' -f6 /proc/$$/stat > \"$1\"; [ -e /proc/$$/fd/" +
                                                  std::to_string(leaky) + " ] && echo leaked >> \"$1\"; exit 0");
    const StartResult r = startProcess({probe, dir / "probe.txt"});
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(waitForEnd(r.pid));
    close(leaky);
    const auto text = readFile(dir / "probe.txt");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(std::stoi(*text), r.pid);  // session leader: setsid ran
    EXPECT_EQ(text->find("leaked"), std::string::npos);
}

TEST_F(ProcessTest, DetachedChildOutlivesItsStarter)
{
    const std::string sleeper = script("sleeper", "exec sleep 30");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        const StartResult r = startProcess({sleeper});
        (void)!write(pipeFds[1], &r.pid, sizeof r.pid);
        _exit(r.ok() ? 0 : 1);
    }
    close(pipeFds[1]);
    int grandchild = 0;
    ASSERT_EQ(read(pipeFds[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(isProcessRunning(grandchild));  // not our child: seen through kill(0)
    EXPECT_EQ(exitCodeOf(grandchild), std::nullopt);
    ASSERT_EQ(kill(grandchild, SIGKILL), 0);
    EXPECT_TRUE(waitForEnd(grandchild));  // gone, or a zombie nobody reaped
}

TEST(ProcessRunning, KnowsThisProcessAndUnusedNumbers)
{
    EXPECT_TRUE(isProcessRunning(getpid()));
    EXPECT_FALSE(isProcessRunning(0));
    EXPECT_FALSE(isProcessRunning(-1));
    EXPECT_FALSE(isProcessRunning(0x3ffffff0));
    EXPECT_EQ(exitCodeOf(getpid()), std::nullopt);
}

}  // namespace
}  // namespace platform
