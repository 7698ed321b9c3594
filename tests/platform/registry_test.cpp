#include "platform/registry.h"

#include "platform/fs.h"
#include "tests/platform/temp_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

using platform::testing::TempFolder;
using Strings = std::vector<std::string>;

const char* const kQuake = "Software\\Ambrel\\Pellix\\Quake";

std::string allBytes()
{
    std::string s;
    for (int i = 255; i >= 0; --i)
        s += static_cast<char>(i);
    return s;
}

// A tree holding every type with awkward bytes in names and data.
RegistryTree oddTree()
{
    RegistryTree t;
    t.setString(kQuake, "Directory", "/home/me/my quake");
    t.setString(kQuake, "", "the default value");
    t.setString(kQuake, "Every Byte", allBytes());
    t.setString(kQuake, "name \"quoted\" = x:y %41 [z]\n\r\t\\", "data \"quoted\",\"%41\" [z]\n\\");
    t.setString(kQuake, "Empty", "");
    t.setNumber(kQuake, "Zero", 0);
    t.setNumber(kQuake, "Max", 4294967295u);
    t.setMultiString(kQuake, "List", {"a", "", "b\",\"c", allBytes(), "%%"});
    t.setMultiString(kQuake, "Empty List", {});
    t.setMultiString(kQuake, "One Empty", {""});
    t.setString("Software\\Ambrel\\Pellix\\Odd [key] %20 \"q\" \xc3\xa9\n", "v", "w");
    t.createKey("Software\\Ambrel\\Pellix\\Empty Key");
    t.setNumber("", "Root Value", 7);
    return t;
}

TEST(RegistryTree, EveryTypeRoundTripsThroughText)
{
    const RegistryTree tree = oddTree();
    const std::string text = tree.serialize();
    std::size_t skipped = 99;
    const RegistryTree back = RegistryTree::parse(text, &skipped);
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(back.serialize(), text);
    EXPECT_EQ(back.getString(kQuake, "Every Byte"), allBytes());
    EXPECT_EQ(back.getString(kQuake, "name \"quoted\" = x:y %41 [z]\n\r\t\\"), "data \"quoted\",\"%41\" [z]\n\\");
    EXPECT_EQ(back.getMultiString(kQuake, "List"), (Strings{"a", "", "b\",\"c", allBytes(), "%%"}));
    EXPECT_EQ(back.getMultiString(kQuake, "Empty List"), Strings{});
    EXPECT_EQ(back.getMultiString(kQuake, "One Empty"), Strings{""});
    EXPECT_EQ(back.getNumber(kQuake, "Max"), 4294967295u);
    EXPECT_EQ(back.getNumber("", "Root Value"), 7u);
    EXPECT_EQ(back.getString(kQuake, ""), "the default value");
    EXPECT_EQ(back.getString("software\\ambrel\\pellix\\odd [KEY] %20 \"q\" \xc3\xa9\n", "V"), "w");
    EXPECT_TRUE(back.keyExists("Software\\Ambrel\\Pellix\\Empty Key"));
    // Lines stay lines: nothing but the line breaks between items.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST(RegistryTree, NamesIgnoreCaseButKeepTheirFirstSpelling)
{
    RegistryTree t;
    t.setNumber("Software\\Ambrel\\Pellix\\Settings", "Refresh Seconds", 15);
    t.setString("SOFTWARE\\ambrel\\PELLIX\\settings", "Other", "x");
    t.setString("software\\AMBREL\\pellix\\SETTINGS", "REFRESH SECONDS", "now a text");

    EXPECT_EQ(t.subkeys(""), Strings{"Software"});
    EXPECT_EQ(t.subkeys("software\\ambrel\\pellix"), Strings{"Settings"});
    EXPECT_EQ(t.valueNames("Software\\Ambrel\\Pellix\\Settings"), (Strings{"Refresh Seconds", "Other"}));
    EXPECT_EQ(t.getString("\\Software\\\\Ambrel\\Pellix\\Settings\\", "refresh seconds"), "now a text");
    EXPECT_EQ(t.getNumber("Software\\Ambrel\\Pellix\\Settings", "Refresh Seconds"), std::nullopt);  // wrong type
    EXPECT_EQ(t.getString("Software\\Ambrel\\Pellix\\Settings", "Missing"), std::nullopt);
    EXPECT_EQ(t.getString("Software\\Nothing", "Other"), std::nullopt);
    EXPECT_FALSE(t.keyExists("Software\\Ambrel\\Pellix\\Settings\\Sub"));
}

TEST(RegistryTree, EnumeratesInCreationOrder)
{
    RegistryTree t;
    for (const char* name : {"Quake", "QuakeWorld", "Hexen II", "Quake II", "A"})
        t.createKey(std::string("Software\\Ambrel\\Pellix\\") + name);
    for (const char* name : {"L2", "L0", "x", "L1"})
        t.setString(kQuake, name, name);
    EXPECT_EQ(t.subkeys("Software\\Ambrel\\Pellix"), (Strings{"Quake", "QuakeWorld", "Hexen II", "Quake II", "A"}));
    EXPECT_EQ(t.valueNames(kQuake), (Strings{"L2", "L0", "x", "L1"}));

    EXPECT_TRUE(t.deleteValue(kQuake, "l0"));
    EXPECT_FALSE(t.deleteValue(kQuake, "l0"));
    t.setString(kQuake, "L0", "again");
    EXPECT_EQ(t.valueNames(kQuake), (Strings{"L2", "x", "L1", "L0"}));
    // Order survives the text form.
    const RegistryTree back = RegistryTree::parse(t.serialize());
    EXPECT_EQ(back.subkeys("Software\\Ambrel\\Pellix"), t.subkeys("Software\\Ambrel\\Pellix"));
    EXPECT_EQ(back.valueNames(kQuake), t.valueNames(kQuake));
}

TEST(RegistryTree, DeletesKeysWithEverythingBelow)
{
    RegistryTree t;
    t.setString("Software\\Ambrel\\Pellix\\QWMasters1.5\\1.2.3.4:27000", "Alias", "id Master");
    t.setString("Software\\Ambrel\\Pellix\\QWMasters1.5\\5.6.7.8", "Alias", "Other");
    EXPECT_TRUE(t.deleteKey("software\\ambrel\\pellix\\qwmasters1.5\\1.2.3.4:27000"));
    EXPECT_EQ(t.subkeys("Software\\Ambrel\\Pellix\\QWMasters1.5"), Strings{"5.6.7.8"});
    EXPECT_TRUE(t.deleteKey("Software\\Ambrel"));
    EXPECT_FALSE(t.keyExists("Software\\Ambrel\\Pellix\\QWMasters1.5\\5.6.7.8"));
    EXPECT_TRUE(t.keyExists("Software"));
    EXPECT_FALSE(t.deleteKey("Software\\Ambrel"));
    EXPECT_FALSE(t.deleteKey(""));
    EXPECT_FALSE(t.deleteKey("\\\\"));
}

TEST(RegistryTree, RefusesPathsDeeperThanTheLimit)
{
    std::string deep;
    for (std::size_t i = 0; i <= RegistryTree::kMaxDepth; ++i)
        deep += "k\\";
    RegistryTree t;
    EXPECT_FALSE(t.setString(deep, "v", "x"));
    EXPECT_FALSE(t.createKey(deep));
    EXPECT_TRUE(t.subkeys("").empty());
    deep.resize(deep.size() - 2);
    EXPECT_TRUE(t.setString(deep, "v", "x"));
    EXPECT_EQ(RegistryTree::parse(t.serialize()).getString(deep, "v"), "x");
}

struct DamagedCase {
    const char* name;
    std::string text;
    std::size_t skipped;
};

class DamagedText : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedText, KeepsEveryReadableLine)
{
    const std::string good = "[Keep]\n\"a\"=string:\"1\"\n";
    const std::string tail = "\n[Keep]\n\"z\"=dword:2\n";
    std::size_t skipped = 0;
    const RegistryTree t = RegistryTree::parse(good + GetParam().text + tail, &skipped);
    EXPECT_EQ(t.getString("Keep", "a"), "1");
    EXPECT_EQ(t.getNumber("Keep", "z"), 2u);
    EXPECT_EQ(skipped, GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedText,
    ::testing::Values(DamagedCase{"Truncated", "\"b\"=string:\"cut of", 1},
                      DamagedCase{"BadEscape", "\"b\"=string:\"%G1\"\n\"c\"=string:\"%4\"", 2},
                      DamagedCase{"BigNumber", "\"b\"=dword:4294967296\n\"c\"=dword:-1\n\"d\"=dword:", 3},
                      DamagedCase{"UnknownType", "\"b\"=qword:1\n\"c\"=string\n\"d\"", 3},
                      DamagedCase{"BadMulti", "\"b\"=multi:\"x\"\"y\"\n\"c\"=multi:\"x\",", 2},
                      DamagedCase{"Trailing", "\"b\"=string:\"x\"junk\n\"c\"=dword:12x", 2},
                      DamagedCase{"BadHeaderDropsItsValues", "[Broken\n\"b\"=dword:1\n[a\\%5C\\b]\n\"c\"=dword:1", 4},
                      DamagedCase{"Garbage", std::string("\0\xff\x01 random\x7f", 11), 1},
                      DamagedCase{"CommentsAndBlanks", "; note\n# other\n\r\n\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryTree, ParsingRandomDamageNeverBreaksAndSettles)
{
    const std::string valid = oddTree().serialize();
    std::mt19937 random(20060802);
    for (int round = 0; round < 2000; ++round) {
        std::string text = valid;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = static_cast<char>(random());
                break;
            case 1:
                text.erase(at, random() % 16);
                break;
            default:
                text.insert(at, 1 + random() % 4, "\"[]%\\\n:,="[random() % 9]);
                break;
            }
        }
        const RegistryTree once = RegistryTree::parse(text);
        const std::string again = once.serialize();
        std::size_t skipped = 1;
        ASSERT_EQ(RegistryTree::parse(again, &skipped).serialize(), again) << round;
        ASSERT_EQ(skipped, 0u);
    }
}

class RegistryStoreTest : public ::testing::Test {
protected:
    std::string storePath() const { return home / "config/ambrel/registry"; }
    TempFolder home;  // before store, which is built from it
    Registry store{storePath()};
};

TEST_F(RegistryStoreTest, SeedingByTheLauncherKeepsTheBrowsersValues)
{
    ASSERT_EQ(store.setString("Software\\Ambrel\\Pellix\\Quake\\Command Lines", "L1", "q95.bat"), kSuccess);
    ASSERT_EQ(store.setString("Software\\Ambrel\\Pellix\\Quake\\Command Lines", "L0", "user text"), kSuccess);
    const int result = store.update([](RegistryTree& t) {
        for (const char* key : {"Software\\Ambrel\\Pellix", "Software\\Ambrel\\Pellix\\Quake",
                                "Software\\Ambrel\\Pellix\\Quake\\Command Lines", "Software\\Ambrel\\Pellix\\Quake II",
                                "Software\\Ambrel\\Pellix\\QuakeWorld", "Software\\Ambrel\\Pellix\\Hexen II"})
            t.createKey(key);
        t.setString("Software\\Ambrel\\Pellix\\Quake", "Directory", "/games/quake");
        t.setString("Software\\Ambrel\\Pellix\\Quake\\Command Lines", "L0", "ostrand.exe pellix|");
    });
    ASSERT_EQ(result, kSuccess);

    const Registry reopened(storePath());
    EXPECT_EQ(reopened.getString("SOFTWARE\\Ambrel\\Pellix\\Quake\\Command Lines", "L0"), "ostrand.exe pellix|");
    EXPECT_EQ(reopened.getString("SOFTWARE\\Ambrel\\Pellix\\Quake\\Command Lines", "L1"), "q95.bat");
    EXPECT_EQ(reopened.valueNames("Software\\Ambrel\\Pellix\\Quake\\Command Lines"), (Strings{"L1", "L0"}));
    EXPECT_EQ(reopened.subkeys("Software\\Ambrel\\Pellix"), (Strings{"Quake", "Quake II", "QuakeWorld", "Hexen II"}));
    EXPECT_EQ(reopened.getString(kQuake, "Directory"), "/games/quake");

    EXPECT_EQ(store.setNumber(kQuake, "N", 5), kSuccess);
    EXPECT_EQ(store.setMultiString(kQuake, "M", {"x", "y"}), kSuccess);
    EXPECT_EQ(store.getNumber(kQuake, "n"), 5u);
    EXPECT_EQ(store.getMultiString(kQuake, "m"), (Strings{"x", "y"}));
    EXPECT_EQ(store.deleteValue(kQuake, "n"), kSuccess);
    EXPECT_EQ(store.getNumber(kQuake, "N"), std::nullopt);
    EXPECT_EQ(store.deleteKey("Software\\Ambrel\\Pellix\\Quake"), kSuccess);
    EXPECT_FALSE(store.keyExists("Software\\Ambrel\\Pellix\\Quake\\Command Lines"));
    EXPECT_TRUE(store.keyExists("Software\\Ambrel\\Pellix\\Hexen II"));
    EXPECT_EQ(store.createKey("Software\\New"), kSuccess);
    EXPECT_TRUE(store.keyExists("software\\new"));
}

TEST_F(RegistryStoreTest, StoreIsPrivateToTheUser)
{
    ::umask(0);
    const int result = store.setString(kQuake, "Directory", "/games/quake");
    ::umask(022);
    ASSERT_EQ(result, kSuccess);
    struct stat st;
    ASSERT_EQ(stat(storePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((storePath() + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((home / "config/ambrel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Only the store and its lock: no temporary files are left.
    EXPECT_EQ(listFolder(home / "config/ambrel", "*").size(), 2u);
}

TEST_F(RegistryStoreTest, MissingStoreReadsEmptyAndUnreadableStoreIsNeverReplaced)
{
    EXPECT_TRUE(store.snapshot().subkeys("").empty());
    EXPECT_EQ(store.getString(kQuake, "Directory"), std::nullopt);
    ASSERT_EQ(makeDir(home / "config"), kSuccess);
    ASSERT_EQ(makeDir(home / "config/ambrel"), kSuccess);
    ASSERT_EQ(makeDir(storePath()), kSuccess);  // something that cannot be read as a store
    EXPECT_EQ(store.setString(kQuake, "Directory", "x"), EISDIR);
    EXPECT_TRUE(isDirectory(storePath()));
    EXPECT_TRUE(store.snapshot().subkeys("").empty());
    EXPECT_EQ(Registry("").update([](RegistryTree&) {}), EINVAL);
}

TEST_F(RegistryStoreTest, DamagedStoreKeepsItsReadableValuesAndACopy)
{
    ASSERT_EQ(store.setString(kQuake, "Directory", "/games/quake"), kSuccess);
    const std::string damaged = *readFile(storePath()) + "\"half\"=string:\"no end\n\x01\x02garbage\n";
    ASSERT_EQ(writeFile(storePath(), damaged), kSuccess);
    EXPECT_EQ(store.getString(kQuake, "Directory"), "/games/quake");

    ASSERT_EQ(store.setNumber(kQuake, "After", 1), kSuccess);
    EXPECT_EQ(store.getString(kQuake, "Directory"), "/games/quake");
    EXPECT_EQ(store.getNumber(kQuake, "After"), 1u);
    EXPECT_EQ(readFile(storePath() + ".damaged"), damaged);
    std::size_t skipped = 1;
    RegistryTree::parse(*readFile(storePath()), &skipped);
    EXPECT_EQ(skipped, 0u);
}

TEST_F(RegistryStoreTest, FailedWriteLeavesTheOldStore)
{
    ASSERT_EQ(store.setString(kQuake, "Directory", "/games/quake"), kSuccess);
    const std::string before = *readFile(storePath());
    // A child whose files may not grow past 4 KiB tries to store 64 KiB.
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int result = store.setString(kQuake, "Huge", std::string(65536, 'h'));
        _exit(result == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(storePath()), before);
    EXPECT_EQ(listFolder(home / "config/ambrel", "*").size(), 2u);
}

TEST_F(RegistryStoreTest, ExceptionInAChangeWritesNothing)
{
    ASSERT_EQ(store.setString(kQuake, "Directory", "/games/quake"), kSuccess);
    EXPECT_THROW(store.update([](RegistryTree& t) {
        t.setString(kQuake, "Directory", "changed");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.getString(kQuake, "Directory"), "/games/quake");
    EXPECT_EQ(store.setString(kQuake, "Directory", "again"), kSuccess);  // the lock was released
}

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kValues = 200;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            Registry mine(storePath());
            int failures = 0;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                if (i % 2)
                    failures += mine.setNumber("Software\\Ambrel\\Pellix\\Settings", name, i) != kSuccess;
                else
                    failures += mine.update([&](RegistryTree& t) {
                        t.setString("Software\\Ambrel\\Pellix\\Server Prefs\\" + name, "Game", name);
                        t.setNumber("Software\\Ambrel\\Pellix\\Settings", name, i);
                    }) != kSuccess;
            }
            _exit(failures == 0 ? 0 : 1);
        }
    }
    // Meanwhile every snapshot is a whole store that only grows.
    std::size_t seen = 0;
    for (int i = 0; i < 50; ++i) {
        const std::size_t now = store.valueNames("Software\\Ambrel\\Pellix\\Settings").size();
        EXPECT_GE(now, seen);
        seen = now;
    }
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const RegistryTree t = store.snapshot();
    EXPECT_EQ(t.valueNames("Software\\Ambrel\\Pellix\\Settings").size(), 2u * kValues);
    EXPECT_EQ(t.subkeys("Software\\Ambrel\\Pellix\\Server Prefs").size(), static_cast<std::size_t>(kValues));
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(
                t.getNumber("Software\\Ambrel\\Pellix\\Settings", "W" + std::to_string(w) + "-" + std::to_string(i)),
                static_cast<std::uint32_t>(i));
}

TEST(RegistryStorePath, FollowsTheXdgConfigFolder)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/me", "/cfg/ambrel/registry"},
        {"/cfg/", "/home/me", "/cfg/ambrel/registry"},
        {"relative/cfg", "/home/me", "/home/me/.config/ambrel/registry"},
        {"", "/home/me", "/home/me/.config/ambrel/registry"},
        {nullptr, "/home/you", "/home/you/.config/ambrel/registry"},
    };
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(Registry::defaultStorePath(), c.expected);
        EXPECT_EQ(Registry::forCurrentUser().storePath(), c.expected);
    }
    oldXdg ? setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace platform
