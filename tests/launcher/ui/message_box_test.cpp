// The launcher's message box driven through the Dialogs port: buttons and answers of
// every kind, the hint tick, keys, text handling, scrolling, title, picture and layout.
#include "launcher/core/dialogs.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/line_scroll_bar.h"
#include "launcher/ui/message_box.h"
#include "launcher/ui/message_text_area.h"
#include "launcher/ui/qt_dialogs.h"
#include "launcher/ui/worker_bee.h"
#include "tests/launcher/ui/modal_driver.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>
#include <QtTest>

using namespace ost;
using ost::test::OnNextModal;

namespace {

// Data rows name kinds by their numbers, so that a row can also name a number that is
// no kind at all.
MessageKind AsKind(int number) { return static_cast<MessageKind>(number); }

// Finds a named FlatButton inside a box; gives null when the box has no such button.
FlatButton* Button(QDialog* box, const char* name) { return box->findChild<FlatButton*>(QString::fromLatin1(name)); }

// A picture whose every pixel differs from its neighbours, so a copy that is shifted,
// scaled or cut shows.
QImage Pattern(QSize size)
{
    // ARGB32 because the clipboard copies below are converted to that same format before
    // comparing.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 90) & 255));
    return image;
}

// PNG is lossless, so decoding these bytes gives back exactly the given picture.
QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Right-clicks the picture and clicks "&Copy" in the menu that pops up.
void ChooseCopyOver(QWidget* picture)
{
    QVERIFY(picture);
    // Right-clicks at the centre of the picture, where the picture menu is expected to pop up.
    QTest::mouseClick(picture, Qt::RightButton, {}, QPoint(picture->width() / 2, picture->height() / 2));
    QMenu* menu = nullptr;
    // The menu appears through the event loop, so the test polls until the active popup is a menu.
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("menuImage"));
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("actionCopyPicture"));
    QVERIFY(copy);
    QCOMPARE(copy->text(), QStringLiteral("&Copy"));
    // Clicks the centre of the Copy entry's own rectangle in the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
    // Waits until the menu has gone, so the caller reads the clipboard only after the action has
    // run.
    QTRY_VERIFY(!menu->isVisible());
}

// "name=caption" of every button the box shows, in design order.
QStringList VisibleButtons(QDialog* box)
{
    QStringList shown;
    // Fixed order Yes, No, Cancel, OK; missing or hidden buttons are skipped, so kind 1 gives
    // "btnCancel=Cancel" then "btnOK=OK".
    for (const char* name : {"btnYes", "btnNo", "btnCancel", "btnOK"}) {
        FlatButton* b = Button(box, name);
        if (b && b->isVisible())
            shown << QString::fromLatin1(name) + u'=' + b->text();
    }
    return shown;
}

void Wheel(QWidget* target, int angle)
{
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    // The angle is the vertical angle delta: 120 is one wheel notch, and a negative value turns
    // the wheel down, scrolling towards later lines.
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// A flat-coloured picture as PNG bytes in a std::string, the form in which a picture reaches the
// Dialogs port.
std::string PngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string Lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? "\\n" : "") + std::string("Line ") + std::to_string(i);
    return text;
}

}  // namespace

// Drives the message box directly as MessageBoxDialog and through QtDialogs, covering buttons,
// answers, keys, text layout, scrolling, title, picture menu, colours, dragging and placement.
class MessageBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set once so the empty-title case can expect the display name in the title band.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher")); }

    // Each row is a kind number and the buttons it must show; kind 2 stands for a number given no
    // buttons of its own.
    void buttonsOfKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("0") << 0 << QStringList{QStringLiteral("btnOK=OK")};
        QTest::newRow("1") << 1 << QStringList{QStringLiteral("btnCancel=Cancel"), QStringLiteral("btnOK=OK")};
        QTest::newRow("3") << 3
                           << QStringList{QStringLiteral("btnYes=Yes"), QStringLiteral("btnNo=No"),
                                          QStringLiteral("btnCancel=Cancel")};
        QTest::newRow("4") << 4 << QStringList{QStringLiteral("btnYes=Yes"), QStringLiteral("btnNo=No")};
        // Kind 99 shows the OK button alone, captioned End Session.
        QTest::newRow("99") << 99 << QStringList{QStringLiteral("btnOK=End Session")};
        QTest::newRow("101") << 101
                             << QStringList{QStringLiteral("btnYes=Play"), QStringLiteral("btnNo=No"),
                                            QStringLiteral("btnCancel=Cancel")};
        QTest::newRow("102") << 102 << QStringList{QStringLiteral("btnOK=Continue")};
        QTest::newRow("other kind keeps all four")
            << 2
            << QStringList{QStringLiteral("btnYes=Yes"), QStringLiteral("btnNo=No"), QStringLiteral("btnCancel=Cancel"),
                           QStringLiteral("btnOK=OK")};
    }
    void buttonsOfKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, buttons);
        // Built directly, not through QtDialogs, so it can be shown and inspected without a modal
        // loop.
        MessageBoxDialog box(QStringLiteral("Text"), QStringLiteral("Title"), AsKind(kind), false, {}, nullptr);
        box.show();
        QCOMPARE(VisibleButtons(&box), buttons);
        // Every shown button sits in the button row inside the content column.
        for (const QString& entry : buttons) {
            QWidget* b = box.findChild<QWidget*>(entry.section(u'=', 0, 0));
            // Every shown button lies inside the side margins on both sides and has the common
            // button height.
            QVERIFY(b->x() >= MessageBoxDialog::kSideMargin);
            QVERIFY(b->geometry().right() < box.width() - MessageBoxDialog::kSideMargin);
            QCOMPARE(b->height(), MessageBoxDialog::kButtonHeight);
        }
    }

    // Answer numbers per button: OK 1, Cancel 2, Yes 6, No 7; End Session and Continue answer as
    // OK, Play as Yes, and kind 5 maps all four buttons the same way.
    void answers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("0 OK") << 0 << QStringLiteral("btnOK") << 1;
        QTest::newRow("1 OK") << 1 << QStringLiteral("btnOK") << 1;
        QTest::newRow("1 Cancel") << 1 << QStringLiteral("btnCancel") << 2;
        QTest::newRow("3 Yes") << 3 << QStringLiteral("btnYes") << 6;
        QTest::newRow("3 No") << 3 << QStringLiteral("btnNo") << 7;
        QTest::newRow("3 Cancel") << 3 << QStringLiteral("btnCancel") << 2;
        QTest::newRow("4 Yes") << 4 << QStringLiteral("btnYes") << 6;
        QTest::newRow("4 No") << 4 << QStringLiteral("btnNo") << 7;
        QTest::newRow("99 End Session") << 99 << QStringLiteral("btnOK") << 1;
        QTest::newRow("101 Play") << 101 << QStringLiteral("btnYes") << 6;
        QTest::newRow("101 No") << 101 << QStringLiteral("btnNo") << 7;
        QTest::newRow("101 Cancel") << 101 << QStringLiteral("btnCancel") << 2;
        QTest::newRow("102 Continue") << 102 << QStringLiteral("btnOK") << 1;
        QTest::newRow("other Yes") << 5 << QStringLiteral("btnYes") << 6;
        QTest::newRow("other No") << 5 << QStringLiteral("btnNo") << 7;
        QTest::newRow("other Cancel") << 5 << QStringLiteral("btnCancel") << 2;
        QTest::newRow("other OK") << 5 << QStringLiteral("btnOK") << 1;
    }
    void answers()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(int, answer);
        QtDialogs dialogs;
        // The button name is captured by value, so the handler does not depend on the test
        // function's local variable.
        OnNextModal([button](QDialog* box) {
            auto* b = box->findChild<FlatButton*>(button);
            QVERIFY(b && b->isVisible());
            QTest::mouseClick(b, Qt::LeftButton);
        });
        const MessageAnswer answered = dialogs.messageBox("Question?", "Title", AsKind(kind));
        // No hint was requested, so the hint flag must come back false whichever button ends the
        // box.
        QCOMPARE(int(answered.button), answer);
        QVERIFY(!answered.hintTicked);
    }

    // ticks counts clicks on the hint toggle; an odd count leaves it ticked, so two clicks answer
    // as not ticked.
    void hintTick_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked Yes") << 3 << QStringLiteral("btnYes") << 1 << 6 << true;
        QTest::newRow("ticked Cancel") << 3 << QStringLiteral("btnCancel") << 1 << 2 << true;
        QTest::newRow("ticked twice") << 3 << QStringLiteral("btnYes") << 2 << 6 << false;
        QTest::newRow("not ticked") << 3 << QStringLiteral("btnNo") << 0 << 7 << false;
        QTest::newRow("ticked OK of kind 0") << 0 << QStringLiteral("btnOK") << 1 << 1 << true;
    }
    void hintTick()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(int, ticks);
        QFETCH(int, answer);
        QFETCH(bool, ticked);
        QtDialogs dialogs;
        OnNextModal([button, ticks](QDialog* box) {
            // The toggle is drawn as a blank square in the hint colours until ticked.
            auto* toggle = box->findChild<FlatButton*>(QStringLiteral("hintToggle"));
            QVERIFY(toggle && toggle->isVisible());
            QCOMPARE(toggle->text(), QString());
            QCOMPARE(toggle->faceColor(), look::HintBack());
            QCOMPARE(toggle->textColor(), look::HintText());
            auto* hint = box->findChild<QLabel*>(QStringLiteral("hintText"));
            QCOMPARE(hint->text(), QStringLiteral(" Don't show this hint in the future"));
            for (int i = 0; i < ticks; ++i)
                QTest::mouseClick(toggle, Qt::LeftButton);
            // After an odd number of clicks the toggle reads " X "; after an even number it is
            // empty again.
            QCOMPARE(toggle->text(), ticks % 2 ? QStringLiteral(" X ") : QString());
            QTest::mouseClick(box->findChild<FlatButton*>(button), Qt::LeftButton);
        });
        // The fourth argument asks for the hint row; the answer carries the toggle's final state
        // whatever button was clicked, Cancel included.
        const MessageAnswer answered = dialogs.messageBox("Note", "Hint", AsKind(kind), true);
        QCOMPARE(int(answered.button), answer);
        QCOMPARE(answered.hintTicked, ticked);
    }

    void noHintWithoutRequest()
    {
        MessageBoxDialog box(QStringLiteral("Note"), QString(), MessageKind::Ok, false, {}, nullptr);
        // Without a request no toggle is created at all, not merely hidden.
        QVERIFY(!box.findChild<QWidget*>(QStringLiteral("hintToggle")));
    }

    // focus names the control that holds focus when the key is pressed; every row expects the
    // answer OK, even Escape with focus on Cancel.
    void enterAndEscape_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::newRow("1 Return in the text") << 1 << int(Qt::Key_Return) << QStringLiteral("msgText");
        QTest::newRow("1 Enter on OK") << 1 << int(Qt::Key_Enter) << QStringLiteral("btnOK");
        QTest::newRow("1 Return on Cancel") << 1 << int(Qt::Key_Return) << QStringLiteral("btnCancel");
        QTest::newRow("1 Escape on Cancel") << 1 << int(Qt::Key_Escape) << QStringLiteral("btnCancel");
        QTest::newRow("102 Return on Continue") << 102 << int(Qt::Key_Return) << QStringLiteral("btnOK");
        QTest::newRow("102 Escape in the text") << 102 << int(Qt::Key_Escape) << QStringLiteral("msgText");
    }
    void enterAndEscape()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(QString, focus);
        QtDialogs dialogs;
        OnNextModal([key, focus](QDialog* box) {
            // The key reaches the focused control first, as a user's key would.
            auto* target = box->findChild<QWidget*>(focus);
            QVERIFY(target);
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key));
        });
        // All rows compare against MessageButton::Ok.
        QCOMPARE(dialogs.messageBox("Press a key", "Keys", AsKind(kind)).button, MessageButton::Ok);
    }

    // For Yes/No/Cancel, Escape and Return must not close the box; it stays up until a button is
    // clicked, here No.
    void escapeIsNoAnswerForOtherKinds()
    {
        QtDialogs dialogs;
        OnNextModal([](QDialog* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(box->isVisible());
            QTest::mouseClick(box->findChild<FlatButton*>(QStringLiteral("btnNo")), Qt::LeftButton);
        });
        QCOMPARE(dialogs.messageBox("Sure?", "Keys", MessageKind::YesNoCancel).button, MessageButton::No);
    }

    // Closed from outside, the box answers Cancel when it offers one, No when it has No without
    // Cancel, and OK when OK is all it shows.
    void closedFromOutside_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel when offered") << 3 << 2;
        QTest::newRow("No without Cancel") << 4 << 7;
        QTest::newRow("OK alone") << 0 << 1;
    }
    void closedFromOutside()
    {
        QFETCH(int, kind);
        QFETCH(int, answer);
        QtDialogs dialogs;
        // Closing every top-level window while the box is modal.
        OnNextModal([](QDialog*) { QApplication::closeAllWindows(); });
        QCOMPARE(int(dialogs.messageBox("Bye", "Closing", AsKind(kind)).button), answer);
    }

    // The escaped line breaks become real ones, each line loses its surrounding spaces, and the
    // empty first and last lines are dropped, leaving three blocks with an empty one in the
    // middle.
    void textExpandedAndTrimmed()
    {
        MessageBoxDialog box(QStringLiteral("  \\n First sentence. \\n\\n Second sentence. \\n  "),
                             QStringLiteral("Text"), MessageKind::Ok, false, {}, nullptr);
        box.show();
        QPlainTextEdit* edit = box.textArea()->textEdit();
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->toPlainText(), QStringLiteral("First sentence.\n\nSecond sentence."));
        QCOMPARE(edit->document()->blockCount(), 3);
        QCOMPARE(edit->document()->findBlockByNumber(1).text(), QString());
        QCOMPARE(box.textArea()->lineCount(), 3);
        // Three lines fit, so the area is exactly three lines tall and its scroll bar stays
        // hidden.
        QCOMPARE(box.textArea()->height(), 3 * box.textArea()->lineHeight());
        QVERIFY(!box.textArea()->hasScrollBar());
        QVERIFY(!box.textArea()->scrollBar()->isVisible());
    }

    // Ordinary words wrap inside the default width; a path with no spaces wider than that width
    // must widen the box instead of being broken.
    void widthGrowsForLongWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grows");
        QTest::newRow("ordinary text wraps")
            << QStringLiteral("This is a front-end for Varnel to make life easier and add some extra versatility, "
                              "and it wraps long sentences onto several lines.")
            << false;
        QTest::newRow("long path")
            << QStringLiteral(
                   "Check c:\\quake\\ostrand\\a_very_long_folder_name_without_any_spaces_at_all\\startup.log "
                   "for details.")
            << true;
    }
    void widthGrowsForLongWord()
    {
        QFETCH(QString, text);
        QFETCH(bool, grows);
        MessageBoxDialog box(text, QStringLiteral("Width"), MessageKind::Ok, false, {}, nullptr);
        box.show();
        MessageTextArea* area = box.textArea();
        // The box is always 22 pixels wider than its text area: the 11-pixel side margin on each
        // side.
        QCOMPARE(box.width(), area->width() + 22);
        if (grows) {
            // With a long word the box grows past 390, and the text lays out as three lines: the
            // word before the path, the path unbroken, and the words after it.
            QVERIFY(box.width() > 390);
            // The long word stands on one line of its own, unbroken.
            QCOMPARE(area->lineCount(), 3);
        } else {
            // Without a long word the box keeps its default width of 390, leaving a 368-pixel text
            // area.
            QCOMPARE(box.width(), 390);
            QCOMPARE(area->width(), 368);
            QVERIFY(area->lineCount() > 1);
        }
        // The OK button spans the content width whatever it is.
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("btnOK"))->width(), area->width());
    }

    // The measured line count is the one the text area really lays out, so the box is
    // exactly as tall as its text and the scroll range reaches the last line.
    void measuredLinesMatchTextArea_data()
    {
        // One row per text: two long notices, and many short words long enough to need scrolling.
        QTest::addColumn<QString>("text");
        QTest::newRow("welcome") << QStringLiteral(
            "Welcome to the Varnel Launcher. \\n\\n This is a front-end for Varnel to make life easier "
            "and add some extra versatility. \\n\\n If you have any suggestions, questions or other "
            "feedback, visit Dunmere and tell us.");
        QTest::newRow("jpg notice") << QStringLiteral(
            "The Varnel Launcher will automatically convert screenshots in quake\\id1 to JPG format every "
            "time it is started, and delete the old TGA/PCX screenshots. This saves a ton of hard drive "
            "space because TGA files are bulky.  It is also nice because JPG is an internet friendly "
            "format.  \\n\\n DOWNSIDE: Date information is not preserved! \\n\\n If you have "
            "screenshots that are precious and the date information is important to you, please EXIT "
            "and back up those files and THEN start the Varnel Launcher. \\n\\n Are you ready to "
            "continue?  \\n\\n Clicking NO or CANCEL will exit.");
        QString words;
        // i * 7919 % 1000 varies the word lengths, for example w0, w919, w838, w757, so line
        // breaks fall at varied places.
        for (int i = 0; i < 400; ++i)
            words += QStringLiteral("w%1 ").arg(i * 7919 % 1000);
        QTest::newRow("many short words, scrolling") << words;
    }
    void measuredLinesMatchTextArea()
    {
        QFETCH(QString, text);
        MessageBoxDialog box(text, QStringLiteral("Lines"), MessageKind::YesNo, false, {}, nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        MessageTextArea* area = box.textArea();
        // The count the box measured for itself matches the count of the text document actually
        // laid out.
        QCOMPARE(area->textEdit()->document()->lineCount(), area->lineCount());
        // Only a box without a scroll bar must be exactly as tall as its lines; a scrolling one
        // stops at the maximum height.
        if (!area->hasScrollBar())
            QCOMPARE(area->height(), area->lineCount() * area->lineHeight());
    }

    void longTextScrollsByLine()
    {
        // Sixty lines are more than fit, so the area stops at its maximum height and shows a
        // scroll bar.
        MessageBoxDialog box(QString::fromStdString(Lines(60)), QStringLiteral("Scroll"), MessageKind::Ok, false, {},
                             nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        MessageTextArea* area = box.textArea();
        LineScrollBar* bar = area->scrollBar();
        QVERIFY(area->hasScrollBar());
        QVERIFY(bar->isVisible());
        QCOMPARE(area->height(), MessageTextArea::kMaxHeight);
        // Whole lines only: integer division drops any part line at the bottom.
        const int visible = MessageTextArea::kMaxHeight / area->lineHeight();
        QCOMPARE(area->lineCount(), 60);
        QCOMPARE(area->visibleLines(), visible);
        QCOMPARE(bar->minimum(), 1);
        QCOMPARE(bar->maximum(), 60 - visible + 1);
        QCOMPARE(bar->singleStep(), 1);
        QCOMPARE(bar->pageStep(), visible);
        QCOMPARE(bar->value(), 1);
        // While at the top the tip shows only the line count; once scrolled it also names the
        // shown line and the visible count.
        QCOMPARE(bar->toolTip(), QStringLiteral("Lines = 60"));
        // The text narrows by the bar and a 3-pixel gap.
        QCOMPARE(area->textEdit()->width(), area->width() - MessageTextArea::kBarWidth - 3);
        QCOMPARE(bar->x(), area->width() - MessageTextArea::kBarWidth);
        // Drawn in shades of the title background: the thumb at the top of the track is
        // the colour itself and about visible/lines of the track long.
        const QImage barShot = bar->grab().toImage();
        // The track is the bar's height less the two arrow buttons, each as tall as the bar is
        // wide.
        const int track = bar->height() - 2 * bar->width();
        // The thumb starts just below the top arrow and is about track * visible / 60 long, so its
        // middle lies half that length below the arrow.
        const int thumbMid = bar->width() + track * visible / 60 / 2;
        QCOMPARE(QColor(barShot.pixel(bar->width() / 2, thumbMid)), look::TitleBack());
        // A point 3 pixels above the bottom arrow is in the empty groove, since the thumb sits at
        // the top.
        QCOMPARE(QColor(barShot.pixel(bar->width() / 2, bar->height() - bar->width() - 3)).rgb(),
                 bar->grooveColor().rgb());
        // Pixel (1,1) lies inside the top arrow button.
        QCOMPARE(QColor(barShot.pixel(1, 1)).rgb(), bar->arrowColor().rgb());

        QPlainTextEdit* edit = area->textEdit();
        // Reads the text of the line at the top-left of the text viewport, which is the first line
        // shown.
        auto topLine = [edit] { return edit->cursorForPosition(QPoint(1, 1)).block().text(); };
        QCOMPARE(topLine(), QStringLiteral("Line 1"));

        // One notch down moves the view one line, from value 1 to 2.
        Wheel(edit->viewport(), -120);
        QCOMPARE(bar->value(), 2);
        QCOMPARE(topLine(), QStringLiteral("Line 2"));
        QCOMPARE(
            bar->toolTip(),
            QStringLiteral("Lines = 60, showing line 2 of %1.  Visible lines = %2.").arg(bar->maximum()).arg(visible));
        // Half notches add up; a wheel over the bar moves it one line too.
        Wheel(edit->viewport(), -60);
        QCOMPARE(bar->value(), 2);
        Wheel(edit->viewport(), -60);
        QCOMPARE(bar->value(), 3);
        // A notch up over the bar itself moves back one line, from 3 to 2.
        Wheel(bar, 120);
        QCOMPARE(bar->value(), 2);
        // Clamped at both ends.
        Wheel(edit->viewport(), 3 * 120);
        QCOMPARE(bar->value(), 1);
        // A hundred notches down stop at the maximum.
        Wheel(edit->viewport(), -100 * 120);
        QCOMPARE(bar->value(), bar->maximum());
        // At the end the last line is in view and the first one shown is line maximum.
        QCOMPARE(topLine(), QStringLiteral("Line %1").arg(bar->maximum()));
        // Two pixels above the bottom of the last whole visible line.
        const QPoint bottom(1, visible * area->lineHeight() - 2);
        QCOMPARE(edit->cursorForPosition(bottom).block().text(), QStringLiteral("Line 60"));
    }

    // An empty shown value marks a title too long to fit, which must be cut.
    void titleCutToFit_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << QStringLiteral("Welcome") << QStringLiteral("Welcome");
        // An empty title shows the application display name set in initTestCase.
        QTest::newRow("empty means the program") << QString() << QStringLiteral("Varnel Launcher");
        QTest::newRow("long") << QStringLiteral("Important Information About JPG Conversion And Other "
                                                "Things You Really Ought To Know Before Going On")
                              << QString();
    }
    void titleCutToFit()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        MessageBoxDialog box(QStringLiteral("Text"), title, MessageKind::Ok, false, {}, nullptr);
        auto* label = box.findChild<QLabel*>(QStringLiteral("msgTitle"));
        QVERIFY(label);
        // Whatever the case, the text drawn fits the content width and the label is exactly that
        // wide.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= MessageBoxDialog::kContentWidth);
        QCOMPARE(label->width(), MessageBoxDialog::kContentWidth);
        if (shown.isEmpty()) {
            QVERIFY(label->text().endsWith(QStringLiteral("...")));
            // A cut title ends in "...", what comes before it is the start of the full title, and
            // the window title keeps the full text.
            QVERIFY(title.startsWith(label->text().chopped(3)));
            QCOMPARE(box.windowTitle(), title);
        } else {
            QCOMPARE(label->text(), shown);
        }
    }

    // Every combination of the hint row and the picture row, each changing the box's height.
    void layoutRows_data()
    {
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("picture");
        QTest::newRow("plain") << false << false;
        QTest::newRow("hint") << true << false;
        QTest::newRow("picture") << false << true;
        QTest::newRow("both") << true << true;
    }
    void layoutRows()
    {
        QFETCH(bool, hint);
        QFETCH(bool, picture);
        // A 60 by 40 picture.
        const std::string png = PngBytes(60, 40, Qt::red);
        const QByteArray bytes = picture ? QByteArray::fromStdString(png) : QByteArray();
        MessageBoxDialog box(QStringLiteral("Some text"), QStringLiteral("Rows"), MessageKind::OkCancel, hint, bytes,
                             nullptr);
        box.show();
        const int message = box.textArea()->height();
        // 2 3 0 | 25 title | 14 | picture 14 | message | 14 | buttons | hint | 6 3 2
        int expected = 5 + 25 + 14 + message + 14 + MessageBoxDialog::kButtonHeight + 11;
        // The picture row adds 42 for the 40-pixel-high picture, plus another 14-pixel gap.
        if (picture)
            expected += 42 + 14;
        // The hint row adds a 7-pixel gap and the toggle's size.
        if (hint)
            expected += 7 + MessageBoxDialog::kToggleSize;
        QCOMPARE(box.height(), expected);
        QCOMPARE(box.findChild<QWidget*>(QStringLiteral("msgTitle"))->geometry(), QRect(11, 5, 368, 25));
        QCOMPARE(box.textArea()->x(), 11);
        // Kind 1: OK and Cancel half the content width less 11, at the two edges.
        QWidget* ok = box.findChild<QWidget*>(QStringLiteral("btnOK"));
        QWidget* cancel = box.findChild<QWidget*>(QStringLiteral("btnCancel"));
        // Each button is 173 wide (368 / 2 - 11); OK starts 14 pixels below the text area's last
        // pixel row, at the left margin.
        QCOMPARE(ok->geometry(), QRect(11, box.textArea()->geometry().bottom() + 15, 173, 25));
        // Cancel ends at x 378, the last pixel of the content column (11 + 368 - 1).
        QCOMPARE(cancel->geometry(), QRect(379 - 173, ok->y(), 173, 25));
        if (hint) {
            QWidget* toggle = box.findChild<QWidget*>(QStringLiteral("hintToggle"));
            // The toggle sits 7 pixels below the OK button, at the left margin.
            QCOMPARE(toggle->pos(), QPoint(11, ok->geometry().bottom() + 1 + 7));
        }
    }

    void threeButtonsLeftCentreRight()
    {
        MessageBoxDialog box(QStringLiteral("Play it?"), QStringLiteral("Play"), MessageKind::PlayNoCancel, false, {},
                             nullptr);
        box.show();
        QWidget* yes = box.findChild<QWidget*>(QStringLiteral("btnYes"));
        QWidget* no = box.findChild<QWidget*>(QStringLiteral("btnNo"));
        QWidget* cancel = box.findChild<QWidget*>(QStringLiteral("btnCancel"));
        // Three buttons: the first at the left margin, the last ending at the right edge of the
        // content, and the middle one centred within a pixel.
        QCOMPARE(yes->x(), 11);
        QCOMPARE(cancel->geometry().right(), 378);
        QVERIFY(qAbs(no->geometry().center().x() - box.width() / 2) <= 1);
    }

    void pictureShownWithSizeTip()
    {
        QtDialogs dialogs;
        OnNextModal([](QDialog* box) {
            auto* picture = box->findChild<QLabel*>(QStringLiteral("msgPicture"));
            QVERIFY(picture && picture->isVisible());
            // The tool tip gives the picture's width and height.
            QCOMPARE(picture->toolTip(), QStringLiteral("120x50"));
            // The picture starts right after the top border, title and gap: 5 + 25 + 14 = 44.
            QCOMPARE(picture->y(), 5 + 25 + 14);
            QVERIFY(qAbs(picture->geometry().center().x() - box->width() / 2) <= 1);
            QTest::mouseClick(box->findChild<FlatButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QCOMPARE(
            dialogs.messageBox("With picture", "Picture", MessageKind::Ok, false, PngBytes(120, 50, Qt::blue)).button,
            MessageButton::Ok);
    }

    void pictureCopiedFromItsMenu_data()
    {
        QTest::addColumn<QSize>("size");
        // Sizes include a single pixel and a picture much wider than high.
        QTest::newRow("small") << QSize(30, 20);
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("wider than high") << QSize(200, 60);
    }

    // Right-click the box's picture, choose "&Copy" from the worker window's picture
    // menu: the clipboard holds that picture, pixel for pixel.
    void pictureCopiedFromItsMenu()
    {
        QFETCH(QSize, size);
        // The picture menu belongs to the worker window, so one must exist for the right-click to
        // show it.
        WorkerBee worker;
        const QImage picture = Pattern(size);
        // The clipboard first holds text, so a copy that did nothing could not pass as the right
        // picture.
        QGuiApplication::clipboard()->setText(QStringLiteral("left over"));
        MessageBoxDialog box(QStringLiteral("Copy me"), QStringLiteral("Copy"), MessageKind::Ok, false, PngOf(picture),
                             nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* shown = box.findChild<QLabel*>(QStringLiteral("msgPicture"));
        QVERIFY(shown);
        ChooseCopyOver(shown);
        // The worker remembers the text area of the box that was clicked.
        QCOMPARE(worker.rememberedTextBox(), static_cast<QWidget*>(box.textArea()));
        // Read back as ARGB32, the format the pattern was built in, so the whole images can be
        // compared directly.
        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(copied.size(), size);
        QCOMPARE(copied, picture);
    }

    // Two boxes open at once: the menu copies the picture of the box it was popped on.
    void pictureCopiedIsThatOfTheClickedBox()
    {
        WorkerBee worker;
        const QImage first = Pattern(QSize(40, 30));
        // Mirroring left to right makes the second picture differ from the first in every row.
        const QImage second = Pattern(QSize(40, 30)).mirrored(true, false);
        MessageBoxDialog a(QStringLiteral("A"), QStringLiteral("A"), MessageKind::Ok, false, PngOf(first), nullptr);
        MessageBoxDialog b(QStringLiteral("B"), QStringLiteral("B"), MessageKind::Ok, false, PngOf(second), nullptr);
        a.show();
        b.show();
        // The second box first, then the first, so neither result could come from simply using the
        // last shown box.
        ChooseCopyOver(b.findChild<QLabel*>(QStringLiteral("msgPicture")));
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), second);
        ChooseCopyOver(a.findChild<QLabel*>(QStringLiteral("msgPicture")));
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), first);
    }

    // Closing the worker window lets go of the remembered box and picture.
    void closingTheWorkerReleasesWhatItRemembers()
    {
        WorkerBee worker;
        MessageBoxDialog box(QStringLiteral("R"), QStringLiteral("R"), MessageKind::Ok, false,
                             PngOf(Pattern(QSize(8, 8))), nullptr);
        box.show();
        // Right-clicks at (3,3), inside the 8 by 8 picture.
        QTest::mouseClick(box.findChild<QLabel*>(QStringLiteral("msgPicture")), Qt::RightButton, {}, QPoint(3, 3));
        QTRY_VERIFY(worker.menuImage()->isVisible());
        QVERIFY(!worker.rememberedPicture().isNull());
        // Closing the worker hides its menu and clears both the remembered picture and the
        // remembered text box.
        worker.close();
        QVERIFY(!worker.menuImage()->isVisible());
        QVERIFY(worker.rememberedPicture().isNull());
        QCOMPARE(worker.rememberedTextBox(), nullptr);
    }

    void unreadablePictureIsLeftOut()
    {
        MessageBoxDialog box(QStringLiteral("Text"), QStringLiteral("Bad"), MessageKind::Ok, false,
                             QByteArrayLiteral("not a picture"), nullptr);
        // Bytes that are no picture give no picture label at all, so no picture row is laid out.
        QVERIFY(!box.findChild<QWidget*>(QStringLiteral("msgPicture")));
    }

    void colorsAndFrame()
    {
        MessageBoxDialog box(QStringLiteral("Colours"), QStringLiteral("Look"), MessageKind::OkCancel, true, {},
                             nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // No system frame: the box draws its own border.
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        const QImage shot = box.grab().toImage();
        const int w = shot.width();
        const int h = shot.height();
        // Frame lines along all four edges in the title background colour.
        for (QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
            QCOMPARE(QColor(shot.pixel(p)), look::TitleBack());
        QCOMPARE(QColor(shot.pixel(2, h / 2)), look::BodyBack());
        // Pixel (12,6) lies inside the title band, which starts at (11,5).
        QCOMPARE(QColor(shot.pixel(12, 6)), look::TitleBack());  // title band
        auto* ok = box.findChild<FlatButton*>(QStringLiteral("btnOK"));
        QCOMPARE(ok->faceColor(), look::TitleBack());
        QCOMPARE(ok->textColor(), look::TitleText());
        const QPalette text = box.textArea()->textEdit()->palette();
        QCOMPARE(text.color(QPalette::Base), look::BodyBack());
        QCOMPARE(text.color(QPalette::Text), look::BodyText());
    }

    void draggedByTitleBand()
    {
        MessageBoxDialog box(QStringLiteral("Drag"), QStringLiteral("Drag me"), MessageKind::Ok, false, {}, nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QWidget* title = box.findChild<QWidget*>(QStringLiteral("msgTitle"));
        const QPoint start = box.pos();
        const QPoint grip(20, 10);
        const QPoint globalGrip = title->mapToGlobal(grip);
        // Mouse events are sent straight to the title label: press, move with the left button
        // held, release.
        QMouseEvent press(QEvent::MouseButtonPress, grip, globalGrip, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(title, &press);
        QMouseEvent move(QEvent::MouseMove, grip + QPoint(30, 40), globalGrip + QPoint(30, 40), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(title, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, grip + QPoint(30, 40), globalGrip + QPoint(30, 40),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(title, &release);
        // The box moved by exactly the mouse's travel, 30 to the right and 40 down.
        QCOMPARE(box.pos(), start + QPoint(30, 40));
    }

    void centredOnOwnerOrScreen()
    {
        QWidget owner;
        // A visible owner window placed away from the screen centre, so the two centres below
        // differ.
        owner.setGeometry(100, 80, 636, 491);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QtDialogs dialogs;
        QPoint withOwner;
        OnNextModal([&withOwner](QDialog* box) {
            withOwner = box->frameGeometry().center();
            // Closed directly; only its position matters here, not the answer.
            box->close();
        });
        // With an owner set, the next box is centred on that owner's frame, within 2 pixels.
        dialogs.setOwner(&owner);
        dialogs.messageBox("Centred", "Owner", MessageKind::Ok);
        QVERIFY((withOwner - owner.frameGeometry().center()).manhattanLength() <= 2);

        QPoint withoutOwner;
        OnNextModal([&withoutOwner](QDialog* box) {
            withoutOwner = box->frameGeometry().center();
            box->close();
        });
        // With no owner, the box is centred on the primary screen's available area.
        dialogs.setOwner(nullptr);
        dialogs.messageBox("Centred", "Screen", MessageKind::Ok);
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY((withoutOwner - screenCentre).manhattanLength() <= 2);
    }
};

// Creates the application object and runs each test function, and each of its data rows, in order.
QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
