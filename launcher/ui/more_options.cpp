#include "launcher/ui/more_options.h"

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/help_texts.h"
#include "launcher/core/option_captions.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/launching/boost_files.h"
#include "launcher/ui/box_text.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/ost_frm.h"

#include <QFileDialog>
#include <QLabel>

#include <algorithm>

#include "platform/engine_programs.h"
#include "platform/fs.h"

namespace ost {

namespace {

QRect Twips(int x, int y, int width, int height) { return look::TwipRect(x, y, width, height); }

QString Caption(OptionCaption option, int value) { return ToDisplayText(CaptionOf(option, value)); }

void ShowHelp(Dialogs& dialogs, int number)
{
    const HelpEntry entry = HelpEntryFor(number);
    dialogs.messageBox(entry.text, entry.title, MessageKind::OkCancel);
}

}  // namespace

frmMoreOptions::frmMoreOptions(LauncherContext& context, OSTfrm& main, std::function<void(QWidget*)> openDiagnostics)
    : BorderlessDialog(&main), context_(context), main_(main)
{
    setObjectName(QStringLiteral("frmMoreOptions"));
    setFont(look::TitleFont());
    setFixedSize(look::TwipsToPixels(kWidthTwips), look::TwipsToPixels(kHeightTwips));
    look::LoadWindowPictures();

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("imgTitle"));
    title->setGeometry(Twips(120, 120, kWidthTwips - 240, 750));
    title->setPixmap(look::WindowPicture(QStringLiteral("title_more.png")));
    FlatButton* closeX = addButton("btnClose0", QStringLiteral("X"), Twips(5220, 240, 375, 375));
    closeX->setColors(look::TitleText(), look::TitleBack());
    connect(closeX, &QPushButton::clicked, this, &QDialog::accept);

    LauncherSettings& s = context_.settings;
    memory_ = addButton("btnMemory", QString(), Twips(120, 1440, 2295, 375));
    connect(memory_, &QPushButton::clicked, this, [this, &s] { cycle(s.Memory, 11); });
    zone_ = addButton("btnZoneAlloc", QString(), Twips(120, 1920, 2295, 375));
    connect(zone_, &QPushButton::clicked, this, [this, &s] { cycle(s.ZoneAlloc, 12); });
    ipLog_ = addButton("btnIPLOG", QString(), Twips(120, 2400, 2295, 375));
    connect(ipLog_, &QPushButton::clicked, this, [this, &s] { cycle(s.IpLog, 7); });
    configWriteable_ = addButton("btnConfigWriteable", QString(), Twips(120, 2880, 2295, 375));
    connect(configWriteable_, &QPushButton::clicked, this, [this, &s] {
        ToggleConfigReadOnly(s, context_.dialogs);
        RefreshMoreOption(13);
    });
    setupLock_ = addButton("btnOSTSetupLock", QString(), Twips(120, 3360, 2295, 375));
    connect(setupLock_, &QPushButton::clicked, this, [this, &s] { cycle(s.SetupLock, 14); });

    const std::pair<int, int> helps[] = {{11, 1440}, {12, 1920}, {7, 2400}, {13, 2880}, {14, 3360}};
    for (const auto& [entry, top] : helps) {
        FlatButton* help = addButton("", QStringLiteral("?"), Twips(2520, top, 375, 375));
        help->setObjectName(QStringLiteral("btnHelp%1").arg(entry));
        connect(help, &QPushButton::clicked, this, [this, entry] { ShowHelp(context_.dialogs, entry); });
    }

    // The folder shortcuts ignore every error: the desktop's file manager may be missing.
    FlatButton* demos =
        addButton("btnOpenDZDemosFolder", QStringLiteral("Open Demos Folder"), Twips(3480, 1440, 2295, 375));
    connect(demos, &QPushButton::clicked, this, [] { OpenWithShell(PathWithoutSlash(DzDemosFolder(""))); });
    FlatButton* shots =
        addButton("btnOpenScreenshotsFolder", QStringLiteral("Open Screenshots"), Twips(3480, 1920, 2295, 375));
    connect(shots, &QPushButton::clicked, this, [] { OpenWithShell(PathWithoutSlash(JpgShotsFolder(""))); });
    FlatButton* config = addButton("BtnOpenConfigCfg", QStringLiteral("Open Config.cfg"), Twips(3480, 2400, 2295, 375));
    connect(config, &QPushButton::clicked, this, &frmMoreOptions::openConfig);
    FlatButton* diagnostics = addButton("btnDiagShow", QStringLiteral("Diagnostics"), Twips(3480, 2880, 2295, 375));
    connect(diagnostics, &QPushButton::clicked, this, [this, openDiagnostics] {
        if (openDiagnostics)
            openDiagnostics(this);
    });
    FlatButton* close = addButton("btnClose1", QStringLiteral("Close"), Twips(3480, 3360, 2295, 375));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The engines: a click moves to the next engine found ("game folder" first, where the
    // engine files of the game folder are used); "..." picks any program.
    engines_ = LoadEngineChoice();
    candidates_ = EngineCandidates(engines_);
    auto* heading = new QLabel(QStringLiteral("Engines"), this);
    heading->setObjectName(QStringLiteral("labEngines"));
    heading->setGeometry(Twips(120, 3900, 2295, 300));
    openGlEngine_ = addButton("btnEngineOpenGL", QString(), Twips(120, 4260, 2295, 375));
    connect(openGlEngine_, &QPushButton::clicked, this, [this] { cycleEngine(true); });
    pickOpenGl_ = addButton("btnPickEngineOpenGL", QStringLiteral("..."), Twips(2520, 4260, 375, 375));
    connect(pickOpenGl_, &QPushButton::clicked, this, [this] { pickEngine(true); });
    softwareEngine_ = addButton("btnEngineSoftware", QString(), Twips(3000, 4260, 2295, 375));
    connect(softwareEngine_, &QPushButton::clicked, this, [this] { cycleEngine(false); });
    pickSoftware_ = addButton("btnPickEngineSoftware", QStringLiteral("..."), Twips(5400, 4260, 375, 375));
    connect(pickSoftware_, &QPushButton::clicked, this, [this] { pickEngine(false); });
    for (QLabel** program : {&openGlProgram_, &softwareProgram_}) {
        *program = new QLabel(this);
        (*program)->setFont(look::BodyFont());
        (*program)->setWordWrap(true);
        (*program)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    openGlProgram_->setObjectName(QStringLiteral("labEngineOpenGL"));
    openGlProgram_->setGeometry(Twips(120, 4740, kWidthTwips - 240, 540));
    softwareProgram_->setObjectName(QStringLiteral("labEngineSoftware"));
    softwareProgram_->setGeometry(Twips(120, 5300, kWidthTwips - 240, 540));
    showEngines();

    for (int option : {11, 12, 7})
        RefreshMoreOption(option);
    s.ConfigReadOnly = IsReadOnly(Id1Folder("config.cfg")) ? 1 : 0;
    RefreshMoreOption(13);
    RefreshMoreOption(14);
    PrepareBorderlessWindow(*this, {ToDisplayText(std::string(kDisplayName)), title, closeX, close, {}});
    close->setFocus();
}

FlatButton* frmMoreOptions::addButton(const char* name, const QString& caption, QRect rect)
{
    const QFont bold = look::TitleFont();
    return AddWindowButton(this, name, caption, rect, &bold);
}

void frmMoreOptions::cycle(std::int16_t& field, int option)
{
    field = static_cast<std::int16_t>(field + 1);
    RefreshMoreOption(option);
}

// Read-only and locked show yellow on black in the bold font; the normal states black
// on the body colour in the main window's regular font.
void frmMoreOptions::showState(FlatButton* button, bool warning)
{
    button->setFont(warning ? look::TitleFont() : look::BodyFont());
    button->setColors(warning ? look::WarningText() : look::BodyText(),
                      warning ? look::WarningBack() : look::BodyBack());
}

void frmMoreOptions::RefreshMoreOption(int n)
{
    LauncherSettings& s = context_.settings;
    switch (n) {
    case 7:
        ipLog_->setText(Caption(OptionCaption::IpLog, NormaliseOptionField(s.IpLog, option_max::IpLog)));
        break;
    case 11:
        memory_->setText(Caption(OptionCaption::Memory, NormaliseOptionField(s.Memory, option_max::Memory)));
        break;
    case 12:
        zone_->setText(Caption(OptionCaption::ZoneAlloc, NormaliseOptionField(s.ZoneAlloc, option_max::ZoneAlloc)));
        break;
    case 13: {
        const int readOnly = NormaliseOptionField(s.ConfigReadOnly, option_max::ConfigReadOnly);
        configWriteable_->setText(Caption(OptionCaption::ConfigReadOnly, readOnly));
        showState(configWriteable_, readOnly == 1);
        break;
    }
    case 14: {
        const int locked = NormaliseOptionField(s.SetupLock, option_max::SetupLock);
        setupLock_->setText(Caption(OptionCaption::SetupLock, locked));
        showState(setupLock_, locked == 1);
        main_.ButtonPermissions();
        ButtonPermissions();
        break;
    }
    default:
        break;
    }
}

void frmMoreOptions::ButtonPermissions()
{
    const std::int16_t lock = context_.settings.SetupLock;
    if (lock != 0 && lock != 1)
        return;
    for (FlatButton* button : {memory_, zone_, ipLog_, openGlEngine_, softwareEngine_}) {
        if (!button)
            continue;  // the engine rows are made after the first lock is applied
        button->setEnabled(lock == 0);
        button->setColors(look::BodyText(), lock == 0 ? look::BodyBack() : look::Locked());
    }
    for (FlatButton* pick : {pickOpenGl_, pickSoftware_})
        if (pick)
            pick->setEnabled(lock == 0);
}

namespace {

// What starts for an engine file of the game folder: the file itself when it is there,
// else the chosen program; with neither, what is missing.
QString EngineText(const char* role, const std::string& file, const std::string& chosen)
{
    const std::string inGameFolder = GameFolder(file);
    std::string text;
    if (platform::isRegularFile(inGameFolder))
        text = std::string(role) + " starts " + platform::resolvePath(inGameFolder) + " (the game folder's own)";
    else if (!chosen.empty())
        text = std::string(role) + " starts " + chosen + " (" +
               platform::familyName(platform::familyOfProgram(chosen)) + " options)" +
               (platform::isExecutableFile(chosen) ? "" : " - not an executable file!");
    else
        text = std::string(role) + ": " + file + " is missing and no engine is chosen";
    return ToDisplayText(text);
}

QString EngineCaption(const char* role, const std::string& chosen)
{
    if (chosen.empty())
        return ToDisplayText(std::string(role) + ": game folder");
    const std::size_t slash = chosen.rfind('/');
    return ToDisplayText(std::string(role) + ": " + (slash == std::string::npos ? chosen : chosen.substr(slash + 1)));
}

}  // namespace

void frmMoreOptions::showEngines()
{
    openGlEngine_->setText(EngineCaption("OpenGL", engines_.openGl));
    softwareEngine_->setText(EngineCaption("Software", engines_.software));
    openGlProgram_->setText(EngineText("OpenGL", "glvarn.exe", engines_.openGl));
    softwareProgram_->setText(EngineText("Software", "wqvarn.exe", engines_.software));
}

void frmMoreOptions::SetEngineCandidates(std::vector<std::string> candidates)
{
    candidates_ = std::move(candidates);
    showEngines();
}

void frmMoreOptions::cycleEngine(bool openGl)
{
    std::string& chosen = openGl ? engines_.openGl : engines_.software;
    // The cycle: the game folder's files (no choice), then each engine in turn.
    std::size_t next = 0;
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i] == chosen)
            next = i + 1;
    chosen = next < candidates_.size() ? candidates_[next] : std::string();
    SaveEngineChoice(engines_);
    WriteLog(std::string(openGl ? "OpenGL" : "Software") +
             " engine chosen: " + (chosen.empty() ? "game folder" : chosen));
    showEngines();
}

void frmMoreOptions::ChooseEngine(bool openGl, const std::string& program)
{
    if (!platform::isExecutableFile(program)) {
        context_.dialogs.messageBox("The file " + program + " is not a program you may start.", "Engine Not Chosen",
                                    MessageKind::OkCancel);
        return;
    }
    (openGl ? engines_.openGl : engines_.software) = program;
    if (std::find(candidates_.begin(), candidates_.end(), program) == candidates_.end())
        candidates_.insert(candidates_.begin(), program);
    SaveEngineChoice(engines_);
    WriteLog(std::string(openGl ? "OpenGL" : "Software") + " engine chosen: " + program);
    showEngines();
}

void frmMoreOptions::pickEngine(bool openGl)
{
    const QString start = QStringLiteral("/usr/games");
    const QString file = QFileDialog::getOpenFileName(
        this, openGl ? QStringLiteral("Choose the OpenGL engine") : QStringLiteral("Choose the software engine"),
        start);
    if (!file.isEmpty())
        ChooseEngine(openGl, file.toStdString());
}

void frmMoreOptions::openConfig()
{
    const std::string path = Id1Folder("config.cfg");
    Dialogs& dialogs = context_.dialogs;
    if (IsReadOnly(path))
        dialogs.messageBox("Your config is Read-Only.  You won't be able to save the changes.",
                           "Note: Your Config is Read-only", MessageKind::Continue);
    LauncherSettings& s = context_.settings;
    if (s.HideCaseNote != 1) {
        const MessageAnswer answer =
            dialogs.messageBox("Most commands and settings in Quake are case sensitive.  Be sure to use lower case!",
                               "Note: Quake Config = Case Sensitive", MessageKind::Continue, true);
        if (answer.hintTicked)
            s.HideCaseNote = 1;
    }
    // The desktop's handler for the file (a text editor), the path as one argument.
    if (OpenWithShell(path) != kSuccess)
        WriteLog("Unable to open " + path);
}

}  // namespace ost
