#pragma once
// The window's side of joins and agent flows. Flows run on a worker thread; what they
// ask of the user (boxes, the logon and kick dialogs) is shown on the interface thread
// while the worker waits for the answer, and status texts and redraws are posted.
#include <QObject>
#include <QPointer>

#include "browser/join/join_sink.h"

class QWidget;

namespace pellix::ui {

class CMainFrame;

class WindowJoinSink : public JoinSink {
public:
    explicit WindowJoinSink(CMainFrame& frame);

    void warning(const std::string& caption, const std::string& text) override;
    void information(const std::string& caption, const std::string& text) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    void openGeneralSettings() override;
    void setStatus(const std::string& text) override;
    void hostChanged(std::uint32_t ip) override;
    bool promptLogon(std::string& user, std::string& password) override;
    bool confirmKick(const std::string& text, bool byNameEnabled, KickMode& mode) override;
    void refreshServerLater(CQServer& server, int delayMs) override;

private:
    // Runs fn on the interface thread and waits for it.
    void onInterfaceThread(const std::function<void()>& fn);

    CMainFrame& frame_;
};

}  // namespace pellix::ui
