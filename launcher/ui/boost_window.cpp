#include "launcher/ui/boost_window.h"

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/help_texts.h"
#include "launcher/core/option_captions.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/text.h"
#include "launcher/launching/image_library.h"
#include "launcher/launching/images.h"
#include "launcher/ui/box_text.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/link_label.h"
#include "launcher/ui/name_maker.h"

#include <QLabel>

#include <cstring>

namespace ost {

namespace {

QRect Twips(int x, int y, int width, int height) { return look::TwipRect(x, y, width, height); }

QString Caption(OptionCaption option, int value) { return ToDisplayText(CaptionOf(option, value)); }

RgbPicture ToRgb(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    RgbPicture picture;
    picture.width = rgb.width();
    picture.height = rgb.height();
    picture.bitsPerPixel = 24;
    picture.pixels.resize(static_cast<std::size_t>(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * rgb.width() * 3, rgb.constScanLine(y),
                    static_cast<std::size_t>(rgb.width()) * 3);
    return picture;
}

QImage FromRgb(const RgbPicture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    const int bytes = picture.bitsPerPixel / 8;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.pixels.data() +
                                    (static_cast<std::size_t>(y) * picture.width + x) * static_cast<std::size_t>(bytes);
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

}  // namespace

frmBoost::frmBoost(LauncherContext& context, QWidget* owner, QImage* nameHolder)
    : BorderlessDialog(owner), context_(context), nameHolder_(nameHolder ? nameHolder : &ownHolder_)
{
    setObjectName(QStringLiteral("frmBoost"));
    setFont(look::TitleFont());
    setFixedSize(look::TwipsToPixels(kWidthTwips), look::TwipsToPixels(kHeightTwips));
    look::LoadWindowPictures();

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("imgDragArea"));
    title->setGeometry(Twips(120, 120, kWidthTwips - 240, 750));
    title->setPixmap(look::WindowPicture(QStringLiteral("title_boost.png")));
    FlatButton* closeX = addButton("BtnClose0", QStringLiteral("X"), Twips(5700, 240, 375, 375));
    closeX->setColors(look::TitleText(), look::TitleBack());
    connect(closeX, &QPushButton::clicked, this, &QDialog::accept);
    FlatButton* close = addButton("BtnClose1", QStringLiteral("Close"), Twips(3300, 3900, 1500, 375));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    LauncherSettings& s = context_.settings;
    nameMaker_ = addButton("btnNameMaker", QString(), Twips(120, 1020, 2895, 375));
    connect(nameMaker_, &QPushButton::clicked, this, [this, &s] { cycle(s.UseNameMakerName, 15); });
    nameDisplay_ = new QLabel(this);
    nameDisplay_->setObjectName(QStringLiteral("PicDisplayName"));
    nameDisplay_->setGeometry(Twips(240, 1560, 4800, 360));
    look::PaintLabel(nameDisplay_, Qt::white, Qt::black);
    edit_ = addButton("btnNameMakerEdit", QStringLiteral("Edit"), Twips(5220, 1560, 1035, 375));
    connect(edit_, &QPushButton::clicked, this, &frmBoost::editName);
    mouseLook_ = addButton("btnMouseLook", QString(), Twips(120, 2100, 2895, 375));
    connect(mouseLook_, &QPushButton::clicked, this, [this, &s] { cycle(s.MouseLook, 16); });
    water_ = addButton("btnTransparentWater", QString(), Twips(120, 2520, 2895, 375));
    connect(water_, &QPushButton::clicked, this, [this, &s] { cycle(s.TransparentWater, 17); });
    crosshair_ = addButton("btnCrosshair", QString(), Twips(120, 2940, 2895, 375));
    connect(crosshair_, &QPushButton::clicked, this, [this, &s] { cycle(s.Crosshair, 18); });
    fov_ = addButton("BtnFOV", QString(), Twips(120, 3360, 2895, 375));
    connect(fov_, &QPushButton::clicked, this, [this, &s] { cycle(s.FieldOfVision, 19); });

    for (int entry = 16; entry <= 19; ++entry) {
        FlatButton* help = addButton("", QStringLiteral("?"), Twips(3120, 2100 + 420 * (entry - 16), 375, 375));
        help->setObjectName(QStringLiteral("BtnHelp%1").arg(entry));
        connect(help, &QPushButton::clicked, this, [this, entry] {
            const HelpEntry help = HelpEntryFor(entry);
            context_.dialogs.messageBox(help.text, help.title, MessageKind::OkCancel);
        });
    }
    FlatButton* about = addButton("BtnHelp10", QStringLiteral("About Zuvuvu Devad"), Twips(120, 3900, 2895, 375));
    connect(about, &QPushButton::clicked, this, [this] {
        const HelpEntry help = HelpEntryFor(10);
        context_.dialogs.messageBox(help.text, help.title, MessageKind::OkCancel);
    });

    QList<QLabel*> links;
    const std::pair<const char*, const char*> linkTexts[] = {{"Varnel Launcher Site", kLauncherSiteAddress},
                                                             {"Varnel Site", kVarnelSiteAddress},
                                                             {"Dunmere Guides", kDunmereGuidesAddress}};
    for (int i = 0; i < 3; ++i) {
        QFont underlined = look::TitleFont();
        underlined.setUnderline(true);
        auto* link =
            new LinkLabel(QString::fromLatin1(linkTexts[i].first), QString::fromLatin1(linkTexts[i].second), this);
        link->setObjectName(QStringLiteral("HyperLink%1").arg(i));
        link->setFont(underlined);
        look::PaintLabel(link, QColor(0, 0, 128), look::BodyBack());
        link->setGeometry(Twips(3660, 2100 + 420 * i, 2610, 375));
        link->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        links << link;
    }

    PrepareBorderlessWindow(*this, {ToDisplayText(std::string(kDisplayName)), title, closeX, close, links});
    for (int option = 15; option <= 19; ++option)
        RefreshBoostOption(option);
    const std::int16_t lock = s.SetupLock;
    if (lock == 0 || lock == 1)
        for (FlatButton* button : {nameMaker_, mouseLook_, water_, crosshair_, fov_, edit_}) {
            button->setEnabled(lock == 0);
            button->setColors(look::BodyText(), lock == 0 ? look::BodyBack() : look::Locked());
        }
    drawName();
    close->setFocus();
}

FlatButton* frmBoost::addButton(const char* name, const QString& caption, QRect rect)
{
    const QFont bold = look::TitleFont();
    return AddWindowButton(this, name, caption, rect, &bold);
}

void frmBoost::cycle(std::int16_t& field, int option)
{
    field = static_cast<std::int16_t>(field + 1);
    RefreshBoostOption(option);
}

void frmBoost::RefreshBoostOption(int n)
{
    LauncherSettings& s = context_.settings;
    switch (n) {
    case 15:
        nameMaker_->setText(Caption(OptionCaption::UseNameMakerName,
                                    NormaliseOptionField(s.UseNameMakerName, option_max::UseNameMakerName)));
        break;
    case 16:
        mouseLook_->setText(
            Caption(OptionCaption::MouseLook, NormaliseOptionField(s.MouseLook, option_max::MouseLook)));
        break;
    case 17:
        water_->setText(Caption(OptionCaption::TransparentWater,
                                NormaliseOptionField(s.TransparentWater, option_max::TransparentWater)));
        break;
    case 18:
        crosshair_->setText(
            Caption(OptionCaption::Crosshair, NormaliseOptionField(s.Crosshair, option_max::Crosshair)));
        break;
    case 19:
        fov_->setText(
            Caption(OptionCaption::FieldOfVision, NormaliseOptionField(s.FieldOfVision, option_max::FieldOfVision)));
        break;
    default:
        break;
    }
}

void frmBoost::drawName()
{
    *nameHolder_ = NameMakerImageMake(std::string(context_.settings.PlayerName.view()));
    QImage canvas(320, 24, QImage::Format_RGB888);
    canvas.fill(Qt::black);
    if (!nameHolder_->isNull() &&
        ImageLibraryReady(context_.dialogs, "Name preview", "the player name preview stays empty")) {
        const auto composed = ComposeOnCanvas(context_.dialogs, ToRgb(*nameHolder_), 320, 24, 0, 9, 6, 3, 24);
        if (composed)
            canvas = FromRgb(*composed);
    }
    namePicture_ = canvas;
    nameDisplay_->setPixmap(QPixmap::fromImage(canvas));
}

void frmBoost::editName()
{
    LauncherSettings& s = context_.settings;
    const std::string current(s.PlayerName.view());
    const std::string chosen = QuakeNameMakerForm(this, static_cast<int>(s.PlayerName.size()), current);
    if (TrimSpaces(chosen) == TrimSpaces(RemoveNulls(current)))
        return;
    s.PlayerName.assign(CleanPlayerName(chosen));
    if (s.UseNameMakerName != 1) {
        s.UseNameMakerName = 1;
        RefreshBoostOption(15);
        if (s.HideNameMakerNote != 1) {
            const MessageAnswer answer = context_.dialogs.messageBox(
                "For your convenience, changing the name field using the name maker always turns Name Maker Name to "
                "ON.\\n\\nYou can manually set Name Maker Name: OFF, which means that Zuvuvu Devad -- if on -- will "
                "not use the name.",
                "Name Maker Name Turned On", MessageKind::Continue, true);
            if (answer.hintTicked)
                s.HideNameMakerNote = 1;
        }
    }
    drawName();
}

}  // namespace ost
