// The launcher's selection box: entries from a comma list, their common width and
// stacking, the message and picture above them, and the index answered by a click.
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/qt_dialogs.h"
#include "launcher/ui/selection_box.h"
#include "tests/launcher/ui/modal_driver.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QtTest>

using namespace ost;
using ost::test::OnNextModal;

namespace {

// Five comma-separated entries with uneven spacing after the commas; fiveEntriesStackedEqually
// expects each caption trimmed and then padded to three leading and four trailing spaces, so " 2 -
// Hard" becomes "   2 - Hard    ".
const std::string kSkills = "0 - Easy,1 - Normal, 2 - Hard, 3 - Nightmare,4 - Cancel!";

// Encodes a solid-colour image as PNG bytes in memory, the form in which the dialog takes its
// picture; the 1000 by 200 size used below gives a 5:1 ratio that the picture height check relies
// on.
QByteArray PngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class SelectionBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One data row per entry, indexes 0 to 4, matching the five entries of kSkills.
    void clickAnswersIndex_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 5; ++i)
            QTest::addRow("entry %d", i) << i;
    }
    void clickAnswersIndex()
    {
        QFETCH(int, index);
        QtDialogs dialogs;
        // The handler is installed before selectionBox is called because that call only returns
        // once the box is answered; the handler finds the entry by its object name
        // selOption<index>, checks it is shown and clicks it.
        OnNextModal([index](QDialog* box) {
            auto* entry = box->findChild<FlatButton*>(QStringLiteral("selOption%1").arg(index));
            QVERIFY(entry && entry->isVisible());
            QTest::mouseClick(entry, Qt::LeftButton);
        });
        // The answer is the zero-based index of the clicked entry; the empty first argument means
        // no message is shown above the entries.
        QCOMPARE(dialogs.selectionBox("", kSkills, "Select Skill Level"), index);
    }

    void fiveEntriesStackedEqually()
    {
        SelectionBoxDialog box(QString(), QString::fromStdString(kSkills), QStringLiteral("Select Skill Level"), {},
                               nullptr);
        box.show();
        const QList<FlatButton*>& entries = box.entries();
        QCOMPARE(entries.size(), 5);
        const QStringList captions{QStringLiteral("   0 - Easy    "), QStringLiteral("   1 - Normal    "),
                                   QStringLiteral("   2 - Hard    "), QStringLiteral("   3 - Nightmare    "),
                                   QStringLiteral("   4 - Cancel!    ")};
        const QFontMetrics metrics(look::BodyFont());
        int widest = 0;
        for (const QString& c : captions)
            widest = std::max(widest, metrics.horizontalAdvance(c));
        // All entries share one width: the widest caption or the minimum of 1200 twips, whichever
        // is larger; at 15 twips per pixel the minimum is 80 px.
        const int width = std::max(widest, 1200 / 15);
        // Without a message the first entry sits 360 twips below the title.
        QCOMPARE(entries[0]->y(), SelectionBoxDialog::kTitleHeight + 360 / 15);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(entries[i]->text(), captions[i]);
            QCOMPARE(entries[i]->width(), width);
            QCOMPARE(entries[i]->x(), entries[0]->x());
            if (i > 0)
                QCOMPARE(entries[i]->y(), entries[i - 1]->geometry().bottom() + 1 + 90 / 15);
        }
        // Centred horizontally, allowing one pixel for rounding when the widths differ by an odd
        // amount.
        QVERIFY(qAbs(entries[0]->geometry().center().x() - box.width() / 2) <= 1);
        // The box ends 420 twips (28 px) below the last entry.
        QCOMPARE(box.height(), entries[4]->geometry().bottom() + 1 + 420 / 15);
        // An empty message creates no message label at all.
        QVERIFY(!box.findChild<QLabel*>(QStringLiteral("selMessage")));
    }

    void narrowEntriesTakeTheMinimumWidth()
    {
        SelectionBoxDialog box(QString(), QStringLiteral("a,b"), QStringLiteral("Pick"), {}, nullptr);
        QCOMPARE(box.entries().size(), 2);
        // "a" and "b" are narrower than the minimum, so both entries take the 80 px floor.
        QCOMPARE(box.entries()[0]->width(), 1200 / 15);
        QCOMPARE(box.entries()[1]->width(), 1200 / 15);
    }

    void messageAndPictureAboveEntries()
    {
        // The message holds a literal backslash and n; the expected text below shows it turned
        // into a line break, with the spaces beside it dropped.
        SelectionBoxDialog box(QStringLiteral("Choose one \\n of these"), QStringLiteral("x,y,z"),
                               QStringLiteral("Choice"), PngBytes(1000, 200), nullptr);
        box.show();
        auto* title = box.findChild<QLabel*>(QStringLiteral("selTitle"));
        auto* picture = box.findChild<QLabel*>(QStringLiteral("selPicture"));
        auto* message = box.findChild<QLabel*>(QStringLiteral("selMessage"));
        QVERIFY(title && picture && message);
        QCOMPARE(title->geometry(), QRect(0, 0, box.width(), SelectionBoxDialog::kTitleHeight));
        QCOMPARE(message->text(), QStringLiteral("Choose one\nof these"));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        // The wide picture is scaled down to the message width, keeping its aspect ratio.
        const int messageWidth = box.width() - 2 * SelectionBoxDialog::kSideMargin;
        QCOMPARE(picture->width(), messageWidth);
        // The picture is 1000 by 200, so its scaled height is a fifth of the width; a 400 px
        // message width would give an 80 px picture.
        QCOMPARE(picture->height(), messageWidth / 5);
        // The picture starts 240 twips (16 px) below the title, and the message another 16 px
        // below the picture.
        QCOMPARE(picture->y(), title->height() + 240 / 15);
        QCOMPARE(message->y(), picture->geometry().bottom() + 1 + 240 / 15);
        QVERIFY(qAbs(message->geometry().center().x() - box.width() / 2) <= 1);
        // With a message the entries start 360 twips (24 px) below it, the same gap that separates
        // them from the title when there is no message.
        QCOMPARE(box.entries()[0]->y(), message->geometry().bottom() + 1 + 360 / 15);
    }

    void looksAndFrames()
    {
        SelectionBoxDialog box(QStringLiteral("Pick"), QStringLiteral("one,two"), QStringLiteral("Look"), {}, nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        const QImage shot = box.grab().toImage();
        const int h = shot.height();
        // Pixels sampled across the left edge at mid height: column 0 lies outside the frame,
        // column 2 in the filled outer frame, column 4 on the inner frame line, and column 6 in
        // the body.
        QCOMPARE(QColor(shot.pixel(0, h / 2)), look::BodyBack());   // outside the outer frame
        QCOMPARE(QColor(shot.pixel(2, h / 2)), look::TitleBack());  // outer frame, filled
        QCOMPARE(QColor(shot.pixel(4, h / 2)), look::BodyText());   // inner frame line
        QCOMPARE(QColor(shot.pixel(6, h / 2)), look::BodyBack());   // the body
        QCOMPARE(box.entries()[0]->faceColor(), look::TitleBack());
        QCOMPARE(box.entries()[0]->textColor(), look::TitleText());
    }

    void closedWithoutChoice()
    {
        QtDialogs dialogs;
        OnNextModal([](QDialog* box) {
            // Escape does not dismiss the box; it stays visible until close() is called, and
            // selectionBox then answers -1.
            QTest::keyClick(box, Qt::Key_Escape);
            QVERIFY(box->isVisible());
            box->close();
        });
        QCOMPARE(dialogs.selectionBox("Pick", "a,b", "Close"), -1);
    }
};

QTEST_MAIN(SelectionBoxTest)
#include "selection_box_test.moc"
