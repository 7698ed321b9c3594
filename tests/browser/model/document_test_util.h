/*
 * Builds a document model whose kept fields all hold non-default values, and compares models field
 * by field with gtest expectations, for the document tests that save and reload. fullDocument
 * fills two groups, each with URL lists, include entries, masters and three servers that hold one
 * to three players. The comparison helpers go from group to entry lists and servers, and from each
 * server to its players. Size mismatches use ASSERT, so a short list ends that helper before any
 * element past its end is indexed.
 */
#pragma once
// Builders and comparisons shared by the document tests.
#include <gtest/gtest.h>

#include "browser/model/document_format.h"
#include "browser/model/ipv4.h"

namespace pellix::testutil {

// A document with every field the file keeps set to a value other than its default.
inline DocumentModel fullDocument()
{
    DocumentModel doc;
    doc.refreshMode = 2;
    doc.serverSortColumn = 4;
    doc.playerSortColumn = 2;
    // gi makes the two groups differ: rebuildKinds 11 and 12, refreshOnLoad 0 and 1, and server
    // addresses on 192.168.gi.x.
    for (int gi = 0; gi < 2; ++gi) {
        auto g = std::make_unique<CQServerGroup>();
        g->name = gi == 0 ? "Europe" : std::string(300, 'G');  // long name: 0xFF + uint16 prefix
        g->urlsQuake = {"http://a.example/servers.html", "http://b.example/q.txt"};
        g->urlsHexen2 = {"http://h.example/hservers.html"};
        g->urlsQuake2 = {"http://q2.example/q2servers/q2gamespy.txt"};
        // One entry is by address with an empty name, the other has ip 0 and a name, so both
        // include forms are written.
        g->includeQuake = {{ipFromOctets(10, 0, 0, 1), 26000, ""}, {0, 26001, "quake.example.org"}};
        g->includeQuakeWorld = {{ipFromOctets(10, 0, 0, 2), 27500, "qw.example.org"}};
        g->includeHexen2 = {{ipFromOctets(10, 0, 0, 3), 26900, ""}};
        g->includeQuake2 = {{ipFromOctets(10, 0, 0, 4), 27910, "q2.example.org"}};
        // Covers a named address, an unnamed address, and an entry with ip 0 that is reached only
        // through its host text.
        g->masters = {{ipFromOctets(192, 246, 40, 37), 27000, "id Master"},
                      {ipFromOctets(1, 2, 3, 4), 27006, ""},
                      {0, 27000, "by name", "master.quakeworld.nu"}};
        g->mastersQuake = {{0, 27950, "dp", "dpmaster.deathmask.net"}, {ipFromOctets(5, 6, 7, 8), 27950, ""}};
        g->mastersQuake2 = {{ipFromOctets(9, 9, 9, 9), 27900, "q2"}};
        g->rebuildKinds = 11 + gi;
        g->refreshOnLoad = gi;
        g->reserved = 77;
        g->sortColumn = 3;  // ping
        g->sortDirection = 1;
        for (int si = 0; si < 3; ++si) {
            // Group 0 gets kinds 0, 1, 2 and group 1 gets 1, 2, 3, so all four kinds appear in the
            // document.
            const int kind = (si + gi) % 4;
            auto s = std::make_unique<CQServer>(
                ipFromOctets(192, 168, static_cast<std::uint8_t>(gi), static_cast<std::uint8_t>(si + 1)),
                static_cast<std::uint16_t>(27000 + si), kind);
            s->name = "Server " + std::to_string(gi) + "." + std::to_string(si);
            // The second server has an empty map, so empty strings are covered too.
            s->map = si == 1 ? "" : "dm" + std::to_string(si + 2);
            s->ping = 300 - si * 100;  // saved sorted by ping: reverse of this order
            s->players = si + 1;
            s->maxPlayers = 16;
            s->hostName = si == 0 ? "host.example.org" : "";
            s->rules.set("fraglimit", std::to_string(10 * si));
            s->rules.set("*gamedir", "ctf");
            s->rules.set("hostname", std::string(70000, 'h'));  // 0xFF 0xFFFF + int32 prefix
            // Server si holds si + 1 players, giving 1, 2 and 3 players.
            for (int pi = 0; pi < si + 1; ++pi) {
                auto p = std::make_unique<CQPlayer>();
                // The names carry bytes 0x80 and 0xFF, outside ASCII, so strings are checked byte
                // for byte.
                p->name = std::string("pl\x80\xff") + std::to_string(pi);
                p->address = "010.000.000.00" + std::to_string(pi);
                p->number = pi + 1;
                p->topColor = 4;
                p->bottomColor = 13;
                // Frags run -2, -1, 0, so negative values are included.
                p->frags = -2 + pi;
                p->connectTime = 600;
                p->ping = 25 + pi;
                p->skin = "base";
                s->playerList.push_back(std::move(p));
            }
            g->servers.push_back(std::move(s));
        }
        doc.groups.push_back(std::move(g));
    }
    return doc;
}

// Relies on CQPlayer's operator==; the name is streamed so a failure shows which player differs.
inline void expectSamePlayer(const CQPlayer& a, const CQPlayer& b) { EXPECT_EQ(a, b) << a.name; }

inline void expectSameServer(const CQServer& a, const CQServer& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.addressText, b.addressText);
    EXPECT_EQ(a.sortAddress, b.sortAddress);
    EXPECT_EQ(a.map, b.map);
    EXPECT_EQ(a.ping, b.ping);
    EXPECT_EQ(a.players, b.players);
    EXPECT_EQ(a.maxPlayers, b.maxPlayers);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.agentAddress, b.agentAddress);
    EXPECT_EQ(a.addressKind, b.addressKind);
    EXPECT_EQ(a.hostName, b.hostName);
    EXPECT_EQ(a.rules, b.rules);
    // ASSERT in a void helper returns only from this helper, so the loop never indexes past the
    // shorter list.
    ASSERT_EQ(a.playerList.size(), b.playerList.size());
    for (std::size_t i = 0; i < a.playerList.size(); ++i)
        expectSamePlayer(*a.playerList[i], *b.playerList[i]);
}

// Entries must match in order on ip, port, name and host.
inline void expectSameEntries(const std::vector<AddressEntry>& a, const std::vector<AddressEntry>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].ip, b[i].ip);
        EXPECT_EQ(a[i].port, b[i].port);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].host, b[i].host);
    }
}

inline void expectSameGroup(const CQServerGroup& a, const CQServerGroup& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.urlsQuake, b.urlsQuake);
    EXPECT_EQ(a.urlsHexen2, b.urlsHexen2);
    EXPECT_EQ(a.urlsQuake2, b.urlsQuake2);
    expectSameEntries(a.includeQuake, b.includeQuake);
    expectSameEntries(a.includeQuakeWorld, b.includeQuakeWorld);
    expectSameEntries(a.includeHexen2, b.includeHexen2);
    expectSameEntries(a.includeQuake2, b.includeQuake2);
    expectSameEntries(a.masters, b.masters);
    expectSameEntries(a.mastersQuake, b.mastersQuake);
    expectSameEntries(a.mastersQuake2, b.mastersQuake2);
    EXPECT_EQ(a.rebuildKinds, b.rebuildKinds);
    EXPECT_EQ(a.refreshOnLoad, b.refreshOnLoad);
    EXPECT_EQ(a.reserved, b.reserved);
    // Servers are compared by position, so the expected group must list them in the order they are
    // read back.
    ASSERT_EQ(a.servers.size(), b.servers.size());
    for (std::size_t i = 0; i < a.servers.size(); ++i)
        expectSameServer(*a.servers[i], *b.servers[i]);
}

}  // namespace pellix::testutil
