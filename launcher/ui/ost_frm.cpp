/*
 * Builds the launcher's main window with fixed, twips-based geometry and keeps its buttons in step
 * with the run's settings record. Each option button's click changes one settings field and then
 * calls RefreshOption with that option's number, which normalises the field and rewrites the
 * caption; for the renderer it also reapplies ButtonPermissions. Pictures are loaded by number
 * from the picture pack, and any failure gives an empty picture. Starting the engine hands
 * RememberPositionAndWatch to the launch call, and the 50 ms timer then restores the window
 * position until the watched process ends. Closing the window hands control to FinishAndExit.
 */
#include "launcher/ui/ost_frm.h"

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/file_listing.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/help_texts.h"
#include "launcher/core/option_captions.h"
#include "launcher/core/picturepack.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/launching/actions.h"
#include "launcher/launching/browser_handoff.h"
#include "launcher/ui/box_text.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/scroll_table.h"
#include "launcher/ui/window_drag.h"
#include "platform/fs.h"

#include <QCloseEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>

namespace ost {

namespace {

// Caption text for an option's value, converted for display.
QString Caption(OptionCaption option, int value) { return ToDisplayText(CaptionOf(option, value)); }

// All geometry in this file is written in twips and turned into pixels by the look helpers.
QRect Twips(int x, int y, int width, int height) { return look::TwipRect(x, y, width, height); }

}  // namespace

OSTfrm::OSTfrm(LauncherContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), context_(context)
{
    WriteLog("Begin OST user interface initialization ...");
    // Comes before the WindowPicture calls for the title and marker pictures below.
    look::LoadWindowPictures();
    setObjectName(QStringLiteral("OSTfrm"));
    setFixedSize(look::TwipsToPixels(kWidthTwips), look::TwipsToPixels(kHeightTwips));
    setFont(look::BodyFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look::BodyBack());
    pal.setColor(QPalette::WindowText, look::BodyText());
    setPalette(pal);
    setAutoFillBackground(true);

    title_ = addImage("imgTitle", Twips(120, 120, 9300, 750));
    title_->setPixmap(look::WindowPicture(QStringLiteral("title_main.png")));
    titleText_ = new QLabel(QStringLiteral("Includes Rododaza VI/ZovUvedi 1.32 for Single Player"), this);
    titleText_->setObjectName(QStringLiteral("labTitle"));
    titleText_->setGeometry(Twips(3900, 240, 4875, 315));
    titleText_->setAlignment(Qt::AlignCenter);
    look::PaintLabel(titleText_, look::TitleText(), look::TitleBack());
    // The callback given to each drag area centres the window. Both the title picture and the text
    // over it act as drag handles.
    new WindowDragArea(title_, [this] { centreOnScreen(); });
    new WindowDragArea(titleText_, [this] { centreOnScreen(); });

    close_ = addButton("btnClose", QStringLiteral("X"), Twips(8880, 240, 375, 375));
    close_->setColors(look::TitleText(), look::TitleBack());
    close_->setToolTip(QStringLiteral("Close"));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    more_ = addButton("btnMoreSettings", QStringLiteral("More"), Twips(2040, 960, 1515, 375));
    connect(more_, &QPushButton::clicked, this, [this] {
        if (openers_.moreOptions)
            openers_.moreOptions(*this);
    });

    // s is the run's settings record. The lambdas below change its fields in place, then refresh
    // the option with the matching number.
    LauncherSettings& s = context_.settings;
    renderer_ = addButton("btnRenderer", QStringLiteral("Renderer: OpenGL"), Twips(120, 1440, 2295, 375));
    // cycle steps the field by one. Keeping it in range is left to RefreshOption's normalisation.
    connect(renderer_, &QPushButton::clicked, this, [this, &s] { cycle(s.Renderer, 1); });
    resolution_ = addButton("btnResolution", QStringLiteral("Screen: Fastest"), Twips(120, 1920, 2295, 375));
    connect(resolution_, &QPushButton::clicked, this, [this, &s] { cycle(s.Resolution, 2); });
    colorDepth_ = addButton("btnColorDepth", QStringLiteral("Color Depth: Fastest"), Twips(120, 2400, 2295, 375));
    connect(colorDepth_, &QPushButton::clicked, this, [this, &s] { cycle(s.ColorDepth, 3); });

    gammaPicture_ = addImage("imgGammaDisplay", Twips(120, 2880, 2280, 1710));
    gammaPicture_->setScaledContents(true);
    gammaDown_ = addButton("btnGammaIncr", QStringLiteral("-"), Twips(120, 4680, 675, 375));
    // Gamma is stepped directly rather than cycled. RefreshOption(4) then passes the new step
    // through ClampGammaStep.
    connect(gammaDown_, &QPushButton::clicked, this, [this, &s] {
        s.GammaStep = static_cast<std::int16_t>(s.GammaStep - 1);
        RefreshOption(4);
    });
    // This button only shows the gamma text: it has no click handler, takes no focus and keeps the
    // arrow cursor.
    gammaValue_ = addButton("btnGammaDisplay", QString(), Twips(930, 4680, 675, 375));
    QFont bold = look::BodyFont();
    bold.setBold(true);
    gammaValue_->setFont(bold);
    gammaValue_->setCursor(Qt::ArrowCursor);
    gammaValue_->setFocusPolicy(Qt::NoFocus);
    gammaUp_ = addButton("btnGammaDecr", QStringLiteral("+"), Twips(1740, 4680, 675, 375));
    connect(gammaUp_, &QPushButton::clicked, this, [this, &s] {
        s.GammaStep = static_cast<std::int16_t>(s.GammaStep + 1);
        RefreshOption(4);
    });

    directInput_ = addButton("btnDINPUT", QStringLiteral("Direct Input Mouse: ON"), Twips(120, 5160, 2295, 375));
    connect(directInput_, &QPushButton::clicked, this, [this, &s] { cycle(s.DirectInput, 5); });
    cdAudio_ = addButton("btnCDAudio", QStringLiteral("CD-ROM Audio: OFF"), Twips(120, 5580, 2295, 375));
    connect(cdAudio_, &QPushButton::clicked, this, [this, &s] { cycle(s.CdAudio, 6); });
    configBoost_ = addButton("btnConfigBoost", QStringLiteral("Zuvuvu Devad: "), Twips(120, 6000, 2295, 375));
    connect(configBoost_, &QPushButton::clicked, this, [this, &s] { cycle(s.ConfigBoost, 10); });
    xtras_ = addButton("btnXtras", QStringLiteral("..."), Twips(2520, 6000, 675, 375));
    connect(xtras_, &QPushButton::clicked, this, [this] {
        if (openers_.boostOptions)
            openers_.boostOptions(*this);
    });
    connectType_ = addButton("btnConnectType", QStringLiteral("Connect: Default"), Twips(120, 6420, 2295, 375));
    connect(connectType_, &QPushButton::clicked, this, [this, &s] { cycle(s.ConnectType, 8); });

    // The "?" buttons beside renderer, screen, colour depth, DirectInput, CD audio, connect.
    const std::pair<int, int> helps[] = {{1, 1440}, {2, 1920}, {3, 2400}, {5, 5160}, {6, 5580}, {8, 6420}};
    // Each help number equals the RefreshOption number of the option beside it, and top equals
    // that option's row. showHelp shows nothing for a number whose entry has an empty title.
    for (const auto& [entry, top] : helps) {
        FlatButton* help = addButton("", QStringLiteral("?"), Twips(2520, top, 375, 375));
        help->setObjectName(QStringLiteral("btnHelp%1").arg(entry));
        connect(help, &QPushButton::clicked, this, [this, entry] { showHelp(entry); });
    }

    singlePlayerPicture_ = addImage("imgSinglePlayer", Twips(3840, 1440, 2280, 1710));
    singlePlayerPicture_->setScaledContents(true);
    marker_ = addImage("imgSPMarker", Twips(6360, 1500, 330, 270));
    marker_->setPixmap(look::WindowPicture(QStringLiteral("marker.png")));
    marker_->setScaledContents(true);
    const QString entryCaptions[] = {QStringLiteral("Start Map"), QStringLiteral("Hollow Barrow"),
                                     QStringLiteral("Vessmoor")};
    // Entries sit 420 twips apart, starting at the renderer row's top. Clicking one stores its
    // index 0..2 as SinglePlayerChoice, and option 9 then moves the marker and swaps the picture.
    for (int i = 0; i < 3; ++i) {
        entries_[i] = addButton("", entryCaptions[i], Twips(6780, 1440 + 420 * i, 2640, 375));
        entries_[i]->setObjectName(QStringLiteral("btnSPToggle%1").arg(i));
        connect(entries_[i], &QPushButton::clicked, this, [this, &s, i] {
            s.SinglePlayerChoice = static_cast<std::int16_t>(i);
            RefreshOption(9);
        });
    }
    startSinglePlayer_ = addActionButton("btnActionStartSinglePlayer", QStringLiteral("Play Single Player"),
                                         Twips(6780, 2760, 2640, 375));
    connect(startSinglePlayer_, &QPushButton::clicked, this, &OSTfrm::startSinglePlayer);

    demoList_ = new ScrollTable(this);
    demoList_->setObjectName(QStringLiteral("ScrollTable1"));
    demoList_->move(look::TwipsToPixels(5340), look::TwipsToPixels(3780));
    demoList_->setCaption(QStringLiteral("Demo List"));
    demoList_->setCaptionBackColor(QColor(90, 73, 57));
    demoList_->setCaptionBottom(QString());
    demoList_->setRowsBackColor(QColor(198, 156, 115));
    demoList_->setRowsPixelWidth(269);
    demoList_->setRowsShown(3);
    // Selecting a row plays it through the same playDemo as the View in Window button.
    connect(demoList_, &ScrollTable::Selected, this, &OSTfrm::playDemo);

    playDemo_ = addActionButton("btnPlayDemo", QStringLiteral("View in Window"), Twips(3660, 3810, 1575, 375));
    connect(playDemo_, &QPushButton::clicked, this, &OSTfrm::playDemo);
    about_ = addButton("btnAbout", QStringLiteral("About"), Twips(3660, 5310, 1575, 375));
    connect(about_, &QPushButton::clicked, this, [this] {
        const HelpEntry about = AboutBox();
        context_.dialogs.messageBox(about.text, about.title, MessageKind::OkCancel);
    });
    connectionHelp_ = addButton("btnHelpConnection", QStringLiteral("Connection Help"), Twips(3660, 6420, 1695, 375));
    connect(connectionHelp_, &QPushButton::clicked, this, [this] {
        const HelpEntry help = ConnectionHelp();
        context_.dialogs.messageBox(help.text, help.title, MessageKind::OkCancel, false, picture(help.picture));
    });
    helpForum_ = addButton("btnHelpForum", QStringLiteral("Help"), Twips(5400, 6420, 855, 375));
    connect(helpForum_, &QPushButton::clicked, this, [this] {
        if (openers_.helpLinks)
            openers_.helpLinks(*this);
    });
    pellix_ = addActionButton("btnPellix", QStringLiteral("Server Browser"), Twips(6300, 6420, 1560, 375));
    connect(pellix_, &QPushButton::clicked, this, [this] { StartServerBrowser(context_); });
    plainStart_ = addActionButton("btnVanillaStart", QStringLiteral("Plain Start"), Twips(7920, 6420, 1500, 375));
    connect(plainStart_, &QPushButton::clicked, this, &OSTfrm::plainStart);

    // The timer is started only by RememberPositionAndWatch, and tick stops it once the watched
    // process is gone.
    timer10_ = new QTimer(this);
    timer10_->setObjectName(QStringLiteral("Timer10"));
    timer10_->setInterval(50);
    connect(timer10_, &QTimer::timeout, this, &OSTfrm::tick);

    // The arrows of the demo list stay empty: its bands are clicked to page.
    demoList_->LoadArrow1(QPixmap());
    demoList_->LoadArrow2(QPixmap());
    // Every option is refreshed once so the captions match the loaded settings. 1 comes before 10,
    // so ButtonPermissions has set the faces that option 10 may recolour. 9 runs last. 7 falls to
    // RefreshOption's default and does nothing.
    for (int option : {1, 2, 3, 4, 5, 6, 8, 7, 10, 9})
        RefreshOption(option);
    // Renamed after the refresh. Option 9 already uses the same flag to show picture 26 for this
    // entry.
    if (context_.state.mapPackPresent)
        entries_[1]->setText(QStringLiteral("The Halvorn"));
    // When no demo is found, listDemos disables View in Window.
    listDemos();
    setWindowTitle(ToDisplayText(std::string(kDisplayName)));
    WriteLog("Start OST ...");
}

FlatButton* OSTfrm::addButton(const char* name, const QString& caption, QRect rect)
{
    return AddWindowButton(this, name, caption, rect);
}

// Action buttons differ from the others only in their action colours and bold face.
FlatButton* OSTfrm::addActionButton(const char* name, const QString& caption, QRect rect)
{
    FlatButton* button = addButton(name, caption, rect);
    button->setColors(look::ActionText(), look::ActionBack());
    QFont bold = look::BodyFont();
    bold.setBold(true);
    button->setFont(bold);
    return button;
}

QLabel* OSTfrm::addImage(const char* name, QRect rect)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    return label;
}

// The 16-bit field may leave its range here; RefreshOption(option) normalises it before showing
// it.
void OSTfrm::cycle(std::int16_t& field, int option)
{
    field = static_cast<std::int16_t>(field + 1);
    RefreshOption(option);
}

// Returns a picture from the pack as raw bytes. A negative number, or any load result other than
// kSuccess, gives an empty string, so callers show no picture instead of failing.
std::string OSTfrm::picture(int number)
{
    if (number < 0)
        return {};
    const PackedPicture packed = LoadPackedPicture(context_.dialogs, context_.state.picturePackPath, number);
    return packed.result == kSuccess ? packed.bytes : std::string();
}

// fromRawData borrows bytes' storage without copying, so the array is used only inside this
// statement, while bytes is still alive.
void OSTfrm::showPicture(QLabel* label, int number)
{
    const std::string bytes = picture(number);
    label->setPixmap(QPixmap::fromImage(
        look::PictureFromBytes(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))));
}

void OSTfrm::RefreshOption(int n)
{
    LauncherSettings& s = context_.settings;
    switch (n) {
    case 1:
        renderer_->setText(Caption(OptionCaption::Renderer, NormaliseOptionField(s.Renderer, option_max::Renderer)));
        // The renderer decides which other options are usable, so every renderer change reapplies
        // the permissions.
        ButtonPermissions();
        break;
    case 2:
        resolution_->setText(
            Caption(OptionCaption::Resolution, NormaliseOptionField(s.Resolution, option_max::Resolution)));
        break;
    case 3:
        colorDepth_->setText(
            Caption(OptionCaption::ColorDepth, NormaliseOptionField(s.ColorDepth, option_max::ColorDepth)));
        break;
    case 4:
        ClampGammaStep(s.GammaStep);
        gammaValue_->setText(ToDisplayText(GammaText(s.GammaStep)));
        // The clamped gamma step also serves as the pack picture number for the gamma preview.
        showPicture(gammaPicture_, s.GammaStep);
        break;
    case 5:
        directInput_->setText(
            Caption(OptionCaption::DirectInput, NormaliseOptionField(s.DirectInput, option_max::DirectInput)));
        break;
    case 6:
        cdAudio_->setText(Caption(OptionCaption::CdAudio, NormaliseOptionField(s.CdAudio, option_max::CdAudio)));
        break;
    case 8:
        connectType_->setText(
            Caption(OptionCaption::ConnectType, NormaliseOptionField(s.ConnectType, option_max::ConnectType)));
        break;
    case 9: {
        const int choice = NormaliseOptionField(s.SinglePlayerChoice, option_max::SinglePlayerChoice);
        // The marker keeps its x and takes the chosen entry's top plus 60 twips. Pictures: choice
        // 0 gives 21, choice 2 gives 23, and choice 1 gives 22, or 26 when the map pack is
        // present.
        const QRect entry = entries_[choice]->geometry();
        marker_->move(marker_->x(), entry.top() + look::TwipsToPixels(60));
        showPicture(singlePlayerPicture_, choice == 1 && context_.state.mapPackPresent ? 26 : 21 + choice);
        break;
    }
    case 10: {
        // Only an unlocked button is recoloured: value 0 gets the body colours, and any other
        // value gets title text on the BoostOff face.
        const int boost = NormaliseOptionField(s.ConfigBoost, option_max::ConfigBoost);
        configBoost_->setText(Caption(OptionCaption::ConfigBoost, boost));
        // A locked button stays black whatever its value.
        if (s.SetupLock != 1)
            configBoost_->setColors(boost == 0 ? look::BodyText() : look::TitleText(),
                                    boost == 0 ? look::BodyBack() : look::BoostOff());
        break;
    }
    default:
        break;
    }
}

void OSTfrm::ButtonPermissions()
{
    const LauncherSettings& s = context_.settings;
    // set keeps each button's text colour and changes only its enabled state and face.
    auto set = [](FlatButton* button, bool enabled, const QColor& face) {
        button->setEnabled(enabled);
        button->setColors(button->textColor(), face);
    };
    // The first group works only with Renderer 0. The second is usable whenever setup is unlocked.
    FlatButton* const renderLimited[] = {resolution_, colorDepth_, gammaUp_, gammaDown_};
    FlatButton* const always[] = {renderer_, cdAudio_, directInput_, connectType_};
    // Lock 1 disables every option button with the Locked face; the gamma value keeps its own face
    // with white text.
    if (s.SetupLock == 1) {
        for (FlatButton* b : renderLimited)
            set(b, false, look::Locked());
        for (FlatButton* b : always)
            set(b, false, look::Locked());
        set(configBoost_, false, look::Locked());
        set(gammaValue_, false, look::GammaBack());
        gammaValue_->setColors(QColor(255, 255, 255), look::GammaBack());
        return;
    }
    // Any SetupLock value other than 0 or 1 leaves the buttons as they are.
    if (s.SetupLock != 0)
        return;
    // Example: with Renderer 1, resolution, colour depth and both gamma buttons are disabled on
    // the Locked face. Renderer, CD audio, DirectInput and connect stay enabled.
    const bool openGl = s.Renderer == 0;
    for (FlatButton* b : renderLimited)
        set(b, openGl, openGl ? look::BodyBack() : look::Locked());
    set(gammaValue_, openGl, look::GammaBack());
    gammaValue_->setColors(QColor(255, 255, 255), look::GammaBack());
    for (FlatButton* b : always)
        set(b, true, look::BodyBack());
    set(configBoost_, true, s.ConfigBoost == 1 ? look::BoostOff() : look::BodyBack());
    // Light text on the dark face of "Zuvuvu Devad: OFF".
    configBoost_->setColors(s.ConfigBoost == 1 ? look::TitleText() : look::BodyText(), configBoost_->faceColor());
}

void OSTfrm::showHelp(int number)
{
    // A help number with no entry has an empty title, so nothing is shown.
    const HelpEntry entry = HelpEntryFor(number);
    if (entry.title.empty())
        return;
    context_.dialogs.messageBox(entry.text, entry.title, MessageKind::OkCancel, false, picture(entry.picture));
}

void OSTfrm::listDemos()
{
    demoList_->setDataString(QString());
    demoNames_.clear();
    // Lists the *.dem files of Id1Folder. A listing that yields nothing leaves the list empty.
    const auto demos = ListFiles(Id1Folder(""), "*.dem");
    QStringList names;
    if (demos)
        for (const auto& demo : *demos) {
            // The list is joined with commas: a name holding one would split into two rows.
            if (demo.find(',') != std::string::npos)
                continue;
            // demoNames_ holds only the rows actually listed, so a list index maps straight to its
            // file name in playDemo.
            demoNames_.push_back(demo);
            names << ToDisplayText(demo);
        }
    if (!names.isEmpty()) {
        demoList_->setDataString(names.join(u','));
    } else {
        // With no demos the button is disabled on the Locked face. playDemo checks this state, so
        // a list selection then does nothing too.
        playDemo_->setEnabled(false);
        playDemo_->setColors(playDemo_->textColor(), look::Locked());
    }
}

void OSTfrm::RememberPositionAndWatch()
{
    // The position is stored before the game changes the display mode, so tick can put the window
    // back.
    storedPosition_ = pos();
    timer10_->start();
}

bool OSTfrm::watching() const { return timer10_->isActive(); }

void OSTfrm::tick()
{
    // A watchedPid_ of 0, or a process that has ended, stops the watch on this tick.
    if (watchedPid_ > 0 && IsProcessRunning(watchedPid_)) {
        // A full-screen game changes the display mode, which moves desktop windows; put
        // the window back now and then while the game runs.
        if (QRandomGenerator::global()->bounded(5) != 1)
            return;
        if (x() != storedPosition_.x() && y() != storedPosition_.y())
            move(storedPosition_);
        return;
    }
    // Once the watch ends, the window is moved back unconditionally.
    timer10_->stop();
    move(storedPosition_);
}

void OSTfrm::startSinglePlayer()
{
    const LauncherSettings& s = context_.settings;
    // Uses the same picture choice as option 9's preview: 21 + choice, or 26 for entry 1 when the
    // map pack is present.
    const int choice = NormaliseOption(s.SinglePlayerChoice, option_max::SinglePlayerChoice);
    const int pid =
        StartSinglePlayer(context_, picture(choice == 1 && context_.state.mapPackPresent ? 26 : 21 + choice),
                          [this] { RememberPositionAndWatch(); });
    if (pid > 0)
        watchedPid_ = pid;
}

void OSTfrm::playDemo()
{
    // The list's Selected signal also lands here, so a disabled button means there is no demo to
    // play.
    if (!playDemo_->isEnabled())
        return;
    // The file's own bytes, not its displayed text, name the demo to play.
    const int index = demoList_->ListIndex();
    // An index of -1, or one past the stored names, is ignored.
    if (index < 0 || index >= static_cast<int>(demoNames_.size()))
        return;
    ViewDemoInWindow(context_, demoNames_[static_cast<std::size_t>(index)]);
}

void OSTfrm::plainStart()
{
    // As with single player: the launch call gets the watch start, and only a positive pid is
    // kept.
    const int pid = PlainStart(context_, [this] { RememberPositionAndWatch(); });
    if (pid > 0)
        watchedPid_ = pid;
}

void OSTfrm::centreOnScreen() { CentreOnScreen(this); }

void OSTfrm::closeEvent(QCloseEvent* event)
{
    // The close is accepted before FinishAndExit ends the run.
    event->accept();
    FinishAndExit(context_);
}

}  // namespace ost
