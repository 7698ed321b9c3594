// CMainFrame: the operations that run on the flow thread over a copy of the selected
// server (join, observe, the Tolvane commands, kicks), with a wait cursor while they run
// and a cancel (Esc, Stop current operation) that never waits for them.
#include <QApplication>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "browser/join/agent_flows.h"
#include "browser/join/join_server.h"
#include "browser/ui/main_frame.h"
#include "browser/ui/models/server_list_model.h"

namespace pellix::ui {

// Starts work on the flow thread over a private copy of the server; it returns false while another
// flow runs. The copy takes the query results, then the rules and players under the server's lock.
// The thread ends by queuing joinFinished on the interface thread, which joins it, clears
// joinRunning_ and runs afterFlow_.
bool CMainFrame::runFlow(CQServer& selected, std::function<void(CQServer& copy)> work,
                         std::shared_ptr<std::atomic<bool>> cancelled)
{
    if (joinRunning_)
        return false;
    // The worker works on a copy: the document's server may be refreshed or deleted
    // while the flow runs.
    auto copy = std::make_shared<CQServer>(selected.ip(), selected.port(), selected.kind);
    copy->copyQueryResults(selected);
    {
        std::scoped_lock guard(selected.lock);
        copy->rules = selected.rules;
        for (const auto& player : selected.playerList)
            copy->playerList.push_back(std::make_unique<CQPlayer>(*player));
    }
    copy->agentState = selected.agentState.load();
    // flowCopy_ and flowOriginal_ let refreshServer map a refresh request for the copy back to the
    // document's server.
    flowCopy_ = copy.get();
    flowOriginal_ = &selected;
    // Joined before it is replaced: assigning to a joinable std::thread would terminate the
    // program.
    if (joinThread_.joinable())
        joinThread_.join();  // it has ended: joinFinished ran
    joinRunning_ = true;
    // A caller that passes its own flag shares it with its work; otherwise a fresh flag serves
    // cancelFlow alone.
    flowCancelled_ = cancelled ? std::move(cancelled) : std::make_shared<std::atomic<bool>>(false);
    beginWait();
    updateCommands();
    joinThread_ = std::thread([this, copy, work = std::move(work)] {
        work(*copy);
        QMetaObject::invokeMethod(
            this, [this] { joinFinished(); }, Qt::QueuedConnection);
    });
    return true;
}

bool CMainFrame::cancelFlow()
{
    if (!joinRunning_)
        return false;
    // The flow sees the flag between its steps; a waiting exchange or query ends at once
    // when its engine stops. Nothing here waits for the flow thread.
    if (flowCancelled_)
        flowCancelled_->store(true);
    agentEngine_->stop();
    return true;
}

bool CMainFrame::joinSelected(bool observe, int commandLine)
{
    CQServer* selected = selectedServer();
    if (!selected)
        return false;
    // The worker reads its own copy of the game settings rather than state_.
    auto games = std::make_shared<std::array<GameSettings, 4>>(state_.games);
    const bool profiles = state_.settings.usePlayerProfiles;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    return runFlow(
        *selected,
        [this, games, profiles, observe, commandLine, cancelled](CQServer& server) {
            JoinContext ctx{registry_, *games, profiles, *joinSink_};
            ctx.cancelled = cancelled.get();
            JoinServer(ctx, server, observe, commandLine);
        },
        cancelled);
}

// Names for a kick come from one of three places. With a player list focused, they are its
// selected rows in row order. Otherwise they come from the tree's player node. Failing that, when
// the list shows players without focus, they are its selected rows in selection order.
std::vector<std::string> CMainFrame::selectedPlayerNames() const
{
    std::vector<std::string> names;
    if (listModel_->mode() == ListMode::Players && listHasFocus()) {
        QModelIndexList rows = list_->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row() < b.row(); });
        for (const QModelIndex& row : rows)
            names.push_back(listModel_->playerNameAt(row.row()));
        return names;
    }
    TreeNode* node = selectedNode();
    if (node && node->kind() == ItemKind::Player)
        names.push_back(node->playerName);
    else if (listModel_->mode() == ListMode::Players)
        for (const QModelIndex& row : list_->selectionModel()->selectedRows())
            names.push_back(listModel_->playerNameAt(row.row()));
    return names;
}

void CMainFrame::kickSelectedPlayers(bool askForAll)
{
    CQServer* server = selectedServer();
    const std::vector<std::string> names = selectedPlayerNames();
    if (!server || names.empty())
        return;
    // The agent engine must already be receiving or open now; a failed open quits without a
    // message.
    if (!agentEngine_->receiving() && !agentEngine_->open())
        return;
    agentEngine_->resetStop();
    AgentContext ctx{*agentClient_, *hosts_, *joinSink_, registry_};
    const bool confirm = state_.settings.confirmKick;
    runFlow(*server, [ctx, names, confirm, askForAll, this](CQServer& copy) {
        // Each name takes one player of the copy: two players may share a name.
        std::vector<const CQPlayer*> players;
        for (const std::string& name : names)
            for (const auto& p : copy.playerList)
                if (p->name == name && std::find(players.begin(), players.end(), p.get()) == players.end()) {
                    players.push_back(p.get());
                    break;
                }
        if (players.empty())
            return;
        // One player without askForAll goes through the single kick; several players, or a request
        // from Delete, go through the batch flow.
        if (players.size() == 1 && !askForAll)
            KickFlow(ctx, copy, *players.front(), confirm, *agentEngine_);
        else
            KickPlayersFlow(ctx, copy, players, confirm, kKickSelectedPlayers, *agentEngine_);
    });
}

void CMainFrame::agentCommand(Command id)
{
    CQServer* server = selectedServer();
    if (!server)
        return;
    // Check Agent is a refresh with the agent flag, not a flow; Kick Player reuses the player kick
    // without the ask-for-all mode.
    if (id == Command::CheckAgent) {
        if (TreeNode* node = core_->tree().findServerNode(server))
            core_->refreshItem(*node, RequestFlag::AgentCheck, false);
        return;
    }
    if (id == Command::KickPlayer) {
        kickSelectedPlayers(false);
        return;
    }
    if (!agentEngine_->receiving() && !agentEngine_->open())
        return;
    agentEngine_->resetStop();
    AgentContext ctx{*agentClient_, *hosts_, *joinSink_, registry_};
    if (id == Command::AgentLogon)
        runFlow(*server, [ctx](CQServer& copy) { LogonFlow(ctx, copy); });
    else if (id == Command::AgentLogoff)
        runFlow(*server, [ctx](CQServer& copy) { LogoffFlow(ctx, copy); });
}

// Runs on the interface thread through the queued call, after the worker has returned from its
// work. afterFlow_ is cleared before it runs, so it runs once per flow.
void CMainFrame::joinFinished()
{
    if (joinThread_.joinable())
        joinThread_.join();
    joinRunning_ = false;
    endWait();
    updateCommands();
    if (auto after = std::exchange(afterFlow_, nullptr))
        after();
}

// A refresh naming the flow's copy is sent to the document's server; with no core or no node,
// nothing happens.
void CMainFrame::refreshServer(const CQServer* server)
{
    if (server == flowCopy_)
        server = flowOriginal_;
    if (TreeNode* node = core_ ? core_->tree().findServerNode(server) : nullptr)
        core_->refreshItem(*node, {}, false);
}

}  // namespace pellix::ui
