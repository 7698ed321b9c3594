// pellix.exe as the desktop's opener of .plx documents: the entry, the MIME package and
// mimeapps.list under the test's own XDG folders.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "browser/ui/document_association.h"
#include "platform/fs.h"
#include "tests/launcher/launching/desktop_exec.h"
#include "tests/platform/temp_folder.h"

namespace pellix::ui {
namespace {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME at subfolders of a temporary folder, so each
// registration writes only there; the subfolders are not created here.
class DocumentAssociationTest : public testing::Test {
protected:
    void SetUp() override
    {
        data = folder / "data";
        config = folder / "config";
        // The overwrite flag 1 replaces any value the test runner inherited, so registration
        // cannot reach the real user folders.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    // A missing or unreadable file reads as an empty string, so the later find checks fail instead
    // of throwing.
    std::string read(const std::string& path) const { return platform::readFile(path).value_or(""); }
    std::string execLine() const
    {
        const std::string entry = read(data + "/applications/pellix.desktop");
        // Searching for "\nExec=" matches only a key that starts a line. The 6 skips the newline
        // and "Exec=". If no newline follows, the length wraps to a huge unsigned value and substr
        // takes the rest of the file.
        const auto at = entry.find("\nExec=");
        return at == std::string::npos ? "" : entry.substr(at + 6, entry.find('\n', at + 6) - at - 6);
    }

    platform::testing::TempFolder folder;
    std::string data, config;
};

// Paths that need quoting and escaping in an Exec line reach the program unchanged.
TEST_F(DocumentAssociationTest, EntryStartsTheProgramWithTheFileAsItsOneArgument)
{
    // The second path holds $, backticks, double quotes, % and a backslash, which Exec quoting
    // treats specially. Each pass registers again over the same entry.
    for (const std::string program : {"/games/quake/pellix.exe", "/games/my $HOME `x` \"100%\" \\ quake/pellix.exe"}) {
        ASSERT_TRUE(RegisterDocumentAssociation(program));
        const std::string entry = read(data + "/applications/pellix.desktop");
        EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\nName=Pellix\n")) << entry;
        EXPECT_NE(entry.find("\nMimeType=application/x-pellix-server-list;\n"), std::string::npos) << entry;
        // ExecArguments splits the Exec line back into arguments. Getting exactly {program, "%f"}
        // shows the path survived as one argument and the field code stayed literal.
        EXPECT_EQ(ost::testing::ExecArguments(execLine()), (std::vector<std::string>{program, "%f"})) << execLine();
    }
}

TEST_F(DocumentAssociationTest, PackageNamesThePlxDocuments)
{
    ASSERT_TRUE(RegisterDocumentAssociation("/games/quake/pellix.exe"));
    const std::string package = read(data + "/mime/packages/pellix.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-pellix-server-list\">"), std::string::npos) << package;
    EXPECT_NE(package.find("<glob pattern=\"*.plx\"/>"), std::string::npos) << package;
}

TEST_F(DocumentAssociationTest, ProgramBecomesTheDefaultWithoutLosingOtherEntries)
{
    // The config folder is made here because SetUp does not create it, and an existing
    // mimeapps.list must be in place before registration.
    ASSERT_EQ(platform::makeDir(config), platform::kSuccess);
    ASSERT_EQ(platform::writeFile(config + "/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop;\n"
                                                             "application/x-pellix-server-list=other.desktop;\n"),
              platform::kSuccess);
    ASSERT_TRUE(RegisterDocumentAssociation("/games/quake/pellix.exe"));
    const std::string apps = read(config + "/mimeapps.list");
    EXPECT_NE(apps.find("text/plain=editor.desktop;\n"), std::string::npos) << apps;
    // pellix.desktop is put first on the existing line, ahead of other.desktop, and the text/plain
    // line above it is kept.
    EXPECT_NE(apps.find("[Default Applications]\ntext/plain=editor.desktop;\n"
                        "application/x-pellix-server-list=pellix.desktop;other.desktop;\n"),
              std::string::npos)
        << apps;
    EXPECT_NE(apps.find("[Added Associations]\napplication/x-pellix-server-list=pellix.desktop;\n"), std::string::npos)
        << apps;
}

TEST_F(DocumentAssociationTest, PathThatBreaksALineIsNotWritten)
{
    // A newline in the path would start a second Exec line, so registration fails and writes no
    // entry at all.
    EXPECT_FALSE(RegisterDocumentAssociation("/games/quake\nExec=/bin/evil/pellix.exe"));
    EXPECT_FALSE(platform::exists(data + "/applications/pellix.desktop"));
}

// The desktop's own tool takes the package (started without waiting; its result is
// awaited here, for at most ten seconds).
TEST_F(DocumentAssociationTest, DesktopsMimeDatabaseTakesThePackage)
{
    if (!platform::exists("/usr/bin/update-mime-database"))
        GTEST_SKIP() << "update-mime-database is not installed";
    ASSERT_TRUE(RegisterDocumentAssociation("/games/quake/pellix.exe"));
    std::string globs;
    // 200 polls of 50 ms give the ten-second limit, and the loop stops as soon as *.plx appears.
    for (int i = 0; i < 200 && globs.find("*.plx") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        globs = read(data + "/mime/globs2");
    }
    // globs2 lines read weight:type:pattern, so matching from the colon before the type accepts
    // any weight.
    EXPECT_NE(globs.find(":application/x-pellix-server-list:*.plx"), std::string::npos) << globs;
}

}  // namespace
}  // namespace pellix::ui
