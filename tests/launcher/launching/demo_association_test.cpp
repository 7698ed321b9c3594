// The launcher as the desktop's opener of .dem and .dz files: the desktop entry, the
// MIME package and mimeapps.list under the test's own XDG folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/core/folders.h"
#include "launcher/launching/demo_association.h"
#include "tests/launcher/launching/desktop_exec.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

// The game folder name holds $, backticks, double quotes, %, a backslash and spaces, all of which
// the Exec line has to quote or escape.
class DemoAssociation : public testing::GameFolderTest {
protected:
    // A game folder name that needs quoting and escaping in an Exec line.
    std::string GameFolderName() const override { return "Quake $HOME `x` \"100%\" \\ Game"; }
    void SetUp() override
    {
        GameFolderTest::SetUp();
        StartRunLog();
        // The desktop entry's Exec line names this file as the program to start.
        Write(game + "/ostrand.exe", "the launcher");
    }
    // The entry and the list are read from the fixture's data and config folders under root.
    std::string Entry() const { return Read(root + "/data/applications/varnel-launcher.desktop"); }
    std::string MimeApps() const { return Read(root + "/config/mimeapps.list"); }
};

TEST_F(DemoAssociation, EntryStartsTheLauncherWithDemoAndTheFileAsOneArgument)
{
    RegisterDemoAssociation(dialogs);
    const std::string entry = Entry();
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\nName=Varnel Launcher\n")) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-quake-demo;application/x-dzip-demo;\n"), std::string::npos);
    // ExecArguments splits the Exec line back into arguments, so the check covers the full round
    // trip: the game path with all its special characters comes back whole, followed by "demo|"
    // and the %f field code.
    EXPECT_EQ(testing::ExecArguments(testing::ExecLineOf(entry)),
              (std::vector<std::string>{game + "/ostrand.exe", "demo|", "%f"}))
        << testing::ExecLineOf(entry);
    // The run log uses CRLF line ends.
    EXPECT_NE(LogText().find("\r\nSetting autoplay ...\r\n"), std::string::npos);
}

TEST(DesktopExecArgument, EscapesWhatQuotingAndTheEntryReserve)
{
    EXPECT_EQ(DesktopExecArgument("/q/ostrand.exe"), "\"/q/ostrand.exe\"");
    EXPECT_EQ(DesktopExecArgument("demo|"), "\"demo|\"");
    // a"b becomes "a\\"b": the quote first gets one backslash, and that backslash is then doubled.
    EXPECT_EQ(DesktopExecArgument("a\"b"), "\"a\\\\\"b\"");
    EXPECT_EQ(DesktopExecArgument("$x`y`"), "\"\\\\$x\\\\`y\\\\`\"");
    EXPECT_EQ(DesktopExecArgument("c:\\"), "\"c:\\\\\\\\\"");
    // "100%f" keeps only text once % is doubled, and is not turned into a file name.
    EXPECT_EQ(DesktopExecArgument("100%f"), "\"100%%f\"");
}

TEST_F(DemoAssociation, MimePackageNamesBothFileTypes)
{
    RegisterDemoAssociation(dialogs);
    const std::string package = Read(root + "/data/mime/packages/varnel-launcher.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-quake-demo\">"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.dem\"/>"), std::string::npos);
    EXPECT_NE(package.find("<mime-type type=\"application/x-dzip-demo\">"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.dz\"/>"), std::string::npos);
}

// The test is skipped when the tool is not installed. Otherwise, registering is expected to
// rebuild globs2 under the test's own data folder.
TEST_F(DemoAssociation, DesktopsMimeDatabaseTakesThePackage)
{
    if (!platform::exists("/usr/bin/update-mime-database"))
        GTEST_SKIP() << "update-mime-database is not installed";
    RegisterDemoAssociation(dialogs);
    const std::string globs = Read(root + "/data/mime/globs2");
    EXPECT_NE(globs.find(":application/x-quake-demo:*.dem"), std::string::npos) << globs;
    EXPECT_NE(globs.find(":application/x-dzip-demo:*.dz"), std::string::npos) << globs;
}

TEST_F(DemoAssociation, LauncherBecomesTheDefaultWithoutLosingOtherEntries)
{
    // The existing key has spaces around "=" and names the launcher second after another program.
    Write(root + "/config/mimeapps.list", "# my associations\n"
                                          "[Default Applications]\n"
                                          "text/plain=gedit.desktop;\n"
                                          "application/x-quake-demo = quakespasm.desktop;varnel-launcher.desktop;\n"
                                          "\n"
                                          "[Removed Associations]\n"
                                          "image/png=gimp.desktop;\n");
    RegisterDemoAssociation(dialogs);
    // The launcher moves to the front and the other program stays. Spaces around "=" are dropped
    // and the missing key is added to the same group. Other groups are untouched, and an Added
    // Associations group is appended after an empty line.
    EXPECT_EQ(MimeApps(), "# my associations\n"
                          "[Default Applications]\n"
                          "text/plain=gedit.desktop;\n"
                          "application/x-quake-demo=varnel-launcher.desktop;quakespasm.desktop;\n"
                          "application/x-dzip-demo=varnel-launcher.desktop;\n"
                          "\n"
                          "[Removed Associations]\n"
                          "image/png=gimp.desktop;\n"
                          "\n"
                          "[Added Associations]\n"
                          "application/x-quake-demo=varnel-launcher.desktop;\n"
                          "application/x-dzip-demo=varnel-launcher.desktop;\n");
    // A second start finds everything in place and changes nothing.
    const std::string once = MimeApps();
    RegisterDemoAssociation(dialogs);
    // Registering again leaves the file byte for byte the same.
    EXPECT_EQ(MimeApps(), once);
}

TEST_F(DemoAssociation, NewMimeAppsListHasBothGroups)
{
    RegisterDemoAssociation(dialogs);
    EXPECT_EQ(MimeApps(), "[Default Applications]\n"
                          "application/x-quake-demo=varnel-launcher.desktop;\n"
                          "application/x-dzip-demo=varnel-launcher.desktop;\n"
                          "\n"
                          "[Added Associations]\n"
                          "application/x-quake-demo=varnel-launcher.desktop;\n"
                          "application/x-dzip-demo=varnel-launcher.desktop;\n");
}

TEST_F(DemoAssociation, ReadOnlyMimeAppsListIsLeftAsTheUserMadeIt)
{
    Write(root + "/config/mimeapps.list", "[Default Applications]\ntext/plain=gedit.desktop;\n");
    // The read-only list is left unchanged, but the desktop entry is still written.
    ASSERT_EQ(platform::setReadOnly(root + "/config/mimeapps.list", true), platform::kSuccess);
    RegisterDemoAssociation(dialogs);
    EXPECT_EQ(MimeApps(), "[Default Applications]\ntext/plain=gedit.desktop;\n");
    EXPECT_TRUE(Exists(root + "/data/applications/varnel-launcher.desktop"));
}

TEST_F(DemoAssociation, LinkedMimeAppsListStaysALink)
{
    Write(root + "/dotfiles.list", "[Default Applications]\n");
    // mimeapps.list is made a symbolic link to a file elsewhere.
    ASSERT_EQ(symlink((root + "/dotfiles.list").c_str(), (root + "/config/mimeapps.list").c_str()), 0);
    RegisterDemoAssociation(dialogs);
    struct stat st {};
    ASSERT_EQ(lstat((root + "/config/mimeapps.list").c_str(), &st), 0);
    // The link is kept, and the new lines are written into the file it points to.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(Read(root + "/dotfiles.list").find("application/x-dzip-demo=varnel-launcher.desktop;"),
              std::string::npos);
}

TEST_F(DemoAssociation, FoldersThatCannotBeWrittenAreIgnored)
{
    Write(root + "/blocked", "a file where the folders should be");
    // Both XDG homes point at a regular file, so no folder can be made under them. Registering
    // changes nothing and shows no dialog.
    setenv("XDG_DATA_HOME", (root + "/blocked").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/blocked").c_str(), 1);
    RegisterDemoAssociation(dialogs);
    EXPECT_EQ(Read(root + "/blocked"), "a file where the folders should be");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// mimeapps.list names the desktop entry only when the entry is in place: the folders on
// the way to it are made (a home without ~/.local), and where the entry cannot be
// written neither is the list.
struct FoldersCase {
    const char* name;
    bool defaults;            // XDG variables unset: the folders under $HOME
    const char* dataHome;     // XDG_DATA_HOME relative to root; nullptr: the fixture's "data"
    const char* blockedFile;  // made as a file where a folder should be, relative to root
    // Whether both the desktop entry and mimeapps.list are expected to exist afterwards.
    bool written;
};

class AssociationFolders : public DemoAssociation, public ::testing::WithParamInterface<FoldersCase> {
protected:
    // HOME is put back only when the test saved it, which it does only when HOME was set.
    void TearDown() override
    {
        if (hadHome)
            setenv("HOME", home.c_str(), 1);
        DemoAssociation::TearDown();
    }
    std::string home;
    bool hadHome = false;
};

TEST_P(AssociationFolders, ListNamesTheEntryOnlyWhenTheEntryIsThere)
{
    const auto& c = GetParam();
    // HOME is saved before any case changes it, so TearDown can put it back.
    if (const char* h = std::getenv("HOME")) {
        home = h;
        hadHome = true;
    }
    std::string data = root + "/data", config = root + "/config";
    // With the XDG variables unset, the expected folders are ~/.local/share and ~/.config under a
    // fresh home that has neither.
    if (c.defaults) {
        platform::makeDir(root + "/home");  // nothing under it: no .local, no .config
        setenv("HOME", (root + "/home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        data = root + "/home/.local/share";
        config = root + "/home/.config";
    }
    if (c.dataHome) {
        data = root + "/" + c.dataHome;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    // The parent folders are made, then a file is placed where a folder is needed, so that folder
    // cannot be created.
    if (c.blockedFile) {
        const std::filesystem::path blocked = root + "/" + c.blockedFile;
        std::filesystem::create_directories(blocked.parent_path());
        Write(blocked.string(), "a file where a folder should be");
    }
    RegisterDemoAssociation(dialogs);
    const std::string entry = data + "/applications/varnel-launcher.desktop";
    // The entry and the list are either both present or both absent.
    EXPECT_EQ(Exists(entry), c.written);
    EXPECT_EQ(Exists(config + "/mimeapps.list"), c.written);
    if (c.written)
        EXPECT_NE(Read(config + "/mimeapps.list").find("application/x-quake-demo=varnel-launcher.desktop;"),
                  std::string::npos);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// DataHomeIsAFile blocks XDG_DATA_HOME itself, and ApplicationsIsAFile blocks the applications
// folder under the fixture's data. Neither writes anything.
INSTANTIATE_TEST_SUITE_P(Table, AssociationFolders,
                         ::testing::Values(FoldersCase{"HomeWithoutLocalShare", true, nullptr, nullptr, true},
                                           FoldersCase{"DataFoldersMissing", false, "new/data/home", nullptr, true},
                                           FoldersCase{"DataHomeIsAFile", false, "xdg-data", "xdg-data", false},
                                           FoldersCase{"ApplicationsIsAFile", false, nullptr, "data/applications",
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ost
