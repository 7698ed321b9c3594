// The picture pack reader, also against packs whose header lies.
#include <gtest/gtest.h>

#include <cerrno>

#include "launcher/core/fileops.h"
#include "launcher/core/picturepack.h"
#include "platform/byte_stream.h"
#include "tests/launcher/core/core_fixture.h"

namespace ost {
namespace {

// A pack as the pack builder lays it out: header, then the pictures back to back.
std::string MakePack(const std::vector<std::string>& pictures)
{
    // The header always takes the first 8000 bytes, so the pack's size is 8000 plus the total
    // length of the pictures.
    std::size_t total = 8000;
    for (const auto& p : pictures)
        total += p.size();
    platform::ByteWriter w(total);
    // Header entry 0 holds the picture count.
    w.i32(static_cast<std::int32_t>(pictures.size()));
    std::size_t position = 8000;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        // Entry k + 1 holds the length of picture k, so lengths fill entries 1 up to 999.
        w.seek(4 * (k + 1));
        w.i32(static_cast<std::int32_t>(pictures[k].size()));
        // Entry 1000 + k + 1 holds the position of picture k, stored one-based: the first picture,
        // at byte 8000, is stored as 8001.
        w.seek(4 * (1000 + k + 1));
        w.i32(static_cast<std::int32_t>(position + 1));
        // Pictures follow the header in order with no gaps; with lengths 16, 10 and 6 they start
        // at bytes 8000, 8016 and 8026.
        w.seek(position);
        w.bytes(pictures[k]);
        position += pictures[k].size();
    }
    return w.take();
}

// Overwrites the 4-byte header entry at index in an already built pack, using the same writer
// encoding as MakePack so the patched entry is read back as value; index 1 is the first length,
// 1001 the first position.
void PutInt(std::string& pack, std::size_t index, std::int32_t value)
{
    platform::ByteWriter w(4);
    w.i32(value);
    pack.replace(4 * index, 4, w.bytes());
}

class PicturePack : public testing::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        path = root + "/ostdata.bin";
    }
    std::string path;
    // The second picture holds a zero byte and is built with an explicit length of 10 so it is not
    // cut there; the reader must return such bytes whole.
    const std::vector<std::string> pictures{"BM first picture", std::string("\xff\xd8jpeg\0data", 10), "GIF89a"};
};

TEST_F(PicturePack, ReturnsEachPicturesBytes)
{
    Write(path, MakePack(pictures));
    for (int i = 0; i < 3; ++i) {
        const auto picture = LoadPackedPicture(dialogs, path, i);
        EXPECT_EQ(picture.result, kSuccess);
        EXPECT_EQ(picture.bytes, pictures[i]);
    }
    // A successful read shows no message box.
    EXPECT_TRUE(dialogs.plainMessages.empty());
}

TEST_F(PicturePack, IndexOutsideThePackShowsInvalidImagePosition)
{
    Write(path, MakePack(pictures));
    // Index 3 is one past the last of the three pictures, and the other indexes lie further out or
    // below zero; each gives result 0, no bytes and one message.
    for (int index : {3, -1, 999, 5000}) {
        const auto picture = LoadPackedPicture(dialogs, path, index);
        EXPECT_EQ(picture.result, 0) << index;
        EXPECT_TRUE(picture.bytes.empty());
    }
    EXPECT_EQ(dialogs.plainMessages, std::vector<std::string>(4, "Invalid image position"));
}

TEST_F(PicturePack, LyingHeaderGivesNoPicture)
{
    struct Lie {
        const char* what;
        std::size_t entry;
        std::int32_t value;
        int expected;
    };
    // Each row patches a single header entry of an otherwise valid pack: entry 0 is the count, 1
    // the first length, 1001 the first position. A bad count gives result 0 like a bad index,
    // while a bad position or length gives EINVAL. Position zero is bad because stored positions
    // are one-based.
    const Lie lies[] = {
        {"count above 999", 0, 1000, 0},
        {"negative count", 0, -5, 0},
        {"negative position", 1001, -100, EINVAL},
        {"position zero", 1001, 0, EINVAL},
        {"position past the end", 1001, 1 << 30, EINVAL},
        {"length past the end", 1, 1 << 30, EINVAL},
        {"largest length", 1, 0x7fffffff, EINVAL},
        {"negative length", 1, -1, EINVAL},
        {"zero length", 1, 0, EINVAL},
    };
    for (const auto& lie : lies) {
        std::string pack = MakePack(pictures);
        PutInt(pack, lie.entry, lie.value);
        Write(path, pack);
        const auto picture = LoadPackedPicture(dialogs, path, 0);
        EXPECT_EQ(picture.result, lie.expected) << lie.what;
        EXPECT_TRUE(picture.bytes.empty()) << lie.what;
    }
}

TEST_F(PicturePack, TruncatedPackGivesNoPicture)
{
    const std::string pack = MakePack(pictures);
    // The sizes cut into the header (0, 3, 100, 7999) or stop one byte short of the last picture,
    // which is picture 2, the one requested; the result only has to be something other than
    // success.
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{100}, std::size_t{7999}, pack.size() - 1}) {
        Write(path, pack.substr(0, size));
        const auto picture = LoadPackedPicture(dialogs, path, 2);
        EXPECT_NE(picture.result, kSuccess) << size;
        EXPECT_TRUE(picture.bytes.empty()) << size;
    }
}

TEST_F(PicturePack, MissingPackIsNotFound)
{
    EXPECT_EQ(LoadPackedPicture(dialogs, root + "/none.bin", 0).result, ENOENT);
    // A folder in its place exists but cannot be read.
    ASSERT_EQ(platform::makeDir(root + "/folder.bin"), platform::kSuccess);
    const auto picture = LoadPackedPicture(dialogs, root + "/folder.bin", 0);
    // A folder gives EIO instead of ENOENT, which keeps "cannot be read" apart from "not there".
    EXPECT_EQ(picture.result, EIO);
    EXPECT_TRUE(picture.bytes.empty());
}

}  // namespace
}  // namespace ost
