#include "launcher/ui/diagnostics_window.h"

#include "launcher/core/context.h"
#include "launcher/core/diagnostics.h"
#include "launcher/core/dialogs.h"
#include "launcher/ui/box_text.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <thread>

namespace ost {

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 440;

}  // namespace

frmDiagPage::frmDiagPage(LauncherContext& context, QWidget* owner, UpdateCheckEnvironment environment)
    : BorderlessDialog(owner), context_(context), environment_(std::move(environment))
{
    setObjectName(QStringLiteral("frmDiagPage"));
    setFixedSize(kWidth, kHeight);
    look::LoadWindowPictures();

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("imgTitle"));
    title->setGeometry(8, 8, kWidth - 16, 50);
    title->setPixmap(look::WindowPicture(QStringLiteral("title_diagnostics.png")));
    auto* closeX = new FlatButton(QStringLiteral("X"), this);
    closeX->setObjectName(QStringLiteral("btnClose0"));
    closeX->setColors(look::TitleText(), look::TitleBack());
    closeX->setGeometry(kWidth - 8 - 16 - 25, 16, 25, 25);
    connect(closeX, &QPushButton::clicked, this, &QDialog::accept);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("Text1"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Liberation Mono"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSizeF(9);
    text_->setFont(fixed);
    text_->setGeometry(8, 66, kWidth - 16, kHeight - 66 - 8 - 25 - 10);

    auto* copy = new FlatButton(QStringLiteral("Copy Diagnostics Report to Clipboard"), this);
    copy->setObjectName(QStringLiteral("btnClipboard"));
    copy->setColors(look::BodyText(), look::BodyBack());
    copy->setGeometry(8, kHeight - 8 - 25, 300, 25);
    connect(copy, &QPushButton::clicked, this, &frmDiagPage::copyReport);
    auto* close = new FlatButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose1"));
    close->setColors(look::BodyText(), look::BodyBack());
    close->setGeometry(kWidth - 8 - 100, kHeight - 8 - 25, 100, 25);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    PrepareBorderlessWindow(*this, {QStringLiteral("Diagnostics"), title, closeX, close, {}});
    close->setFocus();
}

void frmDiagPage::showEvent(QShowEvent* event)
{
    BorderlessDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    text_->setPlainText(QStringLiteral("Obtaining IP address ..."));
    // After the first paint, so the user sees what the window waits for.
    QTimer::singleShot(0, this, &frmDiagPage::gather);
}

void frmDiagPage::gather()
{
    if (UpdateState().addressKnown) {
        showReport({}, false);
        return;
    }
    // The request may take up to its time limit: it runs beside the interface thread
    // and hands its reply back through the event queue. A window closed meanwhile
    // takes nothing.
    QPointer<frmDiagPage> window(this);
    std::thread([window, environment = environment_] {
        const UpdateReply reply = RequestUpdateReply(environment);
        QMetaObject::invokeMethod(
            qApp,
            [window, reply] {
                if (window)
                    window->showReport(reply, true);
            },
            Qt::QueuedConnection);
    }).detach();
}

void frmDiagPage::showReport(const UpdateReply& reply, bool asked)
{
    if (asked) {
        TakeInternetAddress(reply);
        if (!reply.complete)
            context_.dialogs.messageBox("Unable to obtain internet IP address.\\n\\n It may be that no internet "
                                        "connection is available or that a firewall has blocked this application.",
                                        "Internet IP Detect Failed", MessageKind::OkCancel);
    }
    text_->setPlainText(ToDisplayText(DiagnosticReport(true)));
    Q_EMIT reportShown();
}

void frmDiagPage::copyReport()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QStringLiteral("[quote]") + text_->toPlainText() + QStringLiteral("[/quote]"));
}

}  // namespace ost
