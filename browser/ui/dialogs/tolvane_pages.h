#pragma once
// The pages of the agent management sheet (tolvane_sheet.h).
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/ui/dialogs/tolvane_sheet.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellix::dialogs {

// The console: text above, the line being typed last. Only that line is editable and
// the caret never goes before its start; Return sends it, Up and Down step through the
// history, F8 completes.
class ConsoleEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ConsoleEdit(QWidget* parent = nullptr);
    // The console text replaces the content; the typed line is put back last.
    void showConsole(const QString& text);
    // Text without an input line (the server not running).
    void showNotice(const QString& text);
    QString input() const;
    void setInput(const QString& text);
    // The typed line stays in the text and a fresh input line starts below it.
    void breakLine();

Q_SIGNALS:
    void submitted(const QString& line);
    void olderWanted();
    void newerWanted();
    void completionWanted();
    void typed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void toInput();
    int inputStart_ = 0;
};

class CServerConsolePg : public AgentPage {
    Q_OBJECT
public:
    explicit CServerConsolePg(CTolvaneSheet& sheet);
    void activate() override;
    void leave() override;

private:
    void setRunning(bool running);
    void refresh();
    void send(const QString& line);
    void complete();
    void restartTimer();

    QLabel* label_;
    ConsoleEdit* edit_;
    QCheckBox* autoRefresh_;
    QSpinBox* seconds_;
    QRadioButton* lastLines_;
    QRadioButton* fullRefresh_;
    QPushButton* refreshButton_;
    QTimer* timer_;
    ConsoleHistory history_;
    bool running_ = false;
};

// One port's row of the launch page.
struct LaunchRow {
    bool modified = false;
    LaunchSettingsReply settings;  // all zero but the port when the agent does not know it
};

class CServerLaunchPg : public AgentPage {
    Q_OBJECT
public:
    explicit CServerLaunchPg(CTolvaneSheet& sheet);
    void activate() override;
    void leave() override;
    const std::vector<LaunchRow>& rows() const { return rows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Fill {
        bool listed = false;
        std::int32_t error = 0;
        std::string refusal;
        std::vector<LaunchSettingsReply> rows;
    };
    struct Action {
        bool ok = false;
        std::int32_t error = 0;
        std::string refusal;
        bool reread = false;
        LaunchSettingsReply row;
    };
    void fill(std::function<void()> then = {});
    void showRows(std::uint16_t selectPort);
    int selectedRow() const;
    int rowOfPort(std::uint16_t port) const;
    std::uint16_t typedPort() const;
    void portTyped();
    void rowSelected();
    void loadControls();
    void updateButtons();
    void markModified();
    void timeLeft(QLineEdit* edit);
    void takeRow(const Action& a);
    // Runs request for the port off the interface thread, then reads the port's row again
    // when it succeeded (or failed with errorAlsoRereads) and shows the row or the error.
    void actOnPort(std::uint16_t port, std::function<bool(TolvaneClient&, std::uint32_t address)> request,
                   std::int32_t errorAlsoRereads = 0);
    void startServer();
    void stopServer();
    void sendSettings();
    void removePort();
    void addServers();
    void currentStatus();
    void setColumnWidths();

    QLabel* label_;
    QTreeWidget* list_;
    QLineEdit* port_;
    QPushButton* remove_;
    QPushButton* addServers_;
    QGroupBox* status_;
    QLineEdit* commandLine_;
    QCheckBox* autoStart_;
    QCheckBox* startAt_;
    QLineEdit* startTime_;
    QCheckBox* stopAt_;
    QLineEdit* stopTime_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* send_;
    QPushButton* statusButton_;
    std::vector<LaunchRow> rows_;
    bool loading_ = false;
};

struct UserRow {
    TolvaneUser user;
    std::string password = kUnchangedPassword;
    bool isNew = false;
    bool modified = false;
    std::string portText;
};

class CPgUser : public AgentPage {
    Q_OBJECT
public:
    explicit CPgUser(CTolvaneSheet& sheet);
    void activate() override;
    const std::vector<UserRow>& rows() const { return rows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill();
    void showRows(int select);
    void rowText(int row);
    int selectedRow() const;
    void loadControls();
    void applyEnableRules();
    void changed();
    void newUser();
    void applyChanges();
    void deleteUser();
    void setColumnWidths();

    QTreeWidget* list_;
    QLineEdit* name_;
    QLineEdit* password_;
    QCheckBox* administrator_;
    QRadioButton* allPorts_;
    QRadioButton* onlyPorts_;
    QLineEdit* ports_;
    std::vector<QCheckBox*> rights_;  // bits 0..9
    QPushButton* newUser_;
    QPushButton* deleteUser_;
    QPushButton* apply_;
    std::vector<UserRow> rows_;
    bool loading_ = false;
};

class CPgVitals : public AgentPage {
    Q_OBJECT
public:
    explicit CPgVitals(CTolvaneSheet& sheet);
    void activate() override;
    void leave() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh(bool makeRows);
    void restartTimer();

    QLabel* label_;
    QLabel* available_;
    QLabel* total_;
    QLabel* percent_;
    QProgressBar* bar_;
    QTreeWidget* list_;
    QCheckBox* autoRefresh_;
    QSpinBox* seconds_;
    QPushButton* refreshNow_;
    QTimer* timer_;
};

class CPgSysInfo : public AgentPage {
    Q_OBJECT
public:
    explicit CPgSysInfo(CTolvaneSheet& sheet);
    void activate() override;

private:
    QLabel* label_;
    std::vector<QLabel*> values_;
    bool filled_ = false;
};

}  // namespace pellix::dialogs
