/*
 * Builds the About box. AboutFacts::ofThisMachine collects the version string, memory sizes in
 * kilobytes and the processor identity and speed from the platform layer. AboutDialog lays those
 * facts out beside an icon and the program name, showing "Unknown" for any fact that could not be
 * read. A Credits button swaps the facts page of a stacked widget for a panel in which a timer
 * scrolls the credits text upward in an endless loop.
 */
#include "browser/ui/dialogs/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "ost_version.h"
#include "platform/sysfacts.h"

namespace pellix::dialogs {
namespace {

// The label is owned by parent through Qt's parent-child ownership, and the object name lets the
// value be found by name later.
QLabel* value(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Turned into a QString with fromLatin1, so the text must stay Latin-1; its newlines become line
// breaks in the label.
const char* const kCredits = "Pellix\n\nA server browser for Quake, QuakeWorld,\nHexen II and Quake II\n\n"
                             "Written by the Ostrand tool kit's authors\n\nThanks to everyone who runs a server\n"
                             "and to everyone who plays on one\n";

}  // namespace

AboutFacts AboutFacts::ofThisMachine()
{
    AboutFacts f;
    f.version = std::to_string(ost::version::kMajor) + "." + std::to_string(ost::version::kMinor) + "." +
                std::to_string(ost::version::kPatch) + ".0";
    // When memoryFacts yields nothing, both sizes stay unset and the dialog shows "Unknown". Bytes
    // divide down to whole kilobytes, so 1536 bytes gives 1 KB.
    if (const auto memory = platform::memoryFacts()) {
        f.availableKb = memory->availableBytes / 1024;
        f.totalKb = memory->totalBytes / 1024;
    }
    f.cpu = platform::cpuIdentity();
    f.mhz = platform::cpuMhz();
    return f;
}

// Inserts a comma every three digits from the right, moving leftward so earlier inserts do not
// shift later positions. For 1234567, commas go in at 4 and then at 1, giving "1,234,567 KB". The
// at > 0 test stops a leading comma: 123456 gets only one comma, at 3.
QString kilobytesText(std::uint64_t kb)
{
    QString digits = QString::number(kb);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits + QStringLiteral(" KB");
}

AboutDialog::AboutDialog(const AboutFacts& facts, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About Pellix"));

    // Icon with the version under it, the program name beside.
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setAlignment(Qt::AlignHCenter);
    auto* version = value(QString::fromStdString(facts.version), "version", this);
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    version->setFont(small);
    version->setAlignment(Qt::AlignHCenter);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->addWidget(icon);
    iconColumn->addWidget(version);
    iconColumn->addStretch(1);
    auto* name = new QLabel(QStringLiteral("Pellix"), this);
    QFont big = name->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    name->setFont(big);

    area_ = new QStackedWidget(this);
    auto* info = new QWidget(area_);
    auto* memory = new QGroupBox(QStringLiteral("Physical memory:"), info);
    auto* memoryForm = new QFormLayout(memory);
    const QString unknown = QStringLiteral("Unknown");
    memoryForm->addRow(QStringLiteral("Available:"),
                       value(facts.availableKb ? kilobytesText(*facts.availableKb) : unknown, "available", memory));
    memoryForm->addRow(QStringLiteral("Total:"),
                       value(facts.totalKb ? kilobytesText(*facts.totalKb) : unknown, "total", memory));
    auto* cpu = new QGroupBox(QStringLiteral("Processor information:"), info);
    auto* cpuForm = new QFormLayout(cpu);
    // Without an identity the description comes from processorDescriptionWithoutId, so the row is
    // never left empty.
    const QString description = QString::fromStdString(facts.cpu ? platform::processorDescription(*facts.cpu)
                                                                 : platform::processorDescriptionWithoutId(0));
    cpuForm->addRow(QStringLiteral("Description:"), value(description, "description", cpu));
    // A speed of zero or below counts as not read and shows "Unknown".
    cpuForm->addRow(QStringLiteral("Speed:"),
                    value(facts.mhz > 0 ? QStringLiteral("%1 MHz").arg(facts.mhz) : unknown, "speed", cpu));
    cpuForm->addRow(QStringLiteral("Version:"),
                    value(facts.cpu
                              ? QStringLiteral("Model %1 Stepping %2").arg(facts.cpu->model).arg(facts.cpu->stepping)
                              : unknown,
                          "cpuVersion", cpu));
    cpuForm->addRow(QStringLiteral("Vendor:"),
                    value(facts.cpu && !facts.cpu->vendor.empty() ? QString::fromStdString(facts.cpu->vendor) : unknown,
                          "vendor", cpu));
    // Unlike the other processor rows, an unread processor shows "No" here, not "Unknown".
    cpuForm->addRow(QStringLiteral("MMX(tm) technology:"),
                    value(facts.cpu && facts.cpu->mmx ? QStringLiteral("Yes") : QStringLiteral("No"), "mmx", cpu));
    auto* infoBox = new QVBoxLayout(info);
    infoBox->setContentsMargins(0, 0, 0, 0);
    infoBox->addWidget(memory);
    infoBox->addWidget(cpu);
    area_->addWidget(info);

    // Credits: the text moves up through the panel and starts again.
    auto* panel = new QWidget(area_);
    panel->setObjectName(QStringLiteral("credits"));
    // The label sits in the panel without a layout, so the timer can move it freely, including
    // partly outside the panel.
    credits_ = new QLabel(QString::fromLatin1(kCredits), panel);
    credits_->setAlignment(Qt::AlignHCenter);
    area_->addWidget(panel);
    // One pixel per 40 ms tick scrolls the text at 25 pixels a second.
    scroll_ = new QTimer(this);
    scroll_->setInterval(40);
    // Each tick refits the label to the panel's current width, then moves it up one pixel. Once
    // its bottom edge has passed above the panel it restarts at the panel's bottom. With a panel
    // 200 high and text 150 high, it runs from y=200 to y=-150 and jumps back on the 351st tick,
    // about 14 s.
    connect(scroll_, &QTimer::timeout, this, [this, panel] {
        credits_->resize(panel->width(), credits_->sizeHint().height());
        int y = credits_->y() - 1;
        if (y + credits_->height() < 0)
            y = panel->height();
        credits_->move(0, y);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    auto* creditsButton = buttons->addButton(QStringLiteral("&Credits..."), QDialogButtonBox::ActionRole);
    creditsButton->setObjectName(QStringLiteral("credits"));
    // Starts the text just below the panel's bottom edge, so it scrolls in from below. Disabling
    // the button keeps a second click from resetting the scroll.
    connect(creditsButton, &QPushButton::clicked, this, [this, panel, creditsButton] {
        area_->setCurrentWidget(panel);
        credits_->move(0, panel->height());
        scroll_->start();
        creditsButton->setEnabled(false);
    });
    // The Credits button has ActionRole, so it emits neither accepted nor rejected and leaves the
    // dialog open; only OK closes it.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addLayout(iconColumn);
    auto* right = new QVBoxLayout;
    right->addWidget(name);
    right->addWidget(area_, 1);
    top->addLayout(right, 1);
    auto* box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addWidget(buttons);
    setMinimumWidth(420);
}

}  // namespace pellix::dialogs
