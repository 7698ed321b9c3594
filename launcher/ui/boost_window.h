#pragma once
// frmBoost: what Zuvuvu Devad writes into boost.cfg: the player name (edited with the name
// maker and previewed in the game's characters), mouse look, transparent water,
// crosshair and field of vision, and links to the maker's pages.
#include "launcher/ui/borderless_window.h"

#include <QImage>

namespace ost {

struct LauncherContext;
class FlatButton;

// The addresses behind the window's three links.
inline constexpr const char* kLauncherSiteAddress = "https://varnel-launcher.example/";
inline constexpr const char* kVarnelSiteAddress = "https://varnel.example/";
inline constexpr const char* kDunmereGuidesAddress = "https://dunmere.example/guides/";

class frmBoost : public BorderlessDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 6390;
    static constexpr int kHeightTwips = 4935;

    // nameHolder keeps the drawn player name (the worker window's Picture3).
    frmBoost(LauncherContext& context, QWidget* owner, QImage* nameHolder = nullptr);

    // n = 15 name-maker flag, 16 mouse look, 17 transparent water, 18 crosshair, 19 field
    // of vision; other n do nothing.
    void RefreshBoostOption(int n);
    // The player name drawn on its black canvas, as PicDisplayName shows it.
    QImage namePicture() const { return namePicture_; }
    // Runs the name maker on the player name and takes its answer.
    void editName();

private:
    FlatButton* addButton(const char* name, const QString& caption, QRect twips);
    void cycle(std::int16_t& field, int option);
    void drawName();

    LauncherContext& context_;
    QImage* nameHolder_;
    QImage ownHolder_;
    QImage namePicture_;
    FlatButton* nameMaker_ = nullptr;
    FlatButton* edit_ = nullptr;
    FlatButton* mouseLook_ = nullptr;
    FlatButton* water_ = nullptr;
    FlatButton* crosshair_ = nullptr;
    FlatButton* fov_ = nullptr;
    QLabel* nameDisplay_ = nullptr;
};

}  // namespace ost
