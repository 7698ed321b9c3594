// Signatures worked out ahead: whatever happens to a file meanwhile, the answer is the
// file's signature at the time of asking.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "launcher/core/dependencies.h"
#include "launcher/core/fileops.h"
#include "platform/fs.h"
#include "tests/launcher/core/core_fixture.h"

namespace ost {
namespace {

class DependencySignatures : public testing::CoreFixture {};

struct ChangeCase {
    const char* what;
    std::function<void(const std::string& path, const std::string& root)> change;
};

TEST_F(DependencySignatures, AreTheFilesSignatureAtTheTimeOfAsking)
{
    const auto write = [](const std::string& path, const std::string& bytes) {
        ASSERT_EQ(platform::writeFile(path, bytes), platform::kSuccess);
    };
    const ChangeCase cases[] = {
        {"unchanged", [](const std::string&, const std::string&) {}},
        {"grown", [&](const std::string& path, const std::string&) { write(path, std::string(5000, 'y')); }},
        {"rewritten, same length",
         [&](const std::string& path, const std::string&) { write(path, std::string(4000, 'z')); }},
        {"retimed",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(platform::setModificationTime(path, 38000.0), platform::kSuccess);
         }},
        {"removed", [](const std::string& path,
                       const std::string&) { ASSERT_EQ(platform::removeFile(path), platform::kSuccess); }},
        {"replaced by another file",
         [&](const std::string& path, const std::string& root) {
             write(root + "/other", std::string(4000, 'w'));
             ASSERT_EQ(platform::removeFile(path), platform::kSuccess);
             ASSERT_EQ(platform::renameFile(root + "/other", path), platform::kSuccess);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = root + "/lib.so", missing = root + "/later.so";
        write(path, std::string(4000, 'x'));
        // Every state counts as settled here, so only the comparison of states decides.
        SignaturesAhead ahead({path, missing}, std::chrono::nanoseconds{0});
        ahead.wait();
        const std::string before = FileSignature(path);
        c.change(path, root);
        write(missing, "appeared after the work ahead");
        EXPECT_EQ(ahead.signature(path), FileSignature(path));
        EXPECT_EQ(ahead.signature(missing), FileSignature(missing));
        EXPECT_NE(ahead.signature(missing), "");
        if (std::string(c.what) == "unchanged") {
            EXPECT_EQ(ahead.signature(path), before);
        }
        platform::removeFile(missing);
    }
}

TEST_F(DependencySignatures, PathsNotWorkedOutAheadAreSignedWhenAsked)
{
    const std::string path = root + "/dep.so";
    ASSERT_EQ(platform::writeFile(path, "123456789"), platform::kSuccess);
    SignaturesAhead ahead(std::vector<std::string>{}, std::chrono::nanoseconds{0});
    EXPECT_EQ(ahead.signature(path), FileSignature(path));
    EXPECT_NE(ahead.signature(path).find("-6F91: 9"), std::string::npos) << ahead.signature(path);
    EXPECT_EQ(ahead.signature(root + "/missing"), "");
}

// The store of CRCs kept between runs: what it holds is used only for a file in exactly
// the state it was read in, and nothing in it can make a signature wrong.
class SignatureStore : public testing::CoreFixture {
protected:
    std::string store() const { return root + "/cache/ostrand/signatures"; }
    std::string Run(const std::vector<std::string>& paths, std::chrono::nanoseconds settled = {})
    {
        SignaturesAhead ahead(paths, settled, store());
        ahead.wait();
        return ahead.signature(paths.front());
    }
    // The store's line for path, with its CRC field replaced.
    static std::string WithCrc(const std::string& storeText, const std::string& path, const std::string& crc)
    {
        const auto end = storeText.find(" " + path + "\n");
        const auto start = storeText.rfind(' ', end - 1) + 1;
        std::string text = storeText;
        return text.replace(start, end - start, crc);
    }
};

TEST_F(SignatureStore, HoldsTheCrcOfASettledFileAndIsTakenOnlyForTheSameState)
{
    const std::string path = root + "/lib.so", other = root + "/other.so";
    ASSERT_EQ(platform::writeFile(path, "123456789"), platform::kSuccess);
    ASSERT_EQ(platform::writeFile(other, std::string(3000, 'o')), platform::kSuccess);
    // The first run reads the files and keeps their CRCs (the folders are made for it).
    EXPECT_EQ(Run({path, other}), FileSignature(path));
    const auto written = platform::readFile(store());
    ASSERT_TRUE(written);
    EXPECT_NE(written->find(" 6F91 " + path + "\n"), std::string::npos) << *written;
    EXPECT_NE(written->find(" " + other + "\n"), std::string::npos) << *written;

    // A run finding the file as it was takes the stored CRC without reading the file:
    // a CRC planted in the store shows in the signature.
    ASSERT_EQ(platform::writeFile(store(), WithCrc(*written, path, "ABC")), platform::kSuccess);
    EXPECT_EQ(Run({path, other}), FileSignatureWithCrc(path, 0xABC));

    // Any change of the file's state, and the file is read again.
    const std::function<void()> changes[] = {
        [&] { ASSERT_EQ(platform::writeFile(path, "123456780"), platform::kSuccess); },  // same size
        [&] { ASSERT_EQ(platform::setModificationTime(path, 38000.0), platform::kSuccess); },
        [&] {  // another file under the same name
            ASSERT_EQ(platform::writeFile(root + "/new", "123456789"), platform::kSuccess);
            ASSERT_EQ(platform::removeFile(path), platform::kSuccess);
            ASSERT_EQ(platform::renameFile(root + "/new", path), platform::kSuccess);
        },
    };
    for (const auto& change : changes) {
        Run({path});
        const auto kept = platform::readFile(store());
        ASSERT_TRUE(kept);
        ASSERT_EQ(platform::writeFile(store(), WithCrc(*kept, path, "ABC")), platform::kSuccess);
        change();
        EXPECT_EQ(Run({path}), FileSignature(path));
        EXPECT_EQ(platform::readFile(store())->find(" ABC "), std::string::npos);
    }
    // The store holds the files of the last run only.
    EXPECT_EQ(platform::readFile(store())->find(other), std::string::npos);
}

TEST_F(SignatureStore, KeepsNoFileThatHadNotSettled)
{
    const std::string path = root + "/fresh.so";
    ASSERT_EQ(platform::writeFile(path, "123456789"), platform::kSuccess);
    EXPECT_EQ(Run({path}, std::chrono::hours{1}), FileSignature(path));
    const auto written = platform::readFile(store());
    EXPECT_TRUE(!written || written->find(path) == std::string::npos) << *written;
}

TEST_F(SignatureStore, ThatIsDamagedOrCannotBeWrittenCostsAReadingNeverAWrongSignature)
{
    const std::string path = root + "/lib.so";
    ASSERT_EQ(platform::writeFile(path, "123456789"), platform::kSuccess);
    Run({path});
    const std::string good = *platform::readFile(store());
    // Each damaged store carries a planted CRC: taken, it would show in the signature.
    const std::string planted = WithCrc(good, path, "ABC");
    const std::string damaged[] = {
        "",
        "not a store\n" + planted.substr(planted.find('\n') + 1),
        planted.substr(0, planted.size() - 1),  // last line cut short
        WithCrc(good, path, "XYZ"),             // not hex
        WithCrc(good, path, "1ABCD"),           // more than 16 bits
        WithCrc(good, path, ""),                // a field missing
        planted + std::string(70 << 10, '#'),   // larger than a store can be
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text.substr(0, 80));
        ASSERT_EQ(platform::writeFile(store(), text), platform::kSuccess);
        EXPECT_EQ(Run({path}), FileSignature(path));
        EXPECT_EQ(*platform::readFile(store()), good);  // written anew, whole
    }
    // A store that cannot be written: its place is taken by a file where its folder should be.
    ASSERT_EQ(platform::writeFile(root + "/blocked", "x"), platform::kSuccess);
    SignaturesAhead ahead({path}, std::chrono::nanoseconds{0}, root + "/blocked/ostrand/signatures");
    ahead.wait();
    EXPECT_EQ(ahead.signature(path), FileSignature(path));
}

TEST(LauncherDependencySignatures, MatchTheLoadedLibraries)
{
    BeginDependencySignatures();
    BeginDependencySignatures();  // once per process
    // The list found on the thread is the one found here.
    const auto ahead = DependenciesOfThisRun();
    const auto here = LauncherDependencies();
    ASSERT_EQ(ahead.size(), here.size());
    for (std::size_t i = 0; i < here.size(); ++i) {
        EXPECT_EQ(ahead[i].name, here[i].name);
        EXPECT_EQ(ahead[i].path, here[i].path);
    }
    for (const auto& dependency : LauncherDependencies())
        if (!dependency.path.empty()) {
            EXPECT_EQ(DependencySignature(dependency.path), FileSignature(dependency.path)) << dependency.name;
        }
    EXPECT_FALSE(FreeImageLibraryPath().empty());
}

}  // namespace
}  // namespace ost
