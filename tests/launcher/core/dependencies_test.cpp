// Signatures worked out ahead: whatever happens to a file meanwhile, the answer is the
// file's signature at the time of asking.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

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
    SignaturesAhead ahead({}, std::chrono::nanoseconds{0});
    EXPECT_EQ(ahead.signature(path), FileSignature(path));
    EXPECT_NE(ahead.signature(path).find("-6F91: 9"), std::string::npos) << ahead.signature(path);
    EXPECT_EQ(ahead.signature(root + "/missing"), "");
}

TEST(LauncherDependencySignatures, MatchTheLoadedLibraries)
{
    BeginDependencySignatures();
    BeginDependencySignatures();  // once per process
    for (const auto& dependency : LauncherDependencies())
        if (!dependency.path.empty()) {
            EXPECT_EQ(DependencySignature(dependency.path), FileSignature(dependency.path)) << dependency.name;
        }
    EXPECT_FALSE(FreeImageLibraryPath().empty());
}

}  // namespace
}  // namespace ost
