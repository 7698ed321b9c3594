#pragma once
// frmDiagPage: the diagnostics window. Shows the run's system summary as the report the
// user copies into a support forum, after asking for the internet address when this run
// does not know it yet. The request runs on a thread of its own; the window stays
// responsive meanwhile.
#include "launcher/core/update_check.h"
#include "launcher/ui/borderless_window.h"

class QPlainTextEdit;

namespace ost {

struct LauncherContext;

class frmDiagPage : public BorderlessDialog {
    Q_OBJECT
public:
    frmDiagPage(LauncherContext& context, QWidget* owner, UpdateCheckEnvironment environment = {});

    QPlainTextEdit* reportBox() const { return text_; }
    // Puts "[quote]" + the report box's text + "[/quote]" on the clipboard.
    void copyReport();

Q_SIGNALS:
    void reportShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void gather();
    void showReport(const UpdateReply& reply, bool asked);

    LauncherContext& context_;
    UpdateCheckEnvironment environment_;
    QPlainTextEdit* text_ = nullptr;
    bool activated_ = false;
};

}  // namespace ost
