/*
 * Implements the pages of the Tolvane agent sheet and the console edit they use. The pages show
 * the agent's server console, its launch settings per port, its users, the host's vitals and its
 * system information. Each exchange with the agent follows one pattern: the page copies the
 * address and port from the sheet, then passes sheet_.run a first lambda that calls TolvaneClient
 * and returns a plain result struct, and a second lambda that applies that struct to the widgets.
 * The sheet calls activate when a page is shown and leave when it is left. Timers are stopped in
 * leave and start only while the page is visible, and timer ticks are skipped while sheet_.busy()
 * is true. On the launch and users pages, a loading_ flag mutes the edit handlers while the code
 * itself rewrites the list and controls.
 */
#include "browser/ui/dialogs/tolvane_pages.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/model/quake_text.h"

namespace pellix::dialogs {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Sets the object name and returns the same pointer, so creating and naming fit in one expression.
template <typename T> T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A flat, single-selection list with no tree decoration.
QTreeWidget* makeList(QWidget* parent, const QStringList& columns, const char* name)
{
    auto* list = named(new QTreeWidget(parent), name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformRowHeights(true);
    return list;
}

// Column widths as parts of the list's width.
void shareWidth(QTreeWidget* list, std::initializer_list<int> parts, int whole)
{
    // Integer division per column: a viewport 400 wide with parts {3,3,3,3,8} of 20 gives 60, 60,
    // 60, 60 and 160. Columns beyond the listed parts keep their width.
    const int width = list->viewport()->width();
    int column = 0;
    for (int part : parts)
        list->setColumnWidth(column++, width * part / whole);
}

std::int32_t errorOf(const TolvaneClient& c) { return c.lastError(); }

// A small round picture: green while running, grey when stopped; "W" for a QuakeWorld
// server, "Q" for the others.
QIcon launchIcon(bool running, bool quakeWorld)
{
    // A 16-pixel transparent square holding a 14-pixel circle inset by 1, with the letter centred
    // over it.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(running ? QColor(40, 160, 60) : QColor(150, 150, 150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 14, 14);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, quakeWorld ? QStringLiteral("W") : QStringLiteral("Q"));
    return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------- console edit

ConsoleEdit::ConsoleEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // Without wrapping, each console line stays one row. Undo is switched off, so undo cannot
    // bring back text that a refresh replaced.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
}

// Keeps what the user was typing across a refresh. The whole text is replaced by the output plus a
// newline, the input is put back after it, and the view is scrolled to the bottom. Example: output
// "abc" gives base "abc\n", inputStart_ 4, and the typed text from position 4 on. Empty output
// adds no blank line and gives inputStart_ 0.
void ConsoleEdit::showConsole(const QString& text)
{
    const QString typing = input();
    const QString base = text.isEmpty() ? QString() : text + QLatin1Char('\n');
    setPlainText(base);
    inputStart_ = base.size();
    setInput(typing);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// The notice becomes the fixed part, and the input after it is empty.
void ConsoleEdit::showNotice(const QString& text)
{
    setPlainText(text);
    inputStart_ = text.size();
}

// Everything from inputStart_ to the end. mid past the end gives an empty string.
QString ConsoleEdit::input() const { return toPlainText().mid(inputStart_); }

void ConsoleEdit::setInput(const QString& text)
{
    QTextCursor c = textCursor();
    // characterCount counts the document's final paragraph separator, so characterCount - 1 is the
    // last valid cursor position. The clamp keeps setPosition in range. The range from there to
    // the end is then replaced by text.
    c.setPosition(std::min(inputStart_, document()->characterCount() - 1));
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.insertText(text);
    setTextCursor(c);
}

// Used after a failed send. The typed line stays in the text as if it were output, and a fresh
// empty input starts after the newline.
void ConsoleEdit::breakLine()
{
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n"));
    setTextCursor(c);
    inputStart_ = c.position();
}

// When the cursor or selection starts inside the output, the cursor moves to the end and drops the
// selection, so the next edit lands in the input.
void ConsoleEdit::toInput()
{
    QTextCursor c = textCursor();
    if (c.selectionStart() < inputStart_) {
        c.movePosition(QTextCursor::End);
        setTextCursor(c);
    }
}

void ConsoleEdit::keyPressEvent(QKeyEvent* event)
{
    // Read-only mode, Copy and Select All get the base behaviour, so output can always be selected
    // and copied.
    if (isReadOnly() || event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    QTextCursor c = textCursor();
    switch (key) {
    // Enter hands the input to the page and inserts no newline. The page decides whether to clear
    // it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT submitted(input());
        return;
    // Up and Down ask the page for a history line instead of moving the cursor.
    case Qt::Key_Up:
        Q_EMIT olderWanted();
        return;
    case Qt::Key_Down:
        Q_EMIT newerWanted();
        return;
    case Qt::Key_F8:
        Q_EMIT completionWanted();
        return;
    // Home goes to the start of the input, not of the line. With Shift it selects back to that
    // point.
    case Qt::Key_Home:
        c.setPosition(inputStart_,
                      event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(c);
        return;
    // Page keys scroll as usual, then the cursor is put back into the input.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QPlainTextEdit::keyPressEvent(event);
        toInput();
        return;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
        // Left and Backspace cannot cross inputStart_ into the output. With a selection they still
        // act, for example to delete the selected part of the input.
        if (c.position() <= inputStart_ && !c.hasSelection())
            return;
        break;
    default:
        break;
    }
    // Checked again after toInput: a cursor in the output is moved to the end, and with an empty
    // input the end equals inputStart_, so Backspace there would delete the output's last newline.
    toInput();
    c = textCursor();
    if ((key == Qt::Key_Left || key == Qt::Key_Backspace) && c.position() <= inputStart_ && !c.hasSelection())
        return;
    QPlainTextEdit::keyPressEvent(event);
    // Any other key the base handles that leaves the cursor before the input, such as a word jump
    // left, is snapped back to inputStart_.
    if (textCursor().position() < inputStart_) {
        QTextCursor back = textCursor();
        back.setPosition(inputStart_);
        setTextCursor(back);
    }
    // Only keys that produce text, Delete and Backspace report an edit. Navigation keys do not.
    if (!event->text().isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Backspace)
        Q_EMIT typed();
}

// Paste goes into the input, with CR and LF turned into spaces so the pasted text stays one
// command line. Read-only mode or data without text pastes nothing.
void ConsoleEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source->hasText())
        return;
    toInput();
    QString text = source->text();
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    textCursor().insertText(text);
    Q_EMIT typed();
}

// ---------------------------------------------------------------- console page

CServerConsolePg::CServerConsolePg(CTolvaneSheet& sheet) : AgentPage(sheet)
{
    setObjectName(QStringLiteral("consolePage"));
    label_ = named(new QLabel(this), "consoleLabel");
    edit_ = named(new ConsoleEdit(this), "console");
    // The monospace hint picks a fixed-width substitute if Courier New is missing.
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::Monospace);
    edit_->setFont(font);
    autoRefresh_ = named(new QCheckBox(QStringLiteral("Re&fresh every"), this), "consoleAutoRefresh");
    seconds_ = named(new QSpinBox(this), "consoleSeconds");
    // 0 can be chosen, but restartTimer treats anything below 1 as 1 second.
    seconds_->setRange(0, 3600);
    seconds_->setSuffix(QStringLiteral(" sec"));
    lastLines_ = named(new QRadioButton(QStringLiteral("&Last five lines"), this), "lastFiveLines");
    fullRefresh_ = named(new QRadioButton(QStringLiteral("&Full refresh"), this), "fullRefresh");
    refreshButton_ = named(new QPushButton(QStringLiteral("&Refresh Console"), this), "refreshConsole");
    timer_ = named(new QTimer(this), "consoleTimer");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(edit_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(autoRefresh_);
    row->addWidget(seconds_);
    row->addSpacing(16);
    row->addWidget(lastLines_);
    row->addWidget(fullRefresh_);
    row->addStretch(1);
    row->addWidget(refreshButton_);
    layout->addLayout(row);

    // History and refresh settings come from the sheet's choices and are written back there as
    // they change.
    history_.load(sheet_.choices().history);
    seconds_->setValue(sheet_.choices().autoRefreshSeconds);
    (sheet_.choices().fullRefresh ? fullRefresh_ : lastLines_)->setChecked(true);
    autoRefresh_->setChecked(sheet_.choices().autoRefresh);
    // The page starts read-only with its controls disabled until activate learns whether the
    // server runs.
    setRunning(false);

    connect(timer_, &QTimer::timeout, this, [this] {
        // A skipped tick is not queued. The next tick tries again.
        if (!sheet_.busy())  // ticks during an exchange are ignored
            refresh();
    });
    connect(refreshButton_, &QPushButton::clicked, this, &CServerConsolePg::refresh);
    connect(autoRefresh_, &QCheckBox::toggled, this, [this](bool on) {
        // The checkbox state is stored only while the server runs. When a refresh fails it
        // unchecks the box, and that false is stored too.
        if (running_)
            sheet_.choices().autoRefresh = on;
        restartTimer();
    });
    // The interval is stored and the timer restarted at once, so a new value takes effect without
    // waiting for the old interval.
    connect(seconds_, &QSpinBox::valueChanged, this, [this](int n) {
        sheet_.choices().autoRefreshSeconds = n;
        restartTimer();
    });
    connect(fullRefresh_, &QRadioButton::toggled, this, [this](bool on) { sheet_.choices().fullRefresh = on; });
    connect(edit_, &ConsoleEdit::submitted, this, &CServerConsolePg::send);
    // Up and Down replace the whole input with the older or newer history line.
    connect(edit_, &ConsoleEdit::olderWanted, this, [this] { edit_->setInput(qs(history_.older())); });
    connect(edit_, &ConsoleEdit::newerWanted, this, [this] { edit_->setInput(qs(history_.newer())); });
    connect(edit_, &ConsoleEdit::completionWanted, this, &CServerConsolePg::complete);
    connect(edit_, &ConsoleEdit::typed, this, [this] { history_.typing(); });
}

void CServerConsolePg::activate()
{
    // The label is set before the exchange, so it names the address even if the exchange fails.
    label_->setText(QStringLiteral("Quake server console for %1:%2").arg(qs(sheet_.addressText())).arg(sheet_.port()));
    const std::uint32_t address = sheet_.address();
    const std::uint16_t port = sheet_.port();
    struct Result {
        bool running = false;
        std::int32_t error = 0;
    };
    sheet_.run<Result>(
        [address, port](TolvaneClient& c) {
            Result r;
            r.running = c.ServerRunning(address, port);
            r.error = errorOf(c);
            return r;
        },
        [this](Result& r) {
            setRunning(r.running);
            // Status 0 only says the server is not running; an unknown port is not running either.
            if (!r.running && r.error != kErrNone && r.error != kErrServerNotFound)
                sheet_.showClientError();
            // Output is fetched only when the server runs. Otherwise the not-launched notice from
            // setRunning stays.
            if (r.running)
                refresh();
        });
}

// Stopping here is needed because restartTimer is only called on state changes, not when the page
// is hidden.
void CServerConsolePg::leave() { timer_->stop(); }

// Sets the page mode. Running makes the edit writable with no notice. Not running makes it
// read-only and shows kServerNotLaunched.
void CServerConsolePg::setRunning(bool running)
{
    running_ = running;
    edit_->setReadOnly(!running);
    if (!running) {
        edit_->showNotice(QString::fromLatin1(kServerNotLaunched));
    } else {
        edit_->showNotice({});
        // The stored choice is restored with signals blocked, so the toggled handler neither
        // writes it back nor restarts the timer before the call below.
        QSignalBlocker block(autoRefresh_);
        autoRefresh_->setChecked(sheet_.choices().autoRefresh);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(lastLines_), static_cast<QWidget*>(fullRefresh_), static_cast<QWidget*>(refreshButton_),
          static_cast<QWidget*>(autoRefresh_), static_cast<QWidget*>(seconds_)})
        w->setEnabled(running);
    restartTimer();
}

void CServerConsolePg::restartTimer()
{
    // Runs only while the server runs, the box is checked and the page is visible. 0 or 1 second
    // gives 1000 ms, and 5 gives 5000 ms.
    if (running_ && autoRefresh_->isChecked() && isVisible())
        timer_->start(std::max(1, seconds_->value()) * 1000);
    else
        timer_->stop();
}

void CServerConsolePg::refresh()
{
    if (!running_)
        return;
    const std::uint32_t address = sheet_.address();
    const std::uint16_t port = sheet_.port();
    // Full refresh reads pages 0 through kConsolePages - 1. Otherwise only the last page,
    // kConsolePages - 1, is read.
    const int first = fullRefresh_->isChecked() ? 0 : kConsolePages - 1;
    struct Result {
        bool ok = false;
        std::string text;
    };
    sheet_.run<Result>(
        [address, port, first](TolvaneClient& c) {
            Result r;
            r.ok = c.ReadConsoleRaw(address, first, kConsolePages - 1, port, r.text);
            return r;
        },
        [this](Result& r) {
            if (r.ok) {
                // The raw text is converted from Quake text as multi-line UTF-8. The user's
                // pending input survives through showConsole.
                edit_->showConsole(qs(quakeTextToUtf8(r.text, QuakeTextMode::MultiLine)));
                return;
            }
            // A failed read turns auto refresh off, so the timer does not repeat the failing
            // request.
            autoRefresh_->setChecked(false);
            sheet_.showClientError();
        });
}

void CServerConsolePg::send(const QString& typed)
{
    if (!running_ || sheet_.busy())
        return;
    // Commands longer than kConsoleCommandRoom - 1 characters are cut to that length before being
    // stored or sent.
    const std::string line = typed.left(int(kConsoleCommandRoom) - 1).toStdString();
    const std::uint32_t address = sheet_.address();
    const std::uint16_t port = sheet_.port();
    // History and the stored choices are updated before the exchange, so failed commands are kept
    // in history too.
    history_.add(line);
    sheet_.choices().history = history_.lines();
    sheet_.run<bool>([address, port, line](TolvaneClient& c) { return c.ConsoleCommand(address, line + "\n", port); },
                     [this](bool& ok) {
                         // On failure the typed line is kept above a fresh input line instead of
                         // being lost.
                         if (!ok) {
                             sheet_.showClientError();
                             edit_->breakLine();
                             return;
                         }
                         // The server needs a moment to print its answer.
                         QTimer::singleShot(1000, this, [this] {
                             // The input is cleared only after a successful send, then the console
                             // is read again.
                             edit_->setInput({});
                             refresh();
                         });
                     });
}

void CServerConsolePg::complete()
{
    std::string out;
    if (history_.complete(edit_->input().toStdString(), out))
        edit_->setInput(qs(out));
}

// ---------------------------------------------------------------- launch page

CServerLaunchPg::CServerLaunchPg(CTolvaneSheet& sheet) : AgentPage(sheet)
{
    setObjectName(QStringLiteral("launchPage"));
    label_ =
        named(new QLabel(QStringLiteral("Tolvane controlled Quake servers on %1").arg(qs(sheet_.addressText())), this),
              "launchLabel");
    list_ = makeList(this,
                     {QStringLiteral("Port"), QStringLiteral("Auto Start"), QStringLiteral("Start At"),
                      QStringLiteral("Stop At"), QStringLiteral("Command Line")},
                     "launchList");
    port_ = named(new QLineEdit(this), "gamePort");
    // The validator allows up to five digits, so 65536 to 99999 can be typed. typedPort turns
    // those into 0.
    port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), port_));
    auto* portLabel = new QLabel(QStringLiteral("Game server UDP &port:"), this);
    portLabel->setBuddy(port_);
    remove_ = named(new QPushButton(QStringLiteral("&Remove"), this), "removePort");
    addServers_ = named(new QPushButton(QStringLiteral("&Add Servers to Pellix"), this), "addServers");
    status_ = named(new QGroupBox(this), "statusGroup");
    commandLine_ = named(new QLineEdit(status_), "commandLine");
    // kLaunchCommandRoom - 1 is the longest command line the edit accepts.
    commandLine_->setMaxLength(int(kLaunchCommandRoom) - 1);
    auto* commandLabel =
        new QLabel(QStringLiteral("&Server EXE and command line (Tolvane will add -udpport automatically):"), status_);
    commandLabel->setBuddy(commandLine_);
    autoStart_ = named(new QCheckBox(QStringLiteral("&Auto-start at Tolvane startup"), status_), "autoStart");
    startAt_ = named(new QCheckBox(QStringLiteral("A&uto start at"), status_), "startAt");
    startTime_ = named(new QLineEdit(status_), "startTime");
    stopAt_ = named(new QCheckBox(QStringLiteral("Auto sto&p at"), status_), "stopAt");
    stopTime_ = named(new QLineEdit(status_), "stopTime");
    for (QLineEdit* t : {startTime_, stopTime_})
        t->setMaximumWidth(80);
    start_ = named(new QPushButton(QStringLiteral("S&tart Server"), status_), "startServer");
    stop_ = named(new QPushButton(QStringLiteral("St&op Server"), status_), "stopServer");
    send_ = named(new QPushButton(QStringLiteral("S&end Settings"), status_), "sendSettings");
    statusButton_ = named(new QPushButton(QStringLiteral("&Current Status..."), status_), "currentStatus");

    auto* group = new QGridLayout(status_);
    group->addWidget(commandLabel, 0, 0, 1, 4);
    group->addWidget(commandLine_, 1, 0, 1, 4);
    group->addWidget(autoStart_, 2, 0, 1, 2);
    group->addWidget(startAt_, 3, 0);
    group->addWidget(startTime_, 3, 1);
    group->addWidget(stopAt_, 4, 0);
    group->addWidget(stopTime_, 4, 1);
    group->setColumnStretch(2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addWidget(send_);
    buttons->addWidget(statusButton_);
    group->addLayout(buttons, 2, 3, 4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(list_, 1);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(portLabel);
    portRow->addWidget(port_);
    port_->setMaximumWidth(80);
    portRow->addStretch(1);
    portRow->addWidget(remove_);
    portRow->addWidget(addServers_);
    layout->addLayout(portRow);
    layout->addWidget(status_);

    // showRows and portTyped set the current item themselves with loading_ raised, so only user
    // selections reach rowSelected.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        if (!loading_)
            rowSelected();
    });
    // Typing a port selects that port's row, or clears the selection when it has none.
    connect(port_, &QLineEdit::textEdited, this, &CServerLaunchPg::portTyped);
    connect(commandLine_, &QLineEdit::textEdited, this, &CServerLaunchPg::markModified);
    // clicked and textEdited fire only on user action, so filling the controls does not mark a row
    // modified.
    for (QCheckBox* box : {autoStart_, startAt_, stopAt_})
        connect(box, &QCheckBox::clicked, this, &CServerLaunchPg::markModified);
    for (QLineEdit* t : {startTime_, stopTime_}) {
        connect(t, &QLineEdit::textEdited, this, &CServerLaunchPg::markModified);
        // The filter normalises the time text when focus leaves either time field.
        t->installEventFilter(this);
    }
    connect(start_, &QPushButton::clicked, this, &CServerLaunchPg::startServer);
    connect(stop_, &QPushButton::clicked, this, &CServerLaunchPg::stopServer);
    connect(send_, &QPushButton::clicked, this, &CServerLaunchPg::sendSettings);
    connect(remove_, &QPushButton::clicked, this, &CServerLaunchPg::removePort);
    connect(addServers_, &QPushButton::clicked, this, &CServerLaunchPg::addServers);
    connect(statusButton_, &QPushButton::clicked, this, &CServerLaunchPg::currentStatus);
    loadControls();
}

void CServerLaunchPg::resizeEvent(QResizeEvent* event)
{
    AgentPage::resizeEvent(event);
    setColumnWidths();
}

bool CServerLaunchPg::eventFilter(QObject* watched, QEvent* event)
{
    // Only FocusOut on the two time edits is acted on. The base result is returned, so the event
    // still reaches the edit.
    if (event->type() == QEvent::FocusOut && (watched == startTime_ || watched == stopTime_))
        timeLeft(static_cast<QLineEdit*>(watched));
    return AgentPage::eventFilter(watched, event);
}

// 3/20 of the width for each of the first four columns and 8/20 for the command line.
void CServerLaunchPg::setColumnWidths() { shareWidth(list_, {3, 3, 3, 3, 8}, 20); }

void CServerLaunchPg::activate()
{
    // The list is read from the agent again each time the page is shown.
    setColumnWidths();
    fill();
}

// Passes the chosen port to the sheet, whose port() the console and vitals pages read. A selected
// row gives its port and running state. Otherwise a typed nonzero port is passed as not running,
// and with neither the sheet keeps its port.
void CServerLaunchPg::leave()
{
    const int row = selectedRow();
    if (row >= 0)
        sheet_.setPort(rows_[std::size_t(row)].settings.port, rows_[std::size_t(row)].settings.running != 0);
    else if (typedPort() != 0)
        sheet_.setPort(typedPort(), false);
}

// Builds the port list: the agent's ports plus the sheet's own port, sorted and without
// duplicates, each with its launch settings. Example: the agent lists 27500 and 26000 and the own
// port is 27960, which gives 26000, 27500, 27960. If the listing fails, no row is read and the
// error is recorded.
void CServerLaunchPg::fill(std::function<void()> then)
{
    const std::uint32_t address = sheet_.address();
    const std::uint16_t own = sheet_.port();
    sheet_.run<Fill>(
        [address, own](TolvaneClient& c) {
            Fill f;
            std::vector<std::uint16_t> ports;
            f.listed = c.ListPorts(address, own, ports);
            if (!f.listed) {
                f.error = errorOf(c);
                f.refusal = c.lastRefusal();
                return f;
            }
            if (std::find(ports.begin(), ports.end(), own) == ports.end())
                ports.push_back(own);
            std::sort(ports.begin(), ports.end());
            ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
            for (std::uint16_t p : ports) {
                LaunchSettingsReply r;
                if (c.LaunchSettings(address, p, nullptr, r)) {
                    // The port asked for is written into the reply, so every row carries its port.
                    r.port = p;
                    f.rows.push_back(r);
                } else if (errorOf(c) == kErrServerNotFound) {
                    LaunchSettingsReply unknown;
                    unknown.port = p;
                    f.rows.push_back(unknown);
                } else if (f.error == 0) {
                    // The port is left out; the first such failure is shown.
                    f.error = errorOf(c);
                    f.refusal = c.lastRefusal();
                }
            }
            return f;
        },
        [this, own, then](Fill& f) {
            if (f.listed) {
                rows_.clear();
                for (auto& r : f.rows)
                    rows_.push_back(LaunchRow{false, r});
                showRows(own);
                port_->setText(QString::number(own));
                portTyped();
            }
            if (f.error != 0 || !f.listed)
                sheet_.showError(f.error, f.refusal);
            if (then)
                then();
        });
}

void CServerLaunchPg::showRows(std::uint16_t selectPort)
{
    // The list is rebuilt with loading_ raised, so clearing and refilling do not reach
    // rowSelected. loadControls runs once at the end.
    loading_ = true;
    list_->clear();
    for (const LaunchRow& row : rows_) {
        const LaunchSettingsReply& s = row.settings;
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(s.port));
        item->setText(1, s.startWithAgent ? QStringLiteral("Yes") : QStringLiteral("No"));
        item->setText(2, s.dailyStart ? qs(agentClockText(s.dailyStartSeconds)) : QStringLiteral("Not used"));
        item->setText(3, s.dailyStop ? qs(agentClockText(s.dailyStopSeconds)) : QStringLiteral("Not used"));
        item->setText(4, qs(quakeTextToUtf8(s.commandLine)));
        // Green for running, grey otherwise. runsQuakeWorldServer decides the letter from the
        // command line.
        item->setIcon(0, launchIcon(s.running != 0, runsQuakeWorldServer(s.commandLine)));
    }
    const int at = rowOfPort(selectPort);
    list_->setCurrentItem(at >= 0 ? list_->topLevelItem(at) : nullptr);
    // The explicit clear ensures selectedRow returns -1 when the port has no row.
    if (at < 0)
        list_->clearSelection();
    loading_ = false;
    loadControls();
}

int CServerLaunchPg::selectedRow() const
{
    // A row counts only when it is both current and selected, which is how the selection is
    // cleared elsewhere on this page.
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected())
        return -1;
    return list_->indexOfTopLevelItem(item);
}

int CServerLaunchPg::rowOfPort(std::uint16_t port) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].settings.port == port)
            return int(i);
    return -1;
}

std::uint16_t CServerLaunchPg::typedPort() const
{
    // toUInt gives 0 for empty or non-numeric text, and values above 65535 also give 0. For
    // example "70000" gives 0, so 0 means no usable port.
    const unsigned n = port_->text().toUInt();
    return n <= 65535 ? std::uint16_t(n) : 0;
}

void CServerLaunchPg::portTyped()
{
    const int at = rowOfPort(typedPort());
    loading_ = true;
    // Selects the matching row without going through rowSelected, since loading_ is raised.
    if (at >= 0) {
        list_->setCurrentItem(list_->topLevelItem(at));
    } else {
        list_->setCurrentItem(nullptr);
        list_->clearSelection();
    }
    loading_ = false;
    // loadControls writes the selected row's port into the box. Restoring the typed text keeps
    // what the user typed: "027500" selects row 27500, and the box keeps "027500" rather than
    // becoming "27500".
    const QString typed = port_->text();
    loadControls();
    if (port_->text() != typed)
        port_->setText(typed);
}

void CServerLaunchPg::rowSelected() { loadControls(); }

// Shows the selected row's settings. With no row, the command line is empty, the boxes are
// unchecked and both times show agentClockText(0). The port box is left as typed.
void CServerLaunchPg::loadControls()
{
    loading_ = true;
    const int row = selectedRow();
    if (row >= 0) {
        const LaunchSettingsReply& s = rows_[std::size_t(row)].settings;
        port_->setText(QString::number(s.port));
        commandLine_->setText(qs(s.commandLine));
        autoStart_->setChecked(s.startWithAgent != 0);
        startAt_->setChecked(s.dailyStart != 0);
        startTime_->setText(qs(agentClockText(s.dailyStartSeconds)));
        stopAt_->setChecked(s.dailyStop != 0);
        stopTime_->setText(qs(agentClockText(s.dailyStopSeconds)));
    } else {
        commandLine_->clear();
        autoStart_->setChecked(false);
        startAt_->setChecked(false);
        startTime_->setText(qs(agentClockText(0)));
        stopAt_->setChecked(false);
        stopTime_->setText(qs(agentClockText(0)));
    }
    loading_ = false;
    updateButtons();
}

// Cases: no row means Start and Send are enabled, Stop, Status and Remove are disabled, and the
// title says not yet used. A known stopped row enables Start, Status and Remove, with Send only
// once modified. A running row swaps Start for Stop. A row the agent does not know behaves like a
// stopped one but without Status or Remove.
void CServerLaunchPg::updateButtons()
{
    const int row = selectedRow();
    const LaunchRow* r = row >= 0 ? &rows_[std::size_t(row)] : nullptr;
    const bool running = r && r->settings.running;
    const bool known = r && r->settings.known;
    start_->setEnabled(!r || !running);
    stop_->setEnabled(running);
    statusButton_->setEnabled(known);
    send_->setEnabled(!r || r->modified);
    remove_->setEnabled(known);
    addServers_->setEnabled(!rows_.empty());
    // The title names the row's port, or the typed port (0 when nothing valid is typed).
    const unsigned port = r ? r->settings.port : typedPort();
    QString text;
    if (known)
        text = running ? QStringLiteral("Current Status: Port %1 running")
                       : QStringLiteral("Current Status: Port %1 stopped");
    else
        text = QStringLiteral("Current Status: Port %1 not yet used with Tolvane");
    status_->setTitle(text.arg(port));
}

// Only a selected row is flagged. With no row, Send is enabled anyway.
void CServerLaunchPg::markModified()
{
    if (loading_)
        return;
    const int row = selectedRow();
    if (row >= 0)
        rows_[std::size_t(row)].modified = true;
    updateButtons();
}

void CServerLaunchPg::timeLeft(QLineEdit* edit)
{
    // Parses and re-formats the time, so the field shows the canonical form of whatever
    // parseAgentClock made of it. Text already in that form is left untouched.
    const QString shown = qs(agentClockText(parseAgentClock(edit->text().toStdString())));
    if (shown != edit->text())
        edit->setText(shown);
}

void CServerLaunchPg::takeRow(const Action& a)
{
    // Without a re-read row, the list is unchanged.
    if (!a.reread)
        return;
    const int at = rowOfPort(a.row.port);
    // A known port's row is replaced and its modified flag cleared. A new port is added, and the
    // rows are sorted by port to match the order fill produces. Either way the row is selected.
    if (at >= 0) {
        rows_[std::size_t(at)].settings = a.row;
        rows_[std::size_t(at)].modified = false;
    } else {
        rows_.push_back(LaunchRow{false, a.row});
        std::sort(rows_.begin(), rows_.end(),
                  [](const LaunchRow& x, const LaunchRow& y) { return x.settings.port < y.settings.port; });
    }
    showRows(a.row.port);
}

namespace {

// The port's row read again after an action; an unknown port gives an empty row.
void reread(TolvaneClient& c, std::uint32_t address, std::uint16_t port, bool& ok, LaunchSettingsReply& row)
{
    // A port the agent does not know counts as read, with an empty row. Any other failure leaves
    // ok false. In every case the row carries the port.
    row = LaunchSettingsReply{};
    if (c.LaunchSettings(address, port, nullptr, row)) {
        ok = true;
    } else if (c.lastError() == kErrServerNotFound) {
        row = LaunchSettingsReply{};
        ok = true;
    } else {
        ok = false;
    }
    row.port = port;
}

}  // namespace

// Runs one request on a port, recording its error and refusal right after the call. The port's row
// is re-read on success, or when the error equals errorAlsoRereads (0 means no such code). The
// callback shows any error first and then takes the re-read row, so both can happen for one
// action.
void CServerLaunchPg::actOnPort(std::uint16_t port, std::function<bool(TolvaneClient&, std::uint32_t)> request,
                                std::int32_t errorAlsoRereads)
{
    const std::uint32_t address = sheet_.address();
    sheet_.run<Action>(
        [address, port, request = std::move(request), errorAlsoRereads](TolvaneClient& c) {
            Action a;
            a.ok = request(c, address);
            a.error = errorOf(c);
            a.refusal = c.lastRefusal();
            if (a.ok || (errorAlsoRereads != 0 && a.error == errorAlsoRereads))
                reread(c, address, port, a.reread, a.row);
            return a;
        },
        [this](Action& a) {
            if (!a.ok)
                sheet_.showError(a.error, a.refusal);
            takeRow(a);
        });
}

void CServerLaunchPg::startServer()
{
    // The typed port is used. When a row is selected, loadControls has put that row's port in the
    // box.
    const std::uint16_t port = typedPort();
    if (port == 0)
        return;
    const std::string line = commandLine_->text().toStdString();
    // A server that was already running counts as started: its row is read all the same.
    actOnPort(
        port,
        [line, port](TolvaneClient& c, std::uint32_t address) {
            // Starts the server with the command line as currently edited, not the one stored on
            // the agent.
            return c.StartServer(address, line, kStartParameter, port);
        },
        kErrAlreadyRunning);
}

void CServerLaunchPg::stopServer()
{
    const std::uint16_t port = typedPort();
    // Busy is checked before asking, so no confirmation is shown when an exchange is already
    // running.
    if (port == 0 || sheet_.busy() || !sheet_.askFirst(QStringLiteral("Stop the game server on port %1?").arg(port)))
        return;
    actOnPort(port, [port](TolvaneClient& c, std::uint32_t address) { return c.StopServer(address, port); });
}

void CServerLaunchPg::sendSettings()
{
    const std::uint16_t port = typedPort();
    if (port == 0)
        return;
    // The record is taken from the controls, with both times parsed by parseAgentClock. The reply
    // to the write is discarded, because actOnPort re-reads the row, which also clears modified.
    LaunchSettingsRecord record;
    record.commandLine = commandLine_->text().toStdString();
    record.startWithAgent = autoStart_->isChecked();
    record.dailyStart = startAt_->isChecked();
    record.dailyStartSeconds = parseAgentClock(startTime_->text().toStdString());
    record.dailyStop = stopAt_->isChecked();
    record.dailyStopSeconds = parseAgentClock(stopTime_->text().toStdString());
    actOnPort(port, [port, record](TolvaneClient& c, std::uint32_t address) {
        LaunchSettingsReply stored;
        return c.LaunchSettings(address, port, &record, stored);
    });
}

void CServerLaunchPg::removePort()
{
    const std::uint16_t port = typedPort();
    if (port == 0 || sheet_.busy() ||
        !sheet_.askFirst(QStringLiteral("Remove port %1 from the Tolvane agent?").arg(port)))
        return;
    const std::uint32_t address = sheet_.address();
    // Removal does no re-read. On success the row is dropped locally.
    sheet_.run<Action>(
        [address, port](TolvaneClient& c) {
            Action a;
            a.ok = c.RemovePort(address, port);
            a.error = errorOf(c);
            a.refusal = c.lastRefusal();
            a.row.port = port;
            return a;
        },
        [this](Action& a) {
            if (!a.ok) {
                sheet_.showError(a.error, a.refusal);
                return;
            }
            const int at = rowOfPort(a.row.port);
            if (at < 0)
                return;
            rows_.erase(rows_.begin() + at);
            // The selection stays at the same index, or moves to the new last row. Example: three
            // rows, index 2 removed, gives min(2, 1) = 1. Removing the only row gives -1, then
            // port 0, which selects nothing.
            const int next = std::min(at, int(rows_.size()) - 1);
            showRows(next >= 0 ? rows_[std::size_t(next)].settings.port : 0);
        });
}

void CServerLaunchPg::addServers()
{
    // Does nothing unless the sheet's options supply the addServers callback.
    if (!sheet_.options().addServers)
        return;
    std::vector<AgentGameServer> servers;
    // Every row is offered, including ports the agent does not know, each with its kind derived
    // from its command line.
    for (const LaunchRow& row : rows_)
        servers.push_back({sheet_.address(), row.settings.port, gameKindOfCommandLine(row.settings.commandLine)});
    sheet_.options().addServers(servers);
}

void CServerLaunchPg::currentStatus()
{
    // The typed port is taken before fill, because fill puts the own port in the box. After the
    // refresh it is typed back, and the status dialog opens modally only for a row the agent
    // knows.
    const std::uint16_t port = typedPort();
    fill([this, port] {
        port_->setText(QString::number(port));
        portTyped();
        const int at = rowOfPort(port);
        if (at < 0 || !rows_[std::size_t(at)].settings.known)
            return;
        CServerStatusDlg dialog(rows_[std::size_t(at)].settings, this);
        dialog.exec();
    });
}

// ---------------------------------------------------------------- users page

namespace {

// Index i labels the rights bit 1 << i.
const char* const kRightTexts[10] = {"&Schedule servers", "Server &information", "Server diag&nostics", "S&top servers",
                                     "St&art servers",    "C&ontrol console",    "&View console",       "A&dd servers",
                                     "&Delete servers",   "&Modify users"};

}  // namespace

CPgUser::CPgUser(CTolvaneSheet& sheet) : AgentPage(sheet)
{
    setObjectName(QStringLiteral("usersPage"));
    list_ = makeList(this, {QStringLiteral("Username"), QStringLiteral("Admin"), QStringLiteral("Ports")}, "userList");
    name_ = named(new QLineEdit(this), "userName");
    name_->setMaxLength(int(kUserNameRoom) - 1);
    password_ = named(new QLineEdit(this), "password");
    password_->setEchoMode(QLineEdit::Password);
    administrator_ = named(new QCheckBox(QStringLiteral("User is an &administrator"), this), "administrator");
    allPorts_ = named(new QRadioButton(QStringLiteral("Access all ports"), this), "allPorts");
    onlyPorts_ = named(new QRadioButton(QStringLiteral("Only access ports:"), this), "onlyPorts");
    ports_ = named(new QLineEdit(this), "portList");
    for (int bit = 0; bit < 10; ++bit) {
        auto* box = new QCheckBox(QString::fromLatin1(kRightTexts[bit]), this);
        // Named after the bit value as three hex digits: bit 0 gives "right001" and bit 9 gives
        // "right200".
        box->setObjectName(QStringLiteral("right%1").arg(1u << bit, 3, 16, QLatin1Char('0')));
        rights_.push_back(box);
    }
    newUser_ = named(new QPushButton(QStringLiteral("&New User"), this), "newUser");
    deleteUser_ = named(new QPushButton(QStringLiteral("&Delete User"), this), "deleteUser");
    apply_ = named(new QPushButton(QStringLiteral("&Apply Changes"), this), "applyChanges");

    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Username:"), this);
    nameLabel->setBuddy(name_);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setBuddy(password_);
    form->addRow(nameLabel, name_);
    form->addRow(passwordLabel, password_);
    auto* portsRow = new QHBoxLayout;
    portsRow->addWidget(onlyPorts_);
    portsRow->addWidget(ports_, 1);
    auto* rightsBox = new QGroupBox(QStringLiteral("Rights"), this);
    auto* rightsGrid = new QGridLayout(rightsBox);
    for (int i = 0; i < 10; ++i)
        rightsGrid->addWidget(rights_[std::size_t(i)], i % 5, i / 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newUser_);
    buttons->addWidget(deleteUser_);
    buttons->addStretch(1);
    buttons->addWidget(apply_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(form);
    layout->addWidget(administrator_);
    layout->addWidget(allPorts_);
    layout->addLayout(portsRow);
    layout->addWidget(rightsBox);
    layout->addLayout(buttons);

    // Only user selections reload the controls. showRows does its own reload after rebuilding.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        if (!loading_)
            loadControls();
    });
    connect(name_, &QLineEdit::textEdited, this, &CPgUser::changed);
    // The password is copied into the row here, because changed() does not read the password
    // field.
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = selectedRow();
        if (loading_ || row < 0)
            return;
        rows_[std::size_t(row)].password = text.toStdString();
        changed();
    });
    connect(ports_, &QLineEdit::textEdited, this, &CPgUser::changed);
    connect(administrator_, &QCheckBox::clicked, this, &CPgUser::changed);
    connect(allPorts_, &QRadioButton::clicked, this, &CPgUser::changed);
    connect(onlyPorts_, &QRadioButton::clicked, this, &CPgUser::changed);
    for (QCheckBox* box : rights_)
        connect(box, &QCheckBox::clicked, this, &CPgUser::changed);
    connect(newUser_, &QPushButton::clicked, this, &CPgUser::newUser);
    connect(apply_, &QPushButton::clicked, this, &CPgUser::applyChanges);
    connect(deleteUser_, &QPushButton::clicked, this, &CPgUser::deleteUser);
    loadControls();
}

void CPgUser::resizeEvent(QResizeEvent* event)
{
    AgentPage::resizeEvent(event);
    setColumnWidths();
}

// 3/10 of the width for the name, 2/10 for Admin and 5/10 for the ports.
void CPgUser::setColumnWidths() { shareWidth(list_, {3, 2, 5}, 10); }

void CPgUser::activate()
{
    setColumnWidths();
    fill();
}

// Lists the names, then has UserDetails fill the entries in place. Either failure shows the client
// error and keeps the current rows, so unsent new users survive a failed reload and are lost on a
// successful one.
void CPgUser::fill()
{
    const std::uint32_t address = sheet_.address();
    struct Result {
        bool ok = false;
        std::vector<TolvaneUser> users;
    };
    sheet_.run<Result>(
        [address](TolvaneClient& c) {
            Result r;
            std::vector<std::string> names;
            if (!c.ListUsers(address, names))
                return r;
            for (const auto& n : names) {
                TolvaneUser u;
                u.name = n;
                r.users.push_back(u);
            }
            r.ok = c.UserDetails(address, r.users);
            return r;
        },
        [this](Result& r) {
            if (!r.ok) {
                sheet_.showClientError();
                return;
            }
            rows_.clear();
            for (const auto& u : r.users) {
                UserRow row;
                row.user = u;
                // portText is what the ports field edits. It is parsed again only when changes are
                // applied.
                row.portText = portListText(u.allowedPorts());
                rows_.push_back(row);
            }
            showRows(rows_.empty() ? -1 : 0);
        });
}

void CPgUser::rowText(int row)
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    const UserRow& r = rows_[std::size_t(row)];
    item->setText(0, qs(r.user.name));
    // Admin reads Yes only when the rights equal kRightsAdministrator exactly. The Ports column
    // stays blank when the all-ports bit is set.
    item->setText(1, r.user.rights == kRightsAdministrator ? QStringLiteral("Yes") : QStringLiteral("No"));
    item->setText(2, r.user.rights & kRightAllPorts ? QString() : qs(portListText(r.user.allowedPorts())));
}

void CPgUser::showRows(int select)
{
    loading_ = true;
    list_->clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        new QTreeWidgetItem(list_);
        rowText(int(i));
    }
    // An out-of-range index, or -1, leaves the rebuilt list with no current row.
    if (select >= 0 && select < int(rows_.size()))
        list_->setCurrentItem(list_->topLevelItem(select));
    loading_ = false;
    loadControls();
}

// The current item alone decides the row; selection state is not checked on this page.
int CPgUser::selectedRow() const
{
    QTreeWidgetItem* item = list_->currentItem();
    return item ? list_->indexOfTopLevelItem(item) : -1;
}

// With no row, a default-constructed UserRow supplies the values and every field is disabled. Only
// new rows have an editable name, because existing rows are matched by name after an exchange.
void CPgUser::loadControls()
{
    loading_ = true;
    const int row = selectedRow();
    const bool any = row >= 0;
    UserRow empty;
    const UserRow& r = any ? rows_[std::size_t(row)] : empty;
    name_->setText(qs(r.user.name));
    name_->setReadOnly(!r.isNew);
    password_->setText(any ? qs(r.password) : QString());
    const bool admin = r.user.rights == kRightsAdministrator;
    administrator_->setChecked(admin);
    for (int bit = 0; bit < 10; ++bit)
        rights_[std::size_t(bit)]->setChecked(any && ((r.user.rights >> bit) & 1) != 0);
    (r.user.rights & kRightAllPorts ? allPorts_ : onlyPorts_)->setChecked(true);
    ports_->setText(qs(r.portText));
    for (QWidget* w : std::initializer_list<QWidget*>{name_, password_, administrator_, allPorts_, onlyPorts_, ports_})
        w->setEnabled(any);
    for (QCheckBox* box : rights_)
        box->setEnabled(any);
    loading_ = false;
    applyEnableRules();
}

// The user named "admin" can neither lose administrator status nor be deleted. Checking
// administrator forces every right on, selects all ports, clears the port list and locks those
// controls. The ports field is editable only with "Only access ports" chosen.
void CPgUser::applyEnableRules()
{
    const int row = selectedRow();
    const bool any = row >= 0;
    const bool isAdminUser = any && rows_[std::size_t(row)].user.name == "admin";
    administrator_->setEnabled(any && !isAdminUser);
    deleteUser_->setEnabled(any && !isAdminUser);
    // The any check comes first, so the row index is used only when a row exists.
    apply_->setEnabled(any && rows_[std::size_t(row)].modified);
    if (!any)
        return;
    const bool admin = administrator_->isChecked();
    if (admin) {
        for (QCheckBox* box : rights_)
            box->setChecked(true);
        allPorts_->setChecked(true);
        ports_->clear();
    }
    for (QCheckBox* box : rights_)
        box->setEnabled(!admin);
    allPorts_->setEnabled(!admin);
    onlyPorts_->setEnabled(!admin);
    ports_->setEnabled(!admin && !allPorts_->isChecked());
}

void CPgUser::changed()
{
    if (loading_)
        return;
    const int row = selectedRow();
    if (row < 0)
        return;
    // The enable rules run first, so an administrator's cleared port list is what gets read into
    // portText below.
    applyEnableRules();
    UserRow& r = rows_[std::size_t(row)];
    r.modified = true;
    if (r.isNew)
        r.user.name = name_->text().toStdString();
    r.portText = ports_->text().toStdString();
    // An administrator gets exactly kRightsAdministrator. Otherwise the rights are built from the
    // boxes, for example boxes 0 and 6 with all ports checked give 1 | 64 | kRightAllPorts.
    if (administrator_->isChecked()) {
        r.user.rights = kRightsAdministrator;
    } else {
        std::uint32_t rights = 0;
        for (int bit = 0; bit < 10; ++bit)
            if (rights_[std::size_t(bit)]->isChecked())
                rights |= 1u << bit;
        if (allPorts_->isChecked())
            rights |= kRightAllPorts;
        r.user.rights = rights;
    }
    apply_->setEnabled(true);
}

void CPgUser::newUser()
{
    // A new row starts with kRightsNewUser, marked new and modified, so Apply is enabled once it
    // is selected.
    UserRow row;
    row.user.rights = kRightsNewUser;
    row.password.clear();
    row.isNew = true;
    row.modified = true;
    rows_.push_back(row);
    showRows(int(rows_.size()) - 1);
    name_->setFocus();
}

void CPgUser::applyChanges()
{
    const int row = selectedRow();
    if (row < 0 || sheet_.busy())
        return;
    UserRow& r = rows_[std::size_t(row)];
    // Existing rows hold kUnchangedPassword after a successful apply, so this check stops only
    // rows that never had a password.
    if (r.user.name.empty()) {
        QMessageBox::warning(this, QStringLiteral("Pellix"), QString::fromLatin1(kUserNeedsName));
        return;
    }
    if (r.password.empty()) {
        QMessageBox::warning(this, QStringLiteral("Pellix"), QString::fromLatin1(kUserNeedsPassword));
        return;
    }
    TolvaneUser user = r.user;
    // With all ports allowed the port list is sent empty. Otherwise it is parsed from the text.
    user.setAllowedPorts(user.rights & kRightAllPorts ? std::vector<std::uint16_t>{} : parsePortListText(r.portText));
    // New rows are created with their password. Existing rows are modified, and they send a
    // password flagged kUserNewPassword only when it differs from kUnchangedPassword.
    std::uint32_t operation = kUserCreate;
    std::string password = r.password;
    if (!r.isNew) {
        operation = kUserModify;
        if (password == kUnchangedPassword)
            password.clear();
        else
            operation |= kUserNewPassword;
    }
    const std::uint32_t address = sheet_.address();
    const std::uint32_t multiplier = sheet_.options().multiplier;
    const std::string name = user.name;
    sheet_.run<bool>(
        [address, user, operation, password, multiplier](TolvaneClient& c) mutable {
            const bool ok = c.UpdateUser(address, user, operation, password, multiplier);
            std::fill(password.begin(), password.end(), '\0');
            return ok;
        },
        [this, name, user](bool& ok) {
            // The row is found by name again, since the list may have been rebuilt during the
            // exchange. With duplicate names the last match wins.
            int at = -1;
            for (std::size_t i = 0; i < rows_.size(); ++i)
                if (rows_[i].user.name == name)
                    at = int(i);
            if (!ok) {
                sheet_.showClientError();
                return;
            }
            if (at < 0)
                return;
            UserRow& done = rows_[std::size_t(at)];
            done.user = user;
            done.isNew = false;
            done.modified = false;
            // The password went to the agent; the row keeps none.
            std::fill(done.password.begin(), done.password.end(), '\0');
            done.password = kUnchangedPassword;
            done.portText = portListText(user.allowedPorts());
            showRows(at);
        });
    // The local copy is overwritten now. The row keeps its password until the agent accepts it.
    std::fill(password.begin(), password.end(), '\0');
}

void CPgUser::deleteUser()
{
    const int row = selectedRow();
    if (row < 0 || sheet_.busy())
        return;
    const UserRow& r = rows_[std::size_t(row)];
    if (r.user.name == "admin")
        return;
    // Removed locally without asking, and the selection moves as in the removal below.
    if (r.isNew) {  // never sent: nothing to delete on the agent
        rows_.erase(rows_.begin() + row);
        showRows(std::min(row, int(rows_.size()) - 1));
        return;
    }
    if (!sheet_.askFirst(QStringLiteral("Delete the Tolvane user '%1'?").arg(qs(r.user.name))))
        return;
    const std::uint32_t address = sheet_.address();
    const std::uint32_t multiplier = sheet_.options().multiplier;
    const TolvaneUser user = r.user;
    // The delete is sent with an empty password. On success the first row with that name is
    // removed, and the selection stays at its index or moves to the new last row.
    sheet_.run<bool>([address, user, multiplier](
                         TolvaneClient& c) { return c.UpdateUser(address, user, kUserDelete, {}, multiplier); },
                     [this, user](bool& ok) {
                         if (!ok) {
                             sheet_.showClientError();
                             return;
                         }
                         for (std::size_t i = 0; i < rows_.size(); ++i) {
                             if (rows_[i].user.name == user.name) {
                                 rows_.erase(rows_.begin() + std::ptrdiff_t(i));
                                 showRows(std::min(int(i), int(rows_.size()) - 1));
                                 return;
                             }
                         }
                     });
}

// ---------------------------------------------------------------- vitals page

CPgVitals::CPgVitals(CTolvaneSheet& sheet) : AgentPage(sheet)
{
    setObjectName(QStringLiteral("vitalsPage"));
    label_ = named(new QLabel(QStringLiteral("Computer vital statistics for %1:").arg(qs(sheet_.addressText())), this),
                   "vitalsLabel");
    available_ = named(new QLabel(this), "availableMemory");
    total_ = named(new QLabel(this), "totalMemory");
    percent_ = named(new QLabel(this), "availablePercent");
    bar_ = named(new QProgressBar(this), "memoryBar");
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    list_ = makeList(this, {QStringLiteral("CPU"), QStringLiteral("Utilization")}, "cpuList");
    autoRefresh_ = named(new QCheckBox(QStringLiteral("Re&fresh every"), this), "vitalsAutoRefresh");
    seconds_ = named(new QSpinBox(this), "vitalsSeconds");
    seconds_->setRange(0, 3600);
    seconds_->setSuffix(QStringLiteral(" sec"));
    refreshNow_ = named(new QPushButton(QStringLiteral("&Refresh Now"), this), "refreshNow");
    timer_ = named(new QTimer(this), "vitalsTimer");

    auto* memory = new QGroupBox(QStringLiteral("Physical memory"), this);
    auto* grid = new QGridLayout(memory);
    grid->addWidget(new QLabel(QStringLiteral("Available"), memory), 0, 0);
    grid->addWidget(available_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total"), memory), 1, 0);
    grid->addWidget(total_, 1, 1);
    grid->addWidget(percent_, 2, 0);
    grid->addWidget(bar_, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(autoRefresh_);
    row->addWidget(seconds_);
    row->addStretch(1);
    row->addWidget(refreshNow_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(memory);
    layout->addWidget(list_, 1);
    layout->addLayout(row);

    connect(timer_, &QTimer::timeout, this, [this] {
        if (!sheet_.busy())
            refresh(false);
    });
    connect(refreshNow_, &QPushButton::clicked, this, [this] { refresh(false); });
    connect(autoRefresh_, &QCheckBox::toggled, this, &CPgVitals::restartTimer);
    connect(seconds_, &QSpinBox::valueChanged, this, &CPgVitals::restartTimer);
}

void CPgVitals::resizeEvent(QResizeEvent* event)
{
    AgentPage::resizeEvent(event);
    shareWidth(list_, {2, 5}, 10);
}

// Each visit resets to auto refresh every 3 seconds, with signals blocked so restartTimer does not
// run before the first refresh. refresh(true) rebuilds the CPU rows.
void CPgVitals::activate()
{
    shareWidth(list_, {2, 5}, 10);
    {
        QSignalBlocker a(autoRefresh_), b(seconds_);
        seconds_->setValue(3);
        autoRefresh_->setChecked(true);
    }
    refresh(true);
    restartTimer();
}

void CPgVitals::leave() { timer_->stop(); }

void CPgVitals::restartTimer()
{
    if (autoRefresh_->isChecked() && isVisible())
        timer_->start(std::max(1, seconds_->value()) * 1000);
    else
        timer_->stop();
}

// A negative availableMemoryPercent means unknown: all three labels show kUnknownText and the bar
// shows 0. Otherwise the bar is capped at 100.
void CPgVitals::refresh(bool makeRows)
{
    const std::uint32_t address = sheet_.address();
    const std::uint16_t port = sheet_.port();
    struct Result {
        bool ok = false;
        VitalsReply vitals;
    };
    sheet_.run<Result>(
        [address, port](TolvaneClient& c) {
            Result r;
            r.ok = c.Vitals(address, port, r.vitals);
            return r;
        },
        [this, makeRows](Result& r) {
            if (!r.ok) {
                sheet_.showClientError();
                return;
            }
            const VitalsReply& v = r.vitals;
            const int percent = availableMemoryPercent(v);
            if (percent >= 0) {
                total_->setText(qs(kilobytesText(v.totalMemory)));
                available_->setText(qs(kilobytesText(v.availableMemory)));
                percent_->setText(QStringLiteral("%1% Available").arg(percent));
                bar_->setValue(std::min(percent, 100));
            } else {
                for (QLabel* l : {total_, available_, percent_})
                    l->setText(QString::fromLatin1(kUnknownText));
                bar_->setValue(0);
            }
            // Rows are rebuilt on request or when the CPU count changed, and numbered from 0.
            // Otherwise only the load column is rewritten.
            if (makeRows || list_->topLevelItemCount() != int(v.processorLoad.size())) {
                list_->clear();
                for (std::size_t i = 0; i < v.processorLoad.size(); ++i)
                    new QTreeWidgetItem(list_, {QString::number(i)});
            }
            for (std::size_t i = 0; i < v.processorLoad.size(); ++i)
                list_->topLevelItem(int(i))->setText(1, qs(processorLoadText(v.processorLoad[i])));
        });
}

// ---------------------------------------------------------------- system page

namespace {

// Labels and object names run in step. The texts array in activate must follow the same order,
// since values_[i] receives texts[i].
const char* const kSystemLabels[] = {
    "Operating system:", "Version:", "Build number:", "Computer name:",      "Processor:",        "Physical memory:",
    "Processors:",       "Speed:",   "Vendor:",       "MMX(tm) technology:", "Processor version:"};
const char* const kSystemNames[] = {
    "operatingSystem", "osVersion", "build",  "computerName", "processor", "physicalMemory",
    "processorCount",  "speed",     "vendor", "mmx",          "model"};

}  // namespace

CPgSysInfo::CPgSysInfo(CTolvaneSheet& sheet) : AgentPage(sheet)
{
    setObjectName(QStringLiteral("systemPage"));
    label_ = named(new QLabel(QStringLiteral("System information for %1:").arg(qs(sheet_.addressText())), this),
                   "systemLabel");
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < std::size(kSystemLabels); ++i) {
        auto* value = named(new QLabel(this), kSystemNames[i]);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        values_.push_back(value);
        form->addRow(QString::fromLatin1(kSystemLabels[i]), value);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addLayout(form);
    layout->addStretch(1);
}

void CPgSysInfo::activate()
{
    // The agent is asked only until the first success. A failure leaves filled_ false, so the next
    // activation asks again.
    if (filled_)
        return;
    const std::uint32_t address = sheet_.address();
    const std::uint16_t port = sheet_.port();
    struct Result {
        bool ok = false;
        SystemInfoReply info;
    };
    sheet_.run<Result>(
        [address, port](TolvaneClient& c) {
            Result r;
            r.ok = c.SystemInfo(address, port, r.info);
            return r;
        },
        [this](Result& r) {
            if (!r.ok) {
                sheet_.showClientError();
                return;
            }
            filled_ = true;
            const SystemInfoTexts t = systemInfoTexts(r.info);
            const std::string* texts[] = {&t.operatingSystem,
                                          &t.version,
                                          &t.build,
                                          &t.computerName,
                                          &t.processorDescription,
                                          &t.physicalMemory,
                                          &t.processorCount,
                                          &t.speed,
                                          &t.vendor,
                                          &t.mmx,
                                          &t.model};
            for (std::size_t i = 0; i < values_.size(); ++i)
                values_[i]->setText(qs(*texts[i]));
        });
}

}  // namespace pellix::dialogs
