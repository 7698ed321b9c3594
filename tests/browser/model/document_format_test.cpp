// The ".plx" document: primitives, round trips, older layouts, failures, clipboard.
#include <gtest/gtest.h>

#include "browser/model/archive.h"
#include "browser/model/default_sources.h"
#include "browser/model/document_records.h"
#include "platform/fs.h"
#include "tests/browser/model/document_test_util.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

using testutil::expectSameGroup;
using testutil::expectSameServer;
using testutil::fullDocument;

std::string hex(std::string_view bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(Archive, PrimitiveBytes)
{
    ArchiveWriter w;
    w.writeString("abc");
    w.writeString("");
    w.writeInt32(50000);
    w.writeUInt16(0x1234);
    w.writeUInt16BigEndian(27500);
    w.writeRaw32(ipFromOctets(10, 0, 0, 5));
    EXPECT_EQ(hex(w.bytes()), "03 61 62 63 00 50 C3 00 00 34 12 6B 6C 0A 00 00 05");
}

struct PrefixCase {
    std::size_t length;
    const char* prefix;
};

class StringPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(StringPrefix, WrittenAndReadBack)
{
    const std::string text(GetParam().length, 'x');
    ArchiveWriter w;
    w.writeString(text);
    const std::string prefix = GetParam().prefix;
    const std::size_t prefixBytes = (prefix.size() + 1) / 3;
    EXPECT_EQ(hex(w.bytes().substr(0, prefixBytes)), prefix);
    EXPECT_EQ(w.bytes().size(), prefixBytes + text.size());
    ArchiveReader r(w.bytes());
    EXPECT_EQ(r.readString(), text);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

INSTANTIATE_TEST_SUITE_P(Lengths, StringPrefix,
                         testing::Values(PrefixCase{0, "00"}, PrefixCase{254, "FE"}, PrefixCase{255, "FF FF 00"},
                                         PrefixCase{65533, "FF FD FF"}, PrefixCase{65534, "FF FF FF FE FF 00 00"},
                                         PrefixCase{70000, "FF FF FF 70 11 01 00"}));

TEST(Archive, ReadingPastTheEndYieldsZerosAndStaysBad)
{
    const std::string bytes("\x05"
                            "ab",
                            3);  // claims 5 characters, has 2
    ArchiveReader r(bytes);
    EXPECT_EQ(r.readString(), "");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.readInt32(), 0);
    EXPECT_FALSE(r.ok());

    const std::string longClaim("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7);  // 2 GB string
    ArchiveReader r2(longClaim);
    EXPECT_EQ(r2.readString(), "");
    EXPECT_FALSE(r2.ok());

    ArchiveWriter w;
    w.writeInt32(1'000'000);  // a count far beyond the bytes left
    ArchiveReader r3(w.bytes());
    EXPECT_TRUE(r3.readStringList().empty());
    EXPECT_FALSE(r3.ok());
}

TEST(Document, RoundTripKeepsEveryField)
{
    DocumentModel doc = fullDocument();
    const std::string bytes = saveDocument(doc);
    DocumentLoad loaded = loadDocument(bytes);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.document.refreshMode, 0);  // always manual after loading
    EXPECT_EQ(loaded.document.serverSortColumn, 4);
    EXPECT_EQ(loaded.document.playerSortColumn, 2);
    ASSERT_EQ(loaded.document.groups.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        expectSameGroup(*doc.groups[i], *loaded.document.groups[i]);
    for (const auto& g : loaded.document.groups)
        for (const auto& s : g->servers)
            EXPECT_FALSE(s->responded || s->refreshPending || s->queried);
    // Saving what was loaded gives the same bytes, apart from the refresh mode.
    const std::string again = saveDocument(loaded.document);
    EXPECT_TRUE(again.size() == bytes.size() && again.compare(4, std::string::npos, bytes, 4) == 0);
}

TEST(Document, ServersAreSavedInTheOrderOfTheSortAtSaveTime)
{
    DocumentModel doc = fullDocument();
    // Pings 300, 200, 100 in the model; all unanswered, so the ping order decides.
    const DocumentLoad loaded = loadDocument(saveDocument(doc));
    ASSERT_TRUE(loaded.ok);
    const auto& servers = loaded.document.groups[0]->servers;
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0]->ping, 100);
    EXPECT_EQ(servers[1]->ping, 200);
    EXPECT_EQ(servers[2]->ping, 300);
}

TEST(Document, PlayerWithoutPingLosesItsSkin)
{
    CQPlayer p;
    p.name = "lagless";
    p.number = 7;
    p.ping = 0;
    p.skin = "base";
    ArchiveWriter w;
    writePlayerRecord(w, p);
    ArchiveReader r(w.bytes());
    auto back = readPlayerRecord(r);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->skin, "");
    EXPECT_EQ(back->number, 7);
    EXPECT_TRUE(r.atEnd());
}

TEST(Document, PlayerNumberMinusOneSurvivesWithoutPing)
{
    CQPlayer p;
    p.name = "odd";
    p.number = -1;  // a QuakeWorld user id can be anything a server sends
    p.ping = 0;
    p.skin = "base";
    p.frags = 12;
    ArchiveWriter w;
    writePlayerRecord(w, p);
    ArchiveReader r(w.bytes());
    auto back = readPlayerRecord(r);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->number, -1);
    EXPECT_EQ(back->frags, 12);
    EXPECT_EQ(back->skin, "");
    EXPECT_TRUE(r.atEnd());
}

// --- Older layouts, built byte by byte from their description ----------------------

void marker(ArchiveWriter& w, std::int32_t version)
{
    if (version == -1)
        return;  // the oldest records start with their name
    w.writeString("*VeRsIoN*");
    w.writeInt32(version);
}

// An old server: QuakeWorld block, one player of the oldest kind, numeric rules.
void oldQuakeWorldServer(ArchiveWriter& w, std::int32_t version)
{
    marker(w, version);
    w.writeString("Old QW");
    w.writeString("stale text");
    w.writeString("e1m1");
    w.writeInt32(80);  // ping
    w.writeInt32(1);   // players
    w.writeInt32(12);  // max players
    w.writeInt32(2);   // address kind: IPv4 follows
    w.writeUInt16(2);  // family
    w.writeUInt16BigEndian(27501);
    w.writeRaw32(ipFromOctets(10, 1, 1, 1));
    w.writeInt32(-1);  // QuakeWorld block
    w.writeInt32(99);
    w.writeUInt16(1);
    w.writeUInt16(2);
    w.writeInt32(3);
    w.writeInt32(1);  // players
    marker(w, version);
    w.writeString("Ranger");
    w.writeString("010.001.001.009");
    w.writeInt32(4);  // number
    w.writeInt32(1);
    w.writeInt32(2);
    w.writeInt32(30);
    w.writeInt32(120);
    w.writeInt32(2);  // numeric rules
    w.writeString("fraglimit");
    w.writeInt32(30);
    w.writeString("timelimit");
    w.writeInt32(-5);
    if (version >= 42003)
        w.writeString("old.example.org");
}

// A Quake server with text rules and no address.
void oldQuakeServerWithoutAddress(ArchiveWriter& w, std::int32_t version)
{
    marker(w, version);
    w.writeString("Addressless");
    w.writeString("1.2.3.4");
    w.writeString("start");
    w.writeInt32(9999);
    w.writeInt32(0);
    w.writeInt32(0);
    w.writeInt32(0);   // address kind: none
    w.writeInt32(0);   // players
    w.writeInt32(-1);  // text rules follow
    w.writeInt32(1);
    w.writeString("deathmatch");
    w.writeString("1");
    if (version >= 42003)
        w.writeString("");
}

std::string oldDocument(std::int32_t version)
{
    ArchiveWriter w;
    w.writeInt32(1);  // refresh mode
    w.writeInt32(0);
    w.writeInt32(1);
    w.writeInt32(1);  // groups
    marker(w, version);
    w.writeString("Old Group");
    w.writeInt32(2);
    oldQuakeWorldServer(w, version);
    oldQuakeServerWithoutAddress(w, version);
    if (version < 42001) {
        const std::vector<std::string> sources = {
            "QWM:192.246.40.37:27002", "QW:10.0.0.7 (my qw server)",      "QW:qw.example.org:27501", "10.0.0.8",
            "10.0.0.9:26001",          "http://example.org/servers.html", "QWM:not an address"};
        w.writeStringList(sources);
    } else {
        w.writeInt32(1);  // a: Quake
        w.writeInt32(0);  // b: QuakeWorld
    }
    if (version >= 42003) {
        w.writeStringList({"http://example.org/q.html"});
        w.writeAddressList({{ipFromOctets(10, 2, 2, 2), 26000, ""}});
        w.writeAddressList({{ipFromOctets(10, 3, 3, 3), 27000, "m"}});
        w.writeAddressList({{ipFromOctets(10, 4, 4, 4), 27500, "qw"}});
    }
    if (version >= 42004) {
        w.writeInt32(0);  // refresh on load
        w.writeInt32(5);  // reserved
    }
    return w.take();
}

class OldLayout : public testing::TestWithParam<std::int32_t> {};

TEST_P(OldLayout, LoadsServersAndSources)
{
    const std::int32_t version = GetParam();
    DocumentLoad loaded = loadDocument(oldDocument(version));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.document.refreshMode, 0);
    ASSERT_EQ(loaded.document.groups.size(), 1u);
    const CQServerGroup& g = *loaded.document.groups[0];
    EXPECT_EQ(g.name, "Old Group");
    ASSERT_EQ(g.servers.size(), 2u);

    const CQServer& qw = *g.servers[0];
    EXPECT_EQ(qw.name, "Old QW");
    EXPECT_EQ(qw.kind, kQuakeWorld);
    EXPECT_EQ(qw.addressText, "10.1.1.1");  // recomputed from the address
    EXPECT_EQ(qw.port(), 27501);
    EXPECT_EQ(qw.ping, 80);
    EXPECT_EQ(qw.maxPlayers, 12);
    ASSERT_EQ(qw.playerList.size(), 1u);
    EXPECT_EQ(qw.playerList[0]->name, "Ranger");
    EXPECT_EQ(qw.playerList[0]->number, 4);
    EXPECT_EQ(qw.playerList[0]->connectTime, 120);
    EXPECT_EQ(qw.rules.value("fraglimit"), "30");
    EXPECT_EQ(qw.rules.value("timelimit"), "-5");
    EXPECT_EQ(qw.hostName, version >= 42003 ? "old.example.org" : "");

    const CQServer& bare = *g.servers[1];
    EXPECT_EQ(bare.kind, kQuake);
    EXPECT_EQ(bare.addressKind, 0);
    EXPECT_EQ(bare.addressText, "1.2.3.4");
    EXPECT_EQ(bare.rules.value("deathmatch"), "1");

    // Every old group takes up Hexen II and Quake II with the default Hexen II list.
    EXPECT_EQ(g.urlsHexen2, std::vector<std::string>{kDefaultHexen2ListUrl});
    EXPECT_TRUE(g.urlsQuake2.empty());
    EXPECT_TRUE(g.includeHexen2.empty());
    EXPECT_TRUE(g.includeQuake2.empty());
    if (version < 42001) {
        EXPECT_EQ(g.rebuildKinds, 3 | 12);
        ASSERT_EQ(g.masters.size(), 2u);
        EXPECT_EQ(g.masters[0].ip, ipFromOctets(192, 246, 40, 37));
        EXPECT_EQ(g.masters[0].port, 27002);
        EXPECT_EQ(g.masters[1].ip, 0u);
        EXPECT_EQ(g.masters[1].port, 27000);
        ASSERT_EQ(g.includeQuakeWorld.size(), 2u);
        EXPECT_EQ(g.includeQuakeWorld[0].ip, ipFromOctets(10, 0, 0, 7));
        EXPECT_EQ(g.includeQuakeWorld[0].port, 27500);
        EXPECT_EQ(g.includeQuakeWorld[1].name, "qw.example.org");
        EXPECT_EQ(g.includeQuakeWorld[1].port, 27501);
        ASSERT_EQ(g.includeQuake.size(), 2u);
        EXPECT_EQ(g.includeQuake[0].port, 26000);
        EXPECT_EQ(g.includeQuake[1].port, 26001);
        EXPECT_EQ(g.urlsQuake, std::vector<std::string>{"http://example.org/servers.html"});
    } else {
        EXPECT_EQ(g.rebuildKinds, 1 | 12);
    }
    if (version >= 42003) {
        EXPECT_EQ(g.urlsQuake, std::vector<std::string>{"http://example.org/q.html"});
        ASSERT_EQ(g.masters.size(), 1u);
        EXPECT_EQ(g.masters[0].name, "m");
        ASSERT_EQ(g.includeQuakeWorld.size(), 1u);
        EXPECT_EQ(g.includeQuakeWorld[0].name, "qw");
    } else if (version >= 42001) {
        EXPECT_TRUE(g.urlsQuake.empty());
        EXPECT_TRUE(g.masters.empty());
        EXPECT_TRUE(g.includeQuake.empty());
        EXPECT_TRUE(g.includeQuakeWorld.empty());
    }
    EXPECT_EQ(g.refreshOnLoad, version >= 42004 ? 0 : 1);
    EXPECT_EQ(g.reserved, version >= 42004 ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, OldLayout, testing::Values(-1, 0, 41999, 42000, 42001, 42002, 42003, 42004, 49999));

TEST(OldLayout, Version42002GroupTakesItsKindsFromTheTwoFlags)
{
    struct Case {
        std::int32_t a, b;
        int kinds;
    };
    for (const Case c : {Case{0, 0, 12}, Case{1, 0, 13}, Case{0, 7, 14}, Case{-3, 1, 15}}) {
        ArchiveWriter w;
        marker(w, 42002);
        w.writeString("G");
        w.writeInt32(0);
        w.writeInt32(c.a);
        w.writeInt32(c.b);
        ArchiveReader r(w.bytes());
        auto g = readGroupRecord(r);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(g->rebuildKinds, c.kinds);
        EXPECT_EQ(g->urlsHexen2.size(), 1u);
        EXPECT_TRUE(g->urlsQuake.empty() && g->urlsQuake2.empty());
        EXPECT_TRUE(g->includeQuake.empty() && g->includeQuakeWorld.empty() && g->masters.empty());
        EXPECT_EQ(g->refreshOnLoad, 1);
    }
}

TEST(CurrentLayout, SectionsWithOtherNumbersAreSkippedByTheirTags)
{
    ArchiveWriter w;
    marker(w, 50000);
    w.writeString("Sections");
    w.writeInt32(0);  // servers
    w.writeInt32(6);  // rebuild kinds
    w.writeInt32(3);  // sections
    w.writeInt32(9);  // unknown section: a string list, an address list, a bare tag
    w.writeInt32(0);
    w.writeStringList({"skip me", "and me"});
    w.writeInt32(1);
    w.writeAddressList({{1, 2, "x"}});
    w.writeInt32(42);  // any other tag reads nothing
    w.writeInt32(-1);
    w.writeInt32(2);  // Hexen II
    w.writeInt32(0);
    w.writeStringList({"http://h.example/"});
    w.writeInt32(1);
    w.writeAddressList({{ipFromOctets(10, 0, 0, 1), 26900, ""}});
    w.writeInt32(-1);
    w.writeInt32(-7);  // negative section numbers are unknown too
    w.writeInt32(-1);
    w.writeInt32(1);  // refresh on load
    w.writeInt32(0);
    ArchiveReader r(w.bytes());
    auto g = readGroupRecord(r);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(g->rebuildKinds, 6);
    EXPECT_EQ(g->urlsHexen2, std::vector<std::string>{"http://h.example/"});
    ASSERT_EQ(g->includeHexen2.size(), 1u);
    EXPECT_TRUE(g->urlsQuake.empty());
}

// The masters of the other games and the host names of masters travel in sections of
// their own after the four of the game kinds. A reader that knows only those four (the
// previous release) skips them by their tags and reads the rest of the group as before.
TEST(CurrentLayout, MasterSectionsAreSkippedByAReaderThatKnowsFourSections)
{
    CQServerGroup g;
    g.name = "Masters";
    g.rebuildKinds = 15;
    g.masters = {{ipFromOctets(1, 2, 3, 4), 27000, "numeric"}, {0, 27000, "named", "master.quakeworld.nu"}};
    g.mastersQuake = {{0, 27950, "", "dpmaster.deathmask.net"}};
    g.mastersQuake2 = {{ipFromOctets(9, 9, 9, 9), 27900, "q2"}};
    g.urlsQuake2 = {"http://q2.example/list.txt"};
    g.refreshOnLoad = 0;
    ArchiveWriter w;
    writeGroupRecord(w, g);

    // The earlier reader: sections 0 to 3 in their fixed layout, any other by its tags.
    ArchiveReader r(w.bytes());
    ASSERT_EQ(r.readString(), "*VeRsIoN*");
    ASSERT_EQ(r.readInt32(), 50000);
    EXPECT_EQ(r.readString(), "Masters");
    ASSERT_EQ(r.readInt32(), 0);  // servers
    EXPECT_EQ(r.readInt32(), 15);
    const std::int32_t sections = r.readInt32();
    std::vector<AddressEntry> masters;
    std::vector<std::string> urlsQuake2;
    for (std::int32_t i = 0; i < sections && r.ok(); ++i) {
        const std::int32_t number = r.readInt32();
        if (number < 0 || number > 3) {
            for (std::int32_t tag = r.readInt32(); tag != -1 && r.ok(); tag = r.readInt32()) {
                if (tag == 0)
                    r.readStringList();
                else if (tag == 1)
                    r.readAddressList();
            }
            continue;
        }
        r.readInt32();
        if (number == 1)
            masters = r.readAddressList();
        else if (number == 3)
            urlsQuake2 = r.readStringList();
        else
            r.readStringList();
        r.readInt32();
        r.readAddressList();
        r.readInt32();
    }
    EXPECT_EQ(r.readInt32(), 0);  // refresh on load
    r.readInt32();                // reserved
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(urlsQuake2, g.urlsQuake2);
    ASSERT_EQ(masters.size(), 2u);
    EXPECT_EQ(masters[0].ip, ipFromOctets(1, 2, 3, 4));
    EXPECT_EQ(masters[1].ip, 0u);  // a master named by host has no address to offer there
    EXPECT_EQ(masters[1].name, "named");

    // This reader takes everything back.
    ArchiveReader again(w.bytes());
    auto loaded = readGroupRecord(again);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(again.atEnd());
    testutil::expectSameGroup(g, *loaded);
    EXPECT_EQ(loaded->masters[1].host, "master.quakeworld.nu");
}

// --- Failures ---------------------------------------------------------------------

TEST(DocumentFailure, EveryTruncationFailsCleanly)
{
    DocumentModel doc = fullDocument();
    for (auto& g : doc.groups)  // keep it small: every prefix is tried
        for (auto& s : g->servers)
            s->rules.erase("hostname");
    const std::string bytes = saveDocument(doc);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        DocumentLoad loaded = loadDocument(std::string_view(bytes).substr(0, n));
        ASSERT_FALSE(loaded.ok) << n;
        EXPECT_EQ(loaded.error, "Unexpected file format.");
        EXPECT_TRUE(loaded.document.groups.empty());
    }
}

TEST(DocumentFailure, LyingCountsAndLengthsFail)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    ArchiveWriter hugeGroups;
    for (std::int32_t v : {0, 3, 1, 0x7FFFFFFF})
        hugeGroups.writeInt32(v);
    ArchiveWriter negativeGroups;
    for (std::int32_t v : {0, 3, 1, -1})
        negativeGroups.writeInt32(v);
    ArchiveWriter hugeServers;
    for (std::int32_t v : {0, 3, 1, 1})
        hugeServers.writeInt32(v);
    hugeServers.writeString("*VeRsIoN*");
    hugeServers.writeInt32(50000);
    hugeServers.writeString("G");
    hugeServers.writeInt32(50'000'000);
    ArchiveWriter longName;
    for (std::int32_t v : {0, 3, 1, 1})
        longName.writeInt32(v);
    longName.writeString("*VeRsIoN*");
    longName.writeInt32(50000);
    std::string raw = longName.take();
    raw += std::string("\xFF\xFF\xFF\x00\x00\x00\x40", 7);  // a 1 GB name
    const Case cases[] = {{"empty", ""},
                          {"group count beyond the data", hugeGroups.take()},
                          {"negative group count", negativeGroups.take()},
                          {"server count beyond the data", hugeServers.take()},
                          {"name longer than the file", raw}};
    for (const auto& c : cases) {
        DocumentLoad loaded = loadDocument(c.bytes);
        EXPECT_FALSE(loaded.ok) << c.what;
        EXPECT_EQ(loaded.error, "Unexpected file format.") << c.what;
    }
}

// --- Clipboard --------------------------------------------------------------------

TEST(Clipboard, BlockRoundTripAndFormat)
{
    DocumentModel doc = fullDocument();
    const CQServer& server = *doc.groups[1]->servers[2];
    std::vector<ClipSource> items = {{nullptr, &server}, {doc.groups[0].get(), nullptr}};
    EXPECT_STREQ(clipboardFormatFor(items), "Pellix Groups Format");
    EXPECT_STREQ(clipboardFormatFor({{nullptr, &server}}), "Pellix Servers Format");
    EXPECT_STREQ(pasteFormat(true, true), "Pellix Groups Format");
    EXPECT_STREQ(pasteFormat(false, true), "Pellix Servers Format");
    EXPECT_EQ(pasteFormat(false, false), nullptr);

    const std::string block = writeClipboardBlock(items);
    EXPECT_EQ(hex(block.substr(0, 8)), "02 00 00 00 02 00 00 00");
    ClipboardRead read = readClipboardBlock(block);
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.items.size(), 2u);
    ASSERT_NE(read.items[0].server, nullptr);
    expectSameServer(server, *read.items[0].server);
    ASSERT_NE(read.items[1].group, nullptr);
    expectSameGroup(*doc.groups[0], *read.items[1].group);

    ArchiveWriter badKind;
    badKind.writeInt32(1);
    badKind.writeInt32(3);
    EXPECT_FALSE(readClipboardBlock(badKind.bytes()).ok);
    EXPECT_FALSE(readClipboardBlock(block.substr(0, block.size() - 1)).ok);
}

TEST(Paste, DuplicateServersAreDroppedAndGroupsAppended)
{
    DocumentModel doc = fullDocument();
    CQServerGroup* target = doc.groups[0].get();
    const std::size_t before = target->servers.size();
    CQServer fresh(ipFromOctets(172, 16, 0, 1), 26000, kQuake);
    std::vector<ClipSource> items = {{nullptr, target->servers[0].get()}, {nullptr, &fresh}};
    ClipboardRead read = readClipboardBlock(writeClipboardBlock(items));
    ASSERT_TRUE(read.ok);
    PasteResult result = pasteItems(doc, std::move(read.items), pasteTarget(doc, nullptr, nullptr));
    EXPECT_TRUE(result.modified);
    ASSERT_EQ(result.newServers.size(), 1u);
    EXPECT_EQ(result.newServers[0]->addressText, "172.16.0.1");
    EXPECT_EQ(target->servers.size(), before + 1);

    // Only a duplicate: nothing added, yet the document counts as modified.
    read = readClipboardBlock(writeClipboardBlock({{nullptr, &fresh}}));
    result = pasteItems(doc, std::move(read.items), target);
    EXPECT_TRUE(result.newServers.empty());
    EXPECT_TRUE(result.modified);

    // Copying the root copies every group; pasting makes copies of all of them.
    std::vector<ClipSource> all;
    for (const auto& g : doc.groups)
        all.push_back({g.get(), nullptr});
    read = readClipboardBlock(writeClipboardBlock(all));
    result = pasteItems(doc, std::move(read.items), pasteTarget(doc, nullptr, doc.groups[1].get()));
    ASSERT_EQ(result.newGroups.size(), 2u);
    ASSERT_EQ(doc.groups.size(), 4u);
    expectSameGroup(*doc.groups[0], *doc.groups[2]);
    expectSameGroup(*doc.groups[1], *doc.groups[3]);
}

TEST(Paste, NothingWithoutAGroup)
{
    DocumentModel empty;
    EXPECT_EQ(pasteTarget(empty, nullptr, nullptr), nullptr);
    DocumentModel source = fullDocument();
    ClipboardRead read = readClipboardBlock(writeClipboardBlock({{source.groups[0].get(), nullptr}}));
    PasteResult result = pasteItems(empty, std::move(read.items), nullptr);
    EXPECT_FALSE(result.modified);
    EXPECT_TRUE(empty.groups.empty());
}

TEST(DocumentFile, SavedAndOpenedThroughTheFileSystem)
{
    platform::testing::TempFolder folder;
    DocumentModel doc = fullDocument();
    ASSERT_EQ(saveDocumentFile(folder / "Servers.plx", doc), -1);
    DocumentLoad loaded = loadDocumentFile(folder / "servers.PLX");  // names resolve without case
    ASSERT_TRUE(loaded.ok) << loaded.error;
    expectSameGroup(*doc.groups[1], *loaded.document.groups[1]);

    DocumentLoad missing = loadDocumentFile(folder / "none.plx");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "Failed to open document.");

    ASSERT_EQ(platform::writeFile(folder / "short.plx", std::string("\x01\x00", 2)), -1);
    EXPECT_EQ(loadDocumentFile(folder / "short.plx").error, "Unexpected file format.");
    EXPECT_NE(saveDocumentFile(folder / "no-such-folder/x.plx", doc), -1);
}

TEST(Document, NewDocumentHoldsOneDefaultGroup)
{
    DocumentModel doc = newDocument();
    ASSERT_EQ(doc.groups.size(), 1u);
    EXPECT_EQ(doc.groups[0]->name, "Game Server Group");
    EXPECT_EQ(doc.serverSortColumn, 3);
    EXPECT_EQ(doc.playerSortColumn, 1);
}

}  // namespace
}  // namespace pellix
