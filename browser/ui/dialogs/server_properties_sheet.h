#pragma once
// The server properties sheet: "General" (what the last query returned, the rules, a
// reverse lookup and Visit URL) and "Pellix Settings" (the server's join preferences).
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/model/server_prefs.h"

class QLabel;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace pellix {
class CQServer;
}

namespace pellix::dialogs {

// What the sheet shows of a server, copied under the server's lock.
struct ServerSnapshot {
    std::string name;
    std::uint32_t ip = 0;    // network byte order
    std::uint16_t port = 0;  // host byte order
    std::string map;
    int players = 0;
    int maxPlayers = 0;
    int kind = 0;
    std::vector<std::pair<std::string, std::string>> rules;
    static ServerSnapshot of(const CQServer& server);
};

// The address a rule value may be opened at: values with a dot and no at-sign that are
// http or https addresses, or bare names ("www.example.com/x", taken as http). Any other
// scheme, white space or control characters give nothing.
std::optional<std::string> visitUrlTarget(const std::string& value);

// Opens an address with the desktop's handler, the address as one argument; no shell.
using UrlOpener = std::function<void(const std::string&)>;
// A reverse lookup of an address in network byte order; runs off the interface thread.
using ReverseResolver = std::function<std::optional<std::string>(std::uint32_t)>;

inline constexpr const char* kCouldNotResolveName = "Could not resolve name.";

class CServPropPg : public QWidget {
    Q_OBJECT
public:
    CServPropPg(const ServerSnapshot& server, UrlOpener opener, ReverseResolver resolver, QWidget* parent = nullptr);

private:
    void updateVisit();
    void visit();

    ServerSnapshot server_;
    UrlOpener opener_;
    ReverseResolver resolver_;
    QLabel* dns_;
    QPushButton* getDns_;
    QTreeWidget* rules_;
    QPushButton* visit_;
};

class CPgSrvPX : public QWidget {
    Q_OBJECT
public:
    // gameFolders: the sub-folders of the server game's folder, offered for "&Game:".
    CPgSrvPX(const ServerSnapshot& server, const std::vector<std::string>& gameFolders, QWidget* parent = nullptr);
    void load(const ServerPrefs& prefs);
    void save(ServerPrefs& prefs) const;

Q_SIGNALS:
    void changed();

private:
    QComboBox* game_;
    QPlainTextEdit* commands_;
    QLineEdit* player_;
    QLineEdit* observer_;
};

// Caption "%s Properties" with the server name. OK and Apply hand the preferences to
// save; Cancel hands nothing.
class ServerPropertiesSheet : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        UrlOpener openUrl;              // default: the desktop's handler
        ReverseResolver reverseLookup;  // default: the system's reverse lookup
        std::function<void(const ServerPrefs&)> savePrefs;
    };
    ServerPropertiesSheet(const ServerSnapshot& server, const ServerPrefs& prefs,
                          const std::vector<std::string>& gameFolders, Hooks hooks, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }
    void accept() override;

private:
    void apply();

    Hooks hooks_;
    QTabWidget* tabs_;
    CPgSrvPX* settings_;
    QDialogButtonBox* buttons_;
};

// The sub-folders of a folder, sorted, without "." and "..".
std::vector<std::string> subFolders(const std::string& folder);

}  // namespace pellix::dialogs
