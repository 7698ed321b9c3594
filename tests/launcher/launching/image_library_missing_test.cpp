// The launcher without its image library: the loader is pointed at a library file that
// does not exist before anything is drawn, so this whole program runs without one.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include "launcher/core/folders.h"
#include "launcher/launching/image_library.h"
#include "launcher/launching/images.h"
#include "launcher/launching/screenshots.h"
#include "platform/fs.h"
#include "tests/launcher/launching/launching_fixture.h"
#include "tests/launcher/launching/screenshot_files.h"

namespace ost {
namespace {

// Both the log line and the box quote this name, and the loader's error text names it too.
constexpr const char* kAbsentLibrary = "libostrand-absent-images.so.0";

// A global environment runs its SetUp before any test in the program. The name therefore changes
// before any image work can trigger the loader, which refuses a new name once it has tried one.
class WithoutImageLibrary : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(UseImageLibraryFileName(kAbsentLibrary)); }
};
// Registering at static initialisation gives gtest ownership of the environment; the pointer is
// kept only so that the registration runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WithoutImageLibrary);

class MissingImageLibrary : public testing::GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        // The tests read lines from startup.log, so the log is started after the base SetUp has
        // reset the log and built the launcher folder.
        StartRunLog();
    }
};

// The only test that asks ImageLibraryReady: the box is shown once per program run.
TEST_F(MissingImageLibrary, ConversionKeepsEveryScreenshotLogsWhyAndTellsOnce)
{
    // The bytes are kept so the files can be compared afterwards, proving neither screenshot was
    // changed or removed.
    const std::string tga = testing::TargaFile(16, 12, {200, 10, 10});
    const std::string pcx = testing::PcxFile(10, 8, {10, 200, 10});
    Write(Id1Folder("quake00.tga"), tga);
    Write(Id1Folder("quake01.pcx"), pcx);

    ConvertScreenshots(dialogs);
    ConvertScreenshots(dialogs);  // a second pass in the same run logs again, tells no more

    EXPECT_EQ(Read(Id1Folder("quake00.tga")), tga);
    EXPECT_EQ(Read(Id1Folder("quake01.pcx")), pcx);
    // An empty JPG folder shows that no partial output was left by either pass.
    const auto jpgs = platform::tryListFolder(JpgShotsFolder(""), "*");
    ASSERT_TRUE(jpgs);
    // gtest evaluates the streamed message only on failure, and on failure the list is non-empty,
    // so front() is only called when a file is present.
    EXPECT_TRUE(jpgs->empty()) << jpgs->front().name;
    EXPECT_TRUE(exitCodes.empty());

    const auto lines = LogLinesStartingWith("JPG: ");
    // Two lines per pass: the "Starting" line, followed by the reason for stopping.
    ASSERT_EQ(lines.size(), 4u);
    for (int pass : {0, 2}) {
        EXPECT_EQ(lines[pass], "JPG: Starting ... 2 PCX/TGA screenshots");
        const std::string& why = lines[pass + 1];
        // rfind with position 0 can only match at the start, so this checks that the line begins
        // with the quoted text.
        EXPECT_EQ(why.rfind("JPG: the image library \"libostrand-absent-images.so.0\" cannot be loaded (", 0), 0u)
            << why;
        EXPECT_NE(why.find("libostrand-absent-images.so.0: cannot open shared object file"), std::string::npos) << why;
        // The reason ends with the screenshot count and the game's id1 folder as written in
        // lowercase.
        const std::string tail = "), the 2 TGA/PCX screenshots in " + lowerGame + "/id1/ were left as they are";
        // Guards the substr below, which would throw if the line were shorter than the tail.
        ASSERT_GE(why.size(), tail.size());
        EXPECT_EQ(why.substr(why.size() - tail.size()), tail) << why;
    }
    // The box comes only after the first pass's waitDown; the second pass opens and closes its
    // wait window with no box in between.
    EXPECT_EQ(dialogs.events, (std::vector<std::string>{"waitUp Converting 2 TGA/PCX screenshots to JPG", "waitDown",
                                                        "box Image Library Missing",
                                                        "waitUp Converting 2 TGA/PCX screenshots to JPG", "waitDown"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    EXPECT_EQ(dialogs.boxes[0].text,
              "The image library \"libostrand-absent-images.so.0\" is missing ... the 2 TGA/PCX screenshots in " +
                  lowerGame + "/id1/ were left as they are ... check " + LauncherFolder("startup.log") +
                  " for details.");
}

TEST_F(MissingImageLibrary, AnEmptyId1NeedsNoLibrary)
{
    // With no screenshots, the conversion completes without needing the library, so no box is
    // shown.
    ConvertScreenshots(dialogs);
    EXPECT_EQ(LogLinesStartingWith("JPG: "),
              (std::vector<std::string>{"JPG: Starting ... 0 PCX/TGA screenshots", "JPG: Process Complete"}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MissingImageLibrary, PictureWorkFailsQuietly)
{
    // By this point the loader has already tried the absent name, as the global environment
    // required.
    EXPECT_FALSE(ImageLibraryLoaded());
    EXPECT_NE(ImageLibraryLoadError().find(kAbsentLibrary), std::string::npos) << ImageLibraryLoadError();
    EXPECT_FALSE(UseImageLibraryFileName("libfreeimage.so.3"));  // too late: the loader has tried
    EXPECT_EQ(ImageLibraryFileName(), kAbsentLibrary);

    RgbPicture name{4, 2, 24, std::vector<std::uint8_t>(4 * 2 * 3, 0x80)};
    // This is the same call the name preview makes; without the library it returns an empty
    // result.
    EXPECT_FALSE(ComposeOnCanvas(dialogs, name, 320, 24, 0, 9, 6, 3, 24));
    EXPECT_TRUE(dialogs.events.empty());  // no "Empty dib" or other message
    EXPECT_TRUE(dialogs.boxes.empty());
    // No handle was ever tracked, so nothing is left to release.
    EXPECT_EQ(OpenDibCount(), 0u);

    Write(Id1Folder("quake00.tga"), testing::TargaFile(4, 4, {1, 2, 3}));
    EXPECT_FALSE(SaveScreenshotAsJpeg(dialogs, Id1Folder("quake00.tga"), JpgShotsFolder("quake000000.jpg")));
    EXPECT_FALSE(Exists(JpgShotsFolder("quake000000.jpg")));
    const std::string file = platform::resolvePath(Id1Folder("quake00.tga"));
    // The test expects the library's own entry points to answer "unknown" or null, and
    // Unload(nullptr) to return without effect, rather than crash.
    EXPECT_EQ(FreeImage_GetFileType(file.c_str(), 0), FIF_UNKNOWN);
    EXPECT_EQ(FreeImage_Load(FIF_TARGA, file.c_str(), 0), nullptr);
    EXPECT_EQ(FreeImage_Allocate(8, 8, 24, 0, 0, 0), nullptr);
    FreeImage_Unload(nullptr);
    // Neither failure may end the process through the exit hook.
    EXPECT_TRUE(exitCodes.empty());
}

}  // namespace
}  // namespace ost
