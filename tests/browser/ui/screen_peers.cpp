// The peers of the browser's screenshots: two mvdsv servers and a darkplaces server on
// 127.0.0.1 with players held on them, and a document whose group lists them. Prints
// "ready" once the document is written and keeps the servers up until stdin closes.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "browser/model/cq_server_group.h"
#include "browser/model/document_format.h"
#include "platform/registry.h"
#include "tests/peers/realservers/game_data.h"
#include "tests/peers/realservers/real_server.h"

using namespace peers;

// Starts two mvdsv servers and one darkplaces server on loopback, joins scripted players to them,
// and writes a browser document whose first group lists all three. The registry store is filled
// before any server starts, and each server's reported port is used both for the client
// connections and for the group's addresses. The document is saved only after the joins have been
// tried, and "ready" is printed only after a successful save. Servers and clients stay in scope
// while main blocks reading stdin, so they live until the caller closes it.
int main(int argc, char** argv)
{
    // Needs exactly the output document path and the registry store path; a usage error exits with
    // 2, apart from the 1 used for setup failures.
    if (argc != 3) {
        std::fprintf(stderr, "usage: pellix_screen_peers OUT.plx REGISTRY-STORE\n");
        return 2;
    }
    // Every game folder known (no folder question) and a window of a set size.
    platform::Registry registry(argv[2]);
    registry.update([](platform::RegistryTree& tree) {
        for (const char* game : {"Quake", "QuakeWorld", "Hexen II", "Quake II"})
            tree.setString(std::string("SOFTWARE\\Ambrel\\Pellix\\") + game, "Directory", "/tmp");
        tree.setString("Software\\Ambrel\\Pellix\\Settings", "WindowPos", "0,1,-1,-1,-1,-1,0,0,900,600");
        tree.setNumber("Software\\Ambrel\\Pellix\\Settings", "Pane 0 cxCur", 230);
        tree.setNumber("Software\\Ambrel\\Pellix\\Settings", "Pane 1 cyCur", 250);
        tree.setNumber("Software\\Ambrel\\Pellix\\Server Cols", "ColType 0", 200);
    });
    // An empty path from any lookup stops the run with status 1 before any server is started.
    const std::string mvdsv = findProgram("mvdsv"), dp = findProgram("darkplaces-server"),
                      fteqcc = findProgram("fteqcc");
    if (mvdsv.empty() || dp.empty() || fteqcc.empty()) {
        std::fprintf(stderr, "pellix_screen_peers: mvdsv, darkplaces-server and fteqcc are needed\n");
        return 1;
    }
    auto duel = startMvdsv(mvdsv, "hostname \"Tarnhollow Duel\"\nmaxclients 4\ntimelimit 10\n");
    auto team = startMvdsv(mvdsv, "hostname \"Varnel Team Fortress\"\nmaxclients 16\nteamplay 2\n");
    auto nq = startDarkplaces(dp, fteqcc, {"+hostname", "Darkplaces Deathmatch", "+maxplayers", "8"});
    // A non-empty error field marks a server that failed to start; the first one found ends the
    // run.
    for (const auto* s : {duel.get(), team.get(), nq.get()}) {
        if (!s->error.empty()) {
            std::fprintf(stderr, "pellix_screen_peers: %s\n", s->error.c_str());
            return 1;
        }
    }
    auto at = [](const RealServer& s) { return platform::Ipv4Endpoint{platform::ipv4(127, 0, 0, 1), s.port}; };
    std::string error;
    std::vector<std::unique_ptr<QuakeWorldClient>> qw;
    const std::vector<std::vector<std::pair<std::string, std::string>>> duelists = {
        {{"name", "Ambrel"}, {"skin", "base"}, {"topcolor", "4"}, {"bottomcolor", "11"}},
        {{"name", "Wisp"}, {"skin", "base"}, {"topcolor", "13"}, {"bottomcolor", "12"}}};
    const std::vector<std::vector<std::pair<std::string, std::string>>> teamPlayers = {
        {{"name", "Red Baron"}, {"skin", "base"}, {"topcolor", "4"}, {"bottomcolor", "4"}},
        {{"name", "Bluejay"}, {"skin", "base"}, {"topcolor", "13"}, {"bottomcolor", "13"}},
        {{"name", "Quill"}, {"topcolor", "1"}, {"bottomcolor", "2"}}};
    // A failed join is only printed: the client stays in qw and the remaining players are still
    // tried, each overwriting the shared error string.
    for (const auto& info : duelists) {
        qw.push_back(std::make_unique<QuakeWorldClient>());
        if (!qw.back()->connect(at(*duel), info, error))
            std::fprintf(stderr, "pellix_screen_peers: %s\n", error.c_str());
    }
    for (const auto& info : teamPlayers) {
        qw.push_back(std::make_unique<QuakeWorldClient>());
        if (!qw.back()->connect(at(*team), info, error))
            std::fprintf(stderr, "pellix_screen_peers: %s\n", error.c_str());
    }
    NetQuakeClient a, b;
    // The two clients come from different loopback source addresses; the || short-circuits, so b
    // is not connected if a fails.
    if (!a.connect(at(*nq), platform::ipv4(127, 0, 0, 2), "Grunt", 3, 6, error) ||
        !b.connect(at(*nq), platform::ipv4(127, 0, 0, 3), "Shambler", 9, 1, error))
        std::fprintf(stderr, "pellix_screen_peers: %s\n", error.c_str());

    pellix::DocumentModel document = pellix::newDocument();
    // The document's first group is reused and renamed rather than a new group being added.
    pellix::CQServerGroup& group = *document.groups.front();
    group.name = "Local Servers";
    group.refreshOnLoad = 1;
    // mvdsv servers are listed as QuakeWorld and the darkplaces server as Quake.
    group.addAddress(platform::ipv4(127, 0, 0, 1), duel->port, false, pellix::kQuakeWorld);
    group.addAddress(platform::ipv4(127, 0, 0, 1), team->port, false, pellix::kQuakeWorld);
    group.addAddress(platform::ipv4(127, 0, 0, 1), nq->port, false, pellix::kQuake);
    if (pellix::saveDocumentFile(argv[1], document) != -1) {
        std::fprintf(stderr, "pellix_screen_peers: cannot write %s\n", argv[1]);
        return 1;
    }
    // endl flushes, so a parent reading the pipe sees "ready" at once.
    std::cout << "ready" << std::endl;
    char c;
    // Loops until read returns 0 at end of input or -1 on an error.
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
