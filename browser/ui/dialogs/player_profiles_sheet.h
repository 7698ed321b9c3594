#pragma once
// The Player Profiles sheet: one `CPgPlayer` page per game family (Quake/QuakeWorld,
// Hexen II, Quake II) editing that family's profiles: name, colours with swatches, skin
// with its PCX preview and Zoom, cfg file, and the player variables. OK hands each
// family to be saved; Cancel hands nothing.
#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "browser/model/game_table.h"
#include "browser/model/player_profiles.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace pellix::dialogs {

// A picture of Quake colour row 0..13 (values outside are clamped) as 16 by 16 pixels.
QPixmap colourSwatch(int colour);

class CPgPlayer : public QWidget {
    Q_OBJECT
public:
    CPgPlayer(const GameInfo& game, const GameSettings& settings, const ProfileFamily& family,
              QWidget* parent = nullptr);
    // The family as edited; the default is the profile chosen in the drop-down.
    const ProfileFamily& family() const { return family_; }
    const GameInfo& game() const { return game_; }
    // Shows one player instead of a family: the profile controls go, the edits become
    // read-only and the other controls disabled; skin and variables show only for a
    // QuakeWorld server.
    void setReadOnly(bool quakeWorldServer);

private:
    void showProfile(int index);
    void updateDelete();
    void loadPreview();
    void fillVars();
    PlayerProfile& current() { return family_.profiles[static_cast<std::size_t>(family_.defaultIndex)]; }
    std::string skinsFolder() const;

    const GameInfo& game_;
    GameSettings settings_;
    ProfileFamily family_;
    bool showing_ = false;
    QImage preview_;
    QComboBox* profile_;
    QPushButton* new_;
    QPushButton* delete_;
    QLineEdit* name_;
    QSpinBox* top_;
    QSpinBox* bottom_;
    QLabel* topSwatch_;
    QLabel* bottomSwatch_;
    QComboBox* skin_;
    QLabel* previewArea_;
    QLabel* previewMessage_;
    QPushButton* zoom_;
    QComboBox* cfg_;
    QPushButton* editCfg_;
    QTreeWidget* vars_;
    QLineEdit* field_;
    QLineEdit* value_;
    QPushButton* add_;
    QPushButton* del_;
};

// "%s Properties" for one player of a queried server; nothing is saved.
class PlayerPropertiesSheet : public QDialog {
    Q_OBJECT
public:
    // name: the player's name as shown; the skin preview comes from the QuakeWorld game
    // folder in settings.
    PlayerPropertiesSheet(const QString& name, int top, int bottom, const std::string& skin, int serverKind,
                          const GameSettings& settings, QWidget* parent = nullptr);
    CPgPlayer* page() const { return page_; }

private:
    CPgPlayer* page_;
};

class PlayerProfilesSheet : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const GameInfo&, const ProfileFamily&)>;
    using Load = std::function<ProfileFamily(const GameInfo&)>;
    // games: the settings of the four games in game-table order.
    PlayerProfilesSheet(const std::array<GameSettings, 4>& games, Load load, Save save, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }
    void accept() override;

private:
    Save save_;
    QTabWidget* tabs_;
};

}  // namespace pellix::dialogs
