#pragma once
// The agent management sheet: a logged-on user runs the Tolvane agent of a game
// server's host through the pages Console, Game Servers, Tolvane Users, Diagnostics and
// System, as the user's rights allow. The sheet has its own engine and client; every
// exchange runs on a thread of its own while the window shows a wait cursor and stays
// responsive, one exchange at a time. Closing the sheet stops the engine and leaves a
// running exchange to end on its own.
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/join/agent_texts.h"
#include "browser/join/credential_block.h"
#include "browser/join/tolvane_client.h"
#include "browser/net/udp_engine.h"
#include "browser/ui/dialogs/background_call.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace pellix::dialogs {

inline constexpr const char* kUnableToInitConsole = "Unable to initialize management console.";
inline constexpr const char* kServerNotLaunched = "Quake server not currently launched.";
inline constexpr const char* kUserNeedsName = "User must have a name.";
inline constexpr const char* kUserNeedsPassword = "User must have a password.";
inline constexpr const char* kUnchangedPassword = "UNCHANGED\n";

// The server the sheet manages.
struct ManagedServer {
    std::uint32_t ip = 0;    // network order
    std::uint16_t port = 0;  // the game server's
};

// The console's choices and history: read when the sheet opens, handed back when it closes.
struct ConsoleChoices {
    bool autoRefresh = true;
    int autoRefreshSeconds = 10;
    bool fullRefresh = true;
    std::vector<std::string> history;  // newest first
};

// A server "&Add Servers to Pellix" hands to the document.
struct AgentGameServer {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    int kind = 0;
};

// The agent's shared state: engine and client live as long as the sheet or a running
// exchange needs them.
struct AgentLink {
    UdpEngine engine;
    TolvaneClient client{engine};
    std::uint32_t address = 0;
};

class CTolvaneSheet;

// What every page shares: the link, the busy state and the error box.
class AgentPage : public QWidget {
    Q_OBJECT
public:
    AgentPage(CTolvaneSheet& sheet, QWidget* parent = nullptr);
    virtual void activate() {}
    virtual void leave() {}

protected:
    CTolvaneSheet& sheet_;
};

class CServerConsolePg;
class CServerLaunchPg;
class CPgUser;
class CPgVitals;
class CPgSysInfo;

class CTolvaneSheet : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::uint16_t agentPort = kAgentPort;
        int attempts = 2;
        int waitMs = 1500;
        std::uint32_t credentialKey = kDefaultCredentialKey;
        std::uint32_t multiplier = 0;  // the server's agentState, for user updates
        std::function<void(const std::vector<AgentGameServer>&)> addServers;
    };
    CTolvaneSheet(const ManagedServer& server, const TolvaneUser& user, const ConsoleChoices& choices, Options options,
                  QWidget* parent = nullptr);
    ~CTolvaneSheet() override;

    // The engine opened; when not, the owner shows kUnableToInitConsole and does not run the sheet.
    bool opened() const { return opened_; }
    QTabWidget* tabs() const { return tabs_; }
    ConsoleChoices& choices() { return choices_; }
    const ConsoleChoices& choices() const { return choices_; }
    const TolvaneUser& user() const { return user_; }
    std::uint32_t address() const { return server_.ip; }
    std::string addressText() const;
    const Options& options() const { return options_; }

    // The port the sheet works on (the launch page sets it when left) and its running state.
    std::uint16_t port() const { return server_.port; }
    void setPort(std::uint16_t port, bool running);

    // One exchange on a thread of its own. `work` runs there with the client; `done` runs
    // on the interface thread afterwards, while the sheet still counts as busy (its error
    // boxes included), unless the sheet was closed meanwhile. False when one runs already.
    template <typename Result> bool run(std::function<Result(TolvaneClient&)> work, std::function<void(Result&)> done);
    bool busy() const { return busy_; }

    // ShowTolvaneError for the client's last failure (its refusal text when it refused).
    void showClientError();
    void showError(std::int32_t code, const std::string& refusal = {});
    // Yes/No asked first, captioned "Pellix".
    bool askFirst(const QString& question);

    void done(int result) override;

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void pageChanged(int index);
    void setBusy(bool busy);
    void closeLink();

    ManagedServer server_;
    TolvaneUser user_;
    ConsoleChoices choices_;
    Options options_;
    std::shared_ptr<AgentLink> link_;
    bool opened_ = false;
    bool busy_ = false;
    bool closed_ = false;
    bool finishing_ = false;  // a `done` runs
    bool chained_ = false;    // and started the next exchange
    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    AgentPage* current_ = nullptr;
};

// The port a sheet for this user and server starts on (ManagedPort of the agent flows).
std::uint16_t sheetPort(const TolvaneUser& user, std::uint16_t serverPort);

// The pages a user's rights give, in order: "Console", "Game Servers", "Tolvane Users",
// "Diagnostics", "System".
std::vector<std::string> sheetPages(std::uint32_t rights);

// Detailed Server Status of one launch row.
class CServerStatusDlg : public QDialog {
    Q_OBJECT
public:
    CServerStatusDlg(const LaunchSettingsReply& row, QWidget* parent = nullptr);
};
// A file time (UTC, 100 ns since 1601) as local date and time, "Unknown" for 0.
QString fileTimeText(std::uint64_t fileTime);

template <typename Result>
bool CTolvaneSheet::run(std::function<Result(TolvaneClient&)> work, std::function<void(Result&)> done)
{
    // A `done` may start the next exchange itself (a page's first refresh): the sheet
    // then stays busy without a gap.
    if (closed_ || !link_ || (busy_ && !(finishing_ && !chained_)))
        return false;
    if (finishing_)
        chained_ = true;
    else
        setBusy(true);
    std::shared_ptr<AgentLink> link = link_;
    runInBackground<std::shared_ptr<Result>>(
        this, [link, work = std::move(work)]() { return std::make_shared<Result>(work(link->client)); },
        [this, done = std::move(done)](std::shared_ptr<Result> result) {
            finishing_ = true;
            chained_ = false;
            if (!closed_)
                done(*result);
            finishing_ = false;
            if (!chained_)
                setBusy(false);
            chained_ = false;
        });
    return true;
}

}  // namespace pellix::dialogs
