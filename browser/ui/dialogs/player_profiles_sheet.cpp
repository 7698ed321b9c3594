/*
 * Builds the player-profile pages. CPgPlayer edits one family of profiles for one game: name,
 * colours, skin with preview, cfg file and a table of named variables. PlayerProfilesSheet puts
 * one such page per game for three games into tabs and saves every family on OK, while
 * PlayerPropertiesSheet wraps a single read-only page around one player's values. CPgPlayer works
 * on its own copy of the family, and showProfile makes the shown profile the family's
 * defaultIndex, which current() edits. showing_ is raised while widgets are filled from the model
 * so their change signals do not write those values back.
 */
#include "browser/ui/dialogs/player_profiles_sheet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "browser/model/game_kind.h"
#include "browser/model/pcx_reader.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "browser/ui/dialogs/sheet_layout.h"

namespace pellix::dialogs {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// One representative shade of each of the fourteen player colour rows.
const QColor kRows[14] = {{143, 143, 143}, {123, 91, 59},   {131, 131, 199}, {83, 123, 55},  {175, 23, 23},
                          {187, 139, 59},  {219, 135, 95},  {231, 183, 151}, {155, 99, 139}, {199, 111, 123},
                          {219, 195, 183}, {107, 135, 123}, {255, 235, 39},  {75, 75, 203}};

// Sets the object name and returns the same pointer typed as W, so creation and naming fit in one
// expression.
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Auto-default is off so these buttons never become the dialog's default button when focused,
// leaving Enter to the sheet's OK.
QPushButton* button(const char* text, const char* name, QWidget* parent)
{
    auto* b = named(new QPushButton(QString::fromLatin1(text), parent), name);
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setBuddy(buddy);
    return l;
}

// Two copies of the swatch side by side, 15 pixels apart.
QPixmap doubleSwatch(int colour)
{
    // Thirty-one pixels wide: the two 16-pixel swatches sit at x 0 and 15, so they overlap by one
    // column and share a border line.
    QPixmap pair(31, 16);
    pair.fill(Qt::transparent);
    QPainter p(&pair);
    p.drawPixmap(0, 0, colourSwatch(colour));
    p.drawPixmap(15, 0, colourSwatch(colour));
    return pair;
}

// Expands a paletted PCX to 32-bit RGB; pixels are row-major with width values per row, each
// indexing palette, e.g. pixel x 3, y 2 of a 64-wide image is pixels[131].
QImage toImage(const PcxImage& pcx)
{
    QImage image(pcx.width, pcx.height, QImage::Format_RGB32);
    for (int y = 0; y < pcx.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pcx.width; ++x) {
            const auto& rgb = pcx.palette[pcx.pixels[static_cast<std::size_t>(y) * pcx.width + x]];
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

// The skin picture stretched to the dialog's client area.
class ZoomDialog : public QDialog {
public:
    ZoomDialog(const QImage& image, const QString& skin, QWidget* parent) : QDialog(parent), image_(image)
    {
        setWindowTitle(QStringLiteral("Skin: %1").arg(skin));
        // Opens at twice the skin's size but at least 320 by 200, e.g. a 100 by 50 skin gives 320
        // by 200 and a 296 by 194 skin gives 592 by 388.
        resize(std::max(320, image.width() * 2), std::max(200, image.height() * 2));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Drawing into rect() stretches to the current client area without keeping aspect, so
        // resizing the window rescales the skin.
        p.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

}  // namespace

// A colour outside 0 to 13 is clamped to the nearest row, e.g. 20 shows row 13; the black outline
// at 0 to 15 frames the full 16 by 16 square.
QPixmap colourSwatch(int colour)
{
    QPixmap swatch(16, 16);
    swatch.fill(kRows[std::clamp(colour, 0, 13)]);
    QPainter p(&swatch);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return swatch;
}

// An empty family gets one new profile and defaultIndex is clamped into range, so the page starts
// with at least one profile and a valid index.
CPgPlayer::CPgPlayer(const GameInfo& game, const GameSettings& settings, const ProfileFamily& family, QWidget* parent)
    : QWidget(parent), game_(game), settings_(settings), family_(family)
{
    setObjectName(QStringLiteral("CPgPlayer"));
    if (family_.profiles.empty())
        family_.profiles.push_back(newPlayerProfile(game));
    family_.defaultIndex = std::clamp(family_.defaultIndex, 0, static_cast<int>(family_.profiles.size()) - 1);

    profile_ = named(new QComboBox(this), "combo1201");
    new_ = button("&New", "button1205", this);
    delete_ = button("&Delete", "button1203", this);
    name_ = named(new QLineEdit(this), "edit1001");
    top_ = named(new QSpinBox(this), "edit1104");
    bottom_ = named(new QSpinBox(this), "edit1105");
    for (QSpinBox* s : {top_, bottom_})
        s->setRange(0, 13);
    topSwatch_ = named(new QLabel(this), "swatchTop");
    bottomSwatch_ = named(new QLabel(this), "swatchBottom");
    skin_ = named(new QComboBox(this), "combo1140");
    skin_->setEditable(true);
    previewArea_ = named(new QLabel(this), "static1148");
    previewArea_->setFixedSize(128, 96);
    previewArea_->setFrameShape(QFrame::Box);
    previewArea_->setAlignment(Qt::AlignCenter);
    previewMessage_ = named(new QLabel(this), "static1149");
    zoom_ = button("&Zoom...", "button1147", this);
    cfg_ = named(new QComboBox(this), "combo1209");
    cfg_->setEditable(true);
    editCfg_ = button("&Edit Cfg", "button1211", this);
    vars_ = named(new QTreeWidget(this), "list1146");
    vars_->setHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Value")});
    vars_->setRootIsDecorated(false);
    vars_->setUniformRowHeights(true);
    field_ = named(new QLineEdit(this), "edit1006");
    value_ = named(new QLineEdit(this), "edit1035");
    add_ = button("&Add", "button1139", this);
    del_ = button("&Del", "button1154", this);

    // Skins under the game folder's qw/skins, data-folder cfg files.
    const std::string skins = skinsFolder();
    for (const platform::DirEntry& e : platform::listFolder(skins, "*.pcx"))
        skin_->addItem(qs(e.name.substr(0, e.name.size() - 4)));
    for (const platform::DirEntry& e : platform::listFolder(dataFolderPath(game, settings_), "*.cfg"))
        cfg_->addItem(qs(e.name));

    auto* grid = new QGridLayout(this);
    int row = 0;
    auto* profileLabel = label("&Default player profile:", profile_, this);
    grid->addWidget(profileLabel, row, 0);
    grid->addWidget(profile_, row, 1, 1, 2);
    auto* profileButtons = new QHBoxLayout;
    profileButtons->addWidget(new_);
    profileButtons->addWidget(delete_);
    grid->addLayout(profileButtons, row++, 3);
    grid->addWidget(label("&Name:", name_, this), row, 0);
    grid->addWidget(name_, row++, 1, 1, 3);
    auto* topLabel = label("&Top:", top_, this);
    auto* bottomLabel = label("&Bottom:", bottom_, this);
    grid->addWidget(topLabel, row, 0);
    grid->addWidget(top_, row, 1);
    grid->addWidget(topSwatch_, row++, 2);
    grid->addWidget(bottomLabel, row, 0);
    grid->addWidget(bottom_, row, 1);
    grid->addWidget(bottomSwatch_, row++, 2);
    auto* skinLabel = label("&Skin:", skin_, this);
    grid->addWidget(skinLabel, row, 0);
    grid->addWidget(skin_, row, 1, 1, 2);
    grid->addWidget(zoom_, row++, 3);
    grid->addWidget(previewArea_, row, 1, 1, 2);
    grid->addWidget(previewMessage_, row++, 3);
    grid->addWidget(label("&Cfg file:", cfg_, this), row, 0);
    grid->addWidget(cfg_, row, 1, 1, 2);
    grid->addWidget(editCfg_, row++, 3);
    grid->addWidget(vars_, row++, 0, 1, 4);
    auto* fieldLabel = label("&Field name:", field_, this);
    auto* valueLabel = label("&Value:", value_, this);
    grid->addWidget(fieldLabel, row, 0);
    grid->addWidget(field_, row, 1);
    grid->addWidget(add_, row++, 3);
    grid->addWidget(valueLabel, row, 0);
    grid->addWidget(value_, row, 1);
    grid->addWidget(del_, row++, 3);
    grid->setColumnStretch(1, 1);
    // row now sits one past the last grid row, so row - 3 is the variables table's row, which
    // takes the spare height.
    grid->setRowStretch(row - 3, 1);

    // Games without a colour line hide the colours; the skin and variable controls show
    // only where the game has skins.
    if (!game.writesColor)
        for (QWidget* w :
             {static_cast<QWidget*>(topLabel), static_cast<QWidget*>(bottomLabel), static_cast<QWidget*>(top_),
              static_cast<QWidget*>(bottom_), static_cast<QWidget*>(topSwatch_), static_cast<QWidget*>(bottomSwatch_)})
            w->hide();
    // Only Hexen II hides these controls, and they are only hidden, so their connections below
    // stay in place.
    if (game.kind == kHexen2)
        for (QWidget* w :
             {static_cast<QWidget*>(skinLabel), static_cast<QWidget*>(skin_), static_cast<QWidget*>(zoom_),
              static_cast<QWidget*>(previewArea_), static_cast<QWidget*>(previewMessage_), static_cast<QWidget*>(vars_),
              static_cast<QWidget*>(fieldLabel), static_cast<QWidget*>(field_), static_cast<QWidget*>(valueLabel),
              static_cast<QWidget*>(value_), static_cast<QWidget*>(add_), static_cast<QWidget*>(del_)})
            w->hide();

    // Ignored while showing_ so adding or removing combo items does not re-enter showProfile; a
    // negative index comes when the combo is empty.
    connect(profile_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!showing_ && index >= 0)
            showProfile(index);
    });
    // Appends and selects a new profile; the index change shows it and makes it the default.
    connect(new_, &QPushButton::clicked, this, [this] {
        family_.profiles.push_back(newPlayerProfile(game_));
        profile_->addItem(qs(family_.profiles.back().name));
        profile_->setCurrentIndex(profile_->count() - 1);
        updateDelete();
    });
    // Deletes the shown profile while keeping at least one. removeItem runs under showing_ so the
    // combo's own index change cannot show a profile while family_ and the combo disagree. The
    // next index is clamped, e.g. deleting index 2 of 3 shows index 1; showProfile is called
    // directly because the combo may already sit on that index, in which case setCurrentIndex
    // emits nothing.
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (family_.profiles.size() < 2)
            return;
        int at = family_.defaultIndex;
        family_.profiles.erase(family_.profiles.begin() + at);
        showing_ = true;
        profile_->removeItem(at);
        showing_ = false;
        at = std::min(at, static_cast<int>(family_.profiles.size()) - 1);
        profile_->setCurrentIndex(at);
        showProfile(at);
        updateDelete();
    });
    // textEdited fires only for typing, so showProfile's setText does not loop back here; the
    // combo entry is renamed in step.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        current().name = text.toStdString();
        profile_->setItemText(family_.defaultIndex, text);
    });
    // The swatch follows the value even while showing_, but the profile changes only on user
    // edits.
    connect(top_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!showing_)
            current().top = v;
        topSwatch_->setPixmap(doubleSwatch(v));
    });
    connect(bottom_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!showing_)
            current().bottom = v;
        bottomSwatch_->setPixmap(doubleSwatch(v));
    });
    // If the profile already has a skin variable, it is kept equal to the chosen skin and the
    // table refreshed; none is created when absent.
    connect(skin_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (showing_)
            return;
        current().skin = text.toStdString();
        if (current().vars.count("skin")) {
            current().vars["skin"] = current().skin;
            fillVars();
        }
        loadPreview();
    });
    // Modal view of the current preview; loadPreview enables Zoom only when a picture loaded.
    connect(zoom_, &QPushButton::clicked, this, [this] {
        ZoomDialog zoom(preview_, skin_->currentText(), this);
        zoom.exec();
    });
    // Edit Cfg stays enabled only while a cfg name is entered.
    connect(cfg_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!showing_)
            current().cfg = text.toStdString();
        editCfg_->setEnabled(!text.isEmpty());
    });
    connect(editCfg_, &QPushButton::clicked, this, [this] {
        // The cfg file opens in the desktop's editor for it; the browser does not wait.
        platform::openWithShell(dataFolderPath(game_, settings_) + platform::kSeparator + current().cfg);
    });
    // Copies the chosen row into the field and value boxes; skipped while fillVars rebuilds the
    // table and for a cleared selection.
    connect(vars_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item || showing_)
            return;
        field_->setText(item->text(0));
        value_->setText(item->text(1));
    });
    // Typing a name selects the exactly matching row or clears the selection; the blocker stops
    // currentItemChanged from overwriting the text being typed.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QList<QTreeWidgetItem*> found = vars_->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive, 0);
        const QSignalBlocker block(vars_);
        vars_->setCurrentItem(found.isEmpty() ? nullptr : found.front());
    });
    // With a row selected, a typed value updates both the row and the profile under the field
    // box's name; with none, nothing is stored until Add.
    connect(value_, &QLineEdit::textEdited, this, [this](const QString& text) {
        QTreeWidgetItem* item = vars_->currentItem();
        if (!item)
            return;
        item->setText(1, text);
        current().vars[field_->text().toStdString()] = text.toStdString();
    });
    // Add inserts or overwrites the variable named in the field box; an empty name is ignored.
    connect(add_, &QPushButton::clicked, this, [this] {
        const std::string name = field_->text().toStdString();
        if (name.empty())
            return;
        current().vars[name] = value_->text().toStdString();
        fillVars();
    });
    // Del removes the variable named in the field box; a name not present changes nothing but the
    // rebuild.
    connect(del_, &QPushButton::clicked, this, [this] {
        current().vars.erase(field_->text().toStdString());
        fillVars();
    });

    // Filled under showing_ so the first addItem's change to index 0 shows nothing early;
    // showProfile is then called directly because setCurrentIndex emits nothing when defaultIndex
    // is already 0.
    showing_ = true;
    for (const PlayerProfile& p : family_.profiles)
        profile_->addItem(qs(p.name));
    showing_ = false;
    profile_->setCurrentIndex(family_.defaultIndex);
    showProfile(family_.defaultIndex);
    updateDelete();
}

// A separator is added only when gameFolder is empty or lacks a trailing one, so a folder ending
// in a separator gets no doubled separator; an empty folder yields a path that starts with the
// separator.
std::string CPgPlayer::skinsFolder() const
{
    std::string path = settings_.gameFolder;
    if (path.empty() || path.back() != platform::kSeparator)
        path += platform::kSeparator;
    return path + "qw" + platform::kSeparator + "skins";
}

// Makes index the default and fills every control under showing_ so their handlers do not write
// the shown values back. The spin boxes get clamped colours, while the swatches clamp inside
// colourSwatch. fillVars and loadPreview run after showing_ is lowered; fillVars raises it again
// itself.
void CPgPlayer::showProfile(int index)
{
    family_.defaultIndex = index;
    showing_ = true;
    const PlayerProfile& p = current();
    name_->setText(qs(p.name));
    top_->setValue(std::clamp(p.top, 0, 13));
    bottom_->setValue(std::clamp(p.bottom, 0, 13));
    topSwatch_->setPixmap(doubleSwatch(p.top));
    bottomSwatch_->setPixmap(doubleSwatch(p.bottom));
    skin_->setEditText(qs(p.skin));
    cfg_->setEditText(qs(p.cfg));
    editCfg_->setEnabled(!p.cfg.empty());
    showing_ = false;
    fillVars();
    loadPreview();
}

// Matches the guard in the delete handler: deleting needs at least two profiles.
void CPgPlayer::updateDelete() { delete_->setEnabled(family_.profiles.size() > 1); }

// Rebuilds the table from current().vars under showing_ so clearing and refilling do not copy a
// row into the edit boxes. The widths use the viewport width but at least 200, e.g. a 150-pixel
// viewport gives columns of 80 and 400, so long values scroll.
void CPgPlayer::fillVars()
{
    showing_ = true;
    vars_->clear();
    for (const auto& [name, value] : current().vars)
        vars_->addTopLevelItem(new QTreeWidgetItem(QStringList{qs(name), qs(value)}));
    showing_ = false;
    const int width = std::max(vars_->viewport()->width(), 200);
    vars_->setColumnWidth(0, width * 4 / 10);
    vars_->setColumnWidth(1, width * 2);
}

// Clears the old image first, so an empty skin or a failed load leaves none behind; on failure the
// loader's error text is shown instead. The picture is scaled to the area less two pixels, keeping
// aspect, and Zoom is enabled only when a picture loaded.
void CPgPlayer::loadPreview()
{
    preview_ = QImage();
    previewArea_->clear();
    previewMessage_->clear();
    const std::string skin = current().skin;
    if (!skin.empty()) {
        const PcxResult pcx = loadPcxFile(skinsFolder() + platform::kSeparator + skin + ".pcx");
        if (pcx.ok) {
            preview_ = toImage(pcx.image);
            previewArea_->setPixmap(QPixmap::fromImage(
                preview_.scaled(previewArea_->size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::FastTransformation)));
        } else {
            previewMessage_->setText(qs(pcx.error));
        }
    }
    zoom_->setEnabled(!preview_.isNull());
}

// Turns the page into a viewer: the profile chooser, its buttons and its label are hidden, text
// and colour fields become read-only, and the editing controls are disabled. Skin, preview and
// variable controls stay visible only for a QuakeWorld server.
void CPgPlayer::setReadOnly(bool quakeWorldServer)
{
    for (QWidget* w : {static_cast<QWidget*>(profile_), static_cast<QWidget*>(new_), static_cast<QWidget*>(delete_)})
        w->hide();
    // The profile label is found by its buddy because no pointer to it is kept.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy() == profile_)
            l->hide();
    for (QLineEdit* e : {name_, field_, value_})
        e->setReadOnly(true);
    for (QSpinBox* s : {top_, bottom_}) {
        s->setReadOnly(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    for (QWidget* w : {static_cast<QWidget*>(add_), static_cast<QWidget*>(del_), static_cast<QWidget*>(skin_),
                       static_cast<QWidget*>(cfg_), static_cast<QWidget*>(editCfg_)})
        w->setEnabled(false);
    const bool skins = quakeWorldServer;
    for (QLabel* l : findChildren<QLabel*>()) {
        QWidget* buddy = l->buddy();
        if (buddy == skin_ || buddy == field_ || buddy == value_)
            l->setVisible(skins);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(skin_), static_cast<QWidget*>(zoom_), static_cast<QWidget*>(previewArea_),
          static_cast<QWidget*>(previewMessage_), static_cast<QWidget*>(vars_), static_cast<QWidget*>(field_),
          static_cast<QWidget*>(value_), static_cast<QWidget*>(add_), static_cast<QWidget*>(del_)})
        w->setVisible(skins);
}

// Shows one player on a page built for the QuakeWorld game entry with a one-profile family; OK and
// Cancel both just close, and nothing is saved.
PlayerPropertiesSheet::PlayerPropertiesSheet(const QString& name, int top, int bottom, const std::string& skin,
                                             int serverKind, const GameSettings& settings, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PlayerPropertiesSheet"));
    setWindowTitle(QStringLiteral("%1 Properties").arg(name));
    const GameInfo& game = *gameByKind(kQuakeWorld);
    ProfileFamily one;
    PlayerProfile shown;
    shown.name = name.toStdString();
    shown.top = top;
    shown.bottom = bottom;
    shown.skin = skin;
    one.profiles = {shown};
    auto* tabs = new QTabWidget(this);
    page_ = new CPgPlayer(game, settings, one, tabs);
    page_->setReadOnly(serverKind == kQuakeWorld);
    tabs->addTab(page_, QStringLiteral("Player"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addWidget(tabs);
    box->addWidget(buttons);
    // Shorter window when the skin controls are hidden.
    resize(520, serverKind == kQuakeWorld ? 600 : 300);
}

// Tab order is fixed by pages[]; each game's settings are found by the entry's position in
// gameTable, taken from its address, e.g. the entry at gameTable().data() + 2 uses games[2].
PlayerProfilesSheet::PlayerProfilesSheet(const std::array<GameSettings, 4>& games, Load load, Save save,
                                         QWidget* parent)
    : QDialog(parent), save_(std::move(save))
{
    setObjectName(QStringLiteral("PlayerProfilesSheet"));
    setWindowTitle(QStringLiteral("Player Profiles"));
    tabs_ = new QTabWidget(this);
    const struct {
        int kind;
        const char* caption;
    } pages[] = {{kQuakeWorld, "Quake/QuakeWorld"}, {kHexen2, "Hexen II"}, {kQuake2, "Quake II"}};
    for (const auto& page : pages) {
        const GameInfo& game = *gameByKind(page.kind);
        const auto index = static_cast<std::size_t>(&game - gameTable().data());
        tabs_->addTab(new CPgPlayer(game, games[index], load(game), tabs_), QString::fromLatin1(page.caption));
    }
    layOutSheet(this, tabs_);
    resize(520, 600);
}

// Hands each page's family to save_ with its game, in tab order; Cancel saves nothing.
void PlayerProfilesSheet::accept()
{
    for (int i = 0; i < tabs_->count(); ++i)
        if (auto* page = qobject_cast<CPgPlayer*>(tabs_->widget(i)))
            save_(page->game(), page->family());
    QDialog::accept();
}

}  // namespace pellix::dialogs
