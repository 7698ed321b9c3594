/*
 * Tests build fake servers, add their addresses to a group, construct the core over the document
 * and a RecordingView, and then pump events with runUntilIdle or runUntil. RecordingView
 * implements TreeViewPort by counting or storing each call, so a test can check afterwards what
 * the core told the view. fastSettings and quakeWorldServer produce short-timeout settings and
 * fake server configurations with players. FakeFarm owns the running fake servers. The two loops
 * drive processEvents in short slices until their condition holds or a deadline passes.
 */
#pragma once
// Shared pieces of the refresh tests: a view that records what it is told, a document
// whose groups hold fake servers on 127.0.0.1, and a loop that handles events until the
// refresh is over.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/model/cq_server_group.h"
#include "browser/model/document_format.h"
#include "browser/doc/pellix_doc_core.h"
#include "tests/peers/gameservers/fake_game_server.h"

namespace refreshtest {

using namespace pellix;

// Tests set ready, listFocus, selected and shown directly to steer the core, and read the counters
// and vectors afterwards.
struct RecordingView : TreeViewPort {
    bool viewsReady() const override { return ready; }
    bool listHasFocus() const override { return listFocus; }
    void refreshListSelection() override { ++listRefreshes; }
    TreeNode* selectedNode() const override { return selected; }
    void selectNode(TreeNode& node) override { selected = &node; }
    const CQServer* shownServer() const override { return shown; }
    // The selection is cleared only when it points at the node being removed, so the view never
    // keeps a pointer to a freed node.
    void nodeRemoving(TreeNode& node) override
    {
        if (selected == &node)
            selected = nullptr;
    }
    void shownServerRefreshed(const CQServer&) override { ++shownRefreshes; }
    void setProgress(int position) override { progress.push_back(position); }
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void showMessage(const std::string& caption, const std::string& text) override
    {
        messages.push_back(caption + ": " + text);
    }
    void clearServerList() override { ++listClears; }
    void rebuildSourcesFailed(const CQServerGroup& group) override { failedRebuilds.push_back(group.name); }

    bool ready = true;
    bool listFocus = false;
    int listRefreshes = 0;
    int listClears = 0;
    int shownRefreshes = 0;
    TreeNode* selected = nullptr;
    const CQServer* shown = nullptr;
    std::vector<int> progress;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    std::vector<std::string> failedRebuilds;  // groups whose rebuild had a failed source
};

// One retry and a 300 ms reply wait keep silent servers from holding a test up for long.
inline BrowserSettings fastSettings(int threads = 4)
{
    BrowserSettings s;
    s.refreshThreads = threads;
    s.maxServerRetries = 1;
    s.msWaitForReply = 300;
    return s;
}

// Each player is named "<host>-p<i>" with user id i+1 and frags i*5; players = 3 gives frags 0, 5
// and 10. delayMs holds back every reply by that many milliseconds.
inline peers::FakeServerConfig quakeWorldServer(const std::string& name, int players = 2, int delayMs = 0)
{
    peers::FakeServerConfig c;
    c.game = peers::FakeGame::QuakeWorld;
    c.hostName = name;
    c.map = "dm4";
    c.maxPlayers = 8;
    for (int i = 0; i < players; ++i) {
        peers::FakePlayer p;
        p.name = name + "-p" + std::to_string(i);
        p.userId = i + 1;
        p.frags = i * 5;
        p.skin = "base";
        c.players.push_back(p);
    }
    c.behaviour.delayMs = delayMs;
    return c;
}

// Fake servers and a document with one group holding them, in server order.
struct FakeFarm {
    std::vector<std::unique_ptr<peers::FakeGameServer>> servers;

    // Throws if the server fails to start. The returned reference stays valid as the vector grows,
    // because each server lives on the heap behind its unique_ptr.
    peers::FakeGameServer& add(const peers::FakeServerConfig& config)
    {
        servers.push_back(std::make_unique<peers::FakeGameServer>(config));
        if (!servers.back()->start())
            throw std::runtime_error("fake server did not start");
        return *servers.back();
    }
    // Addresses are added in farm order, so server i of the group is farm server i until a sort
    // reorders them.
    void addTo(CQServerGroup& group, int kind) const
    {
        for (const auto& s : servers)
            group.addAddress(s->endpoint().address, s->port(), false, kind);
    }
};

// refreshOnLoad is zeroed on every group, and the returned reference survives later push_backs
// because the group is heap-owned.
inline CQServerGroup& addGroup(DocumentModel& document, const std::string& name)
{
    document.groups.push_back(std::make_unique<CQServerGroup>());
    document.groups.back()->name = name;
    document.groups.back()->refreshOnLoad = 0;
    return *document.groups.back();
}

// Handles events until no request is left (and no rebuild runs), or the time is up.
inline bool runUntilIdle(PellixDocCore& core, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        core.processEvents(std::chrono::milliseconds(20));
        // Idle needs all three: the refresh is idle, no rebuild runs, and the event queue is
        // empty. Events are pumped before the first check, so at least one 20 ms slice always
        // runs.
        if (core.refreshIdle() && !core.anyRebuilding() && core.events().size() == 0)
            return true;
    }
    return false;
}

template <typename Pred>
bool runUntil(PellixDocCore& core, Pred done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // The condition is checked before pumping, so a condition that already holds returns at
        // once; the final done() gives one last check after the deadline.
        if (done())
            return true;
        core.processEvents(std::chrono::milliseconds(5));
    }
    return done();
}

// Only children with shown set are returned; nodes hidden by filters stay in children but are
// skipped here.
inline std::vector<TreeNode*> shownServerNodes(TreeNode& groupNode)
{
    std::vector<TreeNode*> out;
    for (auto& child : groupNode.children)
        if (child->shown)
            out.push_back(child.get());
    return out;
}

}  // namespace refreshtest
