#pragma once
// The General Settings sheet: Command Lines, Preferences, Filters, Refresh and QW Masters.
// Pages copy their data in when the sheet opens and write it back only on OK; the
// Command Lines page also stores the shown game's entry when another game is chosen.
#include <QDialog>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "browser/model/address_entry.h"
#include "browser/model/browser_settings.h"
#include "browser/model/game_table.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace pellix::dialogs {

// The Command Lines page works on the live per-game entries: a game switch stores the
// shown game's folder and lines there at once, OK stores the shown game.
class CLaunchPg : public QWidget {
    Q_OBJECT
public:
    explicit CLaunchPg(std::array<GameSettings, 4>& games, QWidget* parent = nullptr);
    // Shows the first game.
    void load();
    // Stores the shown game's folder and lines into its entry.
    void save();
    int shownGame() const { return shown_; }
    // The engines the "Engines found" list offers (detected on PATH and in /usr/games
    // when the page is made); the shown game's list is filled again.
    void setFoundEngines(std::vector<platform::FoundEngine> found);

private:
    void showGame(int index);
    void showEngines();
    void showProgram();
    void onAddEngine();
    void updateButtons();
    void onNew();
    void onDelete();
    void onMove(int step);
    void onBrowse();

    std::array<GameSettings, 4>& games_;
    int shown_ = -1;
    QComboBox* game_;
    QLineEdit* folder_;
    QPushButton* browse_;
    QTreeWidget* list_;
    QLineEdit* line_;
    QPushButton* new_;
    QPushButton* delete_;
    QPushButton* up_;
    QPushButton* down_;
    QComboBox* engines_;
    QPushButton* addEngine_;
    QLabel* program_;
    std::vector<platform::FoundEngine> found_;
};

class CPgPref : public QWidget {
    Q_OBJECT
public:
    explicit CPgPref(QWidget* parent = nullptr);
    void load(const BrowserSettings& s);
    void save(BrowserSettings& s) const;

private:
    QCheckBox* autoload_;
    QCheckBox* confirmDeletion_;
    QCheckBox* confirmKick_;
    QCheckBox* doubleClick_;
    QCheckBox* showAddresses_;
    QCheckBox* showPorts_;
};

class CFilterPg : public QWidget {
    Q_OBJECT
public:
    explicit CFilterPg(QWidget* parent = nullptr);
    // The ping limit and player counts the page shows when the store held none.
    static constexpr int kInitialMaxPing = 750;
    static constexpr int kInitialMinPlayers = 1;
    static constexpr int kInitialMaxPlayers = 32;
    void load(const BrowserSettings& s, const StoredFilterNumbers& stored);
    void save(BrowserSettings& s) const;

private:
    void updateEnabled();

    QCheckBox* enable_;
    QRadioButton* deleteServers_;
    QRadioButton* hideServers_;
    QCheckBox* doPing_;
    QSpinBox* ping_;
    QCheckBox* noResponse_;
    QCheckBox* full_;
    QCheckBox* empty_;
    QCheckBox* lessThan_;
    QSpinBox* less_;
    QCheckBox* moreThan_;
    QSpinBox* more_;
    QList<QWidget*> dependents_;
};

class CServerPg : public QWidget {
    Q_OBJECT
public:
    explicit CServerPg(QWidget* parent = nullptr);
    void load(const BrowserSettings& s);
    void save(BrowserSettings& s) const;

private:
    QSpinBox* threads_;
    QSpinBox* seconds_;
    QSpinBox* tries_;
    QSpinBox* wait_;
};

class CPgMasters : public QWidget {
    Q_OBJECT
public:
    explicit CPgMasters(QWidget* parent = nullptr);
    void load(const std::vector<AddressEntry>& masters);
    void save(std::vector<AddressEntry>& masters) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill(int select);
    // The master the address and port boxes name, or nullopt when they name none.
    std::optional<AddressEntry> typedMaster() const;
    int matchingRow() const;
    void sizeColumns();
    void onAddressTyped();
    void onRowSelected();
    void onAliasEdited();
    void updateButtons();

    std::vector<AddressEntry> masters_;
    bool syncing_ = false;
    QTreeWidget* list_;
    QLineEdit* address_;
    QLineEdit* port_;
    QLineEdit* alias_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* reset_;
};

// Caption "General Settings". On OK the values go into the state and applied() is
// emitted with the settings as they were before, so the owner can give the refresh
// workers their new tries, wait and thread count and redraw what the show flags change.
class GeneralSettingsSheet : public QDialog {
    Q_OBJECT
public:
    explicit GeneralSettingsSheet(BrowserState& state, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }
    void accept() override;

Q_SIGNALS:
    void applied(const pellix::BrowserSettings& before);

private:
    BrowserState& state_;
    QTabWidget* tabs_;
    CLaunchPg* launch_;
    CPgPref* pref_;
    CFilterPg* filter_;
    CServerPg* server_;
    CPgMasters* masters_;
    QDialogButtonBox* buttons_;
};

}  // namespace pellix::dialogs
