#include "launcher/ui/help_forums.h"

#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/link_label.h"

#include <algorithm>

namespace ost {

const std::array<HelpLink, 8> kHelpLinks = {{
    {"Varnel Launcher FAQ", "https://varnel-launcher.example/faq/"},
    {"Dunmere Guides", "https://dunmere.example/guides/"},
    {"Rododaza VI Forum", "https://rododaza.example/forum/"},
    {"ZovUvedi Notes", "https://rododaza.example/zovuvedi/"},
    {"Single Player Map Help", "https://rododaza.example/maps/"},
    {"Varnel Help Board", "https://varnel.example/help/"},
    {"Quake Help Desk", "https://quake-help.example/"},
    {"Dunmere Forums", "https://dunmere.example/forums/"},
}};

namespace {

constexpr int kWidth = 450;

QLabel* IntroLabel(const QString& text, QWidget* parent, int top)
{
    auto* label = new QLabel(text, parent);
    label->setFont(look::TitleFont());
    label->setWordWrap(true);
    look::PaintLabel(label, Qt::white, QColor(23, 20, 16));
    label->setGeometry(16, top, kWidth - 32, 36);
    return label;
}

}  // namespace

frmHelpForums::frmHelpForums(QWidget* owner) : BorderlessDialog(owner)
{
    setObjectName(QStringLiteral("frmHelpForums"));
    look::LoadWindowPictures();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(23, 20, 16));
    setPalette(pal);

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("imgTitle"));
    title->setGeometry(8, 8, kWidth - 16, 50);
    title->setPixmap(look::WindowPicture(QStringLiteral("title_help.png")));
    auto* closeX = new FlatButton(QStringLiteral("X"), this);
    closeX->setObjectName(QStringLiteral("btnClose0"));
    closeX->setColors(look::TitleText(), look::TitleBack());
    closeX->setGeometry(kWidth - 8 - 16 - 25, 16, 25, 25);
    connect(closeX, &QPushButton::clicked, this, &QDialog::accept);

    QLabel* first =
        IntroLabel(QStringLiteral("A list of places where you can get some quality help with Varnel:"), this, 68);
    first->setObjectName(QStringLiteral("Label1"));
    QList<QLabel*> links;
    int top = 108;
    auto addLink = [&](int index) {
        auto* link = new LinkLabel(QString::fromLatin1(kHelpLinks[index].caption),
                                   QString::fromLatin1(kHelpLinks[index].address), this);
        link->setObjectName(QStringLiteral("HyperLink%1").arg(index));
        QFont font = look::TitleFont();
        font.setUnderline(true);
        link->setFont(font);
        look::PaintLabel(link, QColor(255, 255, 0), QColor(23, 20, 16));
        link->move(32, top);
        link->adjustSize();
        links << link;
        top += 24;
    };
    for (int index : {7, 5, 6, 0, 1})
        addLink(index);
    top += 8;
    QLabel* second = IntroLabel(QStringLiteral("Help with the single-player engine Rododaza VI/ZovUvedi:"), this, top);
    second->setObjectName(QStringLiteral("Label2"));
    top += 40;
    for (int index : {2, 3, 4})
        addLink(index);

    // The bottom picture sits below the last link, the Close button below it.
    int linksBottom = 0;
    for (const QLabel* link : links)
        linksBottom = std::max(linksBottom, link->geometry().bottom() + 1);
    auto* bottom = new QLabel(this);
    bottom->setObjectName(QStringLiteral("Image1"));
    const QPixmap footer(QStringLiteral(":/launcher/help_footer.png"));
    bottom->setPixmap(footer);
    bottom->setGeometry(8, linksBottom + 14, kWidth - 16, footer.isNull() ? 40 : footer.height());

    auto* close = new FlatButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose1"));
    close->setColors(look::TitleText(), look::TitleBack());
    close->setGeometry((kWidth - 100) / 2, bottom->geometry().bottom() + 1 + 10, 100, 25);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(kWidth, close->geometry().bottom() + 1 + 8);

    PrepareBorderlessWindow(*this, {QStringLiteral("Help Forums"), title, closeX, close, links});
    close->setFocus();
}

}  // namespace ost
