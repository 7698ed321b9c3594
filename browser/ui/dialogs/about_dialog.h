#pragma once
// The About box: program name and version, physical memory, and the processor's
// description, speed, version, vendor and MMX support; "&Credits..." swaps the
// information for a scrolling credits panel.
#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cpu_identity.h"

class QLabel;
class QStackedWidget;
class QTimer;

namespace pellix::dialogs {

struct AboutFacts {
    std::string version;  // "%d.%d.%d.%d"
    std::optional<std::uint64_t> availableKb, totalKb;
    std::optional<platform::CpuIdentity> cpu;
    long mhz = 0;  // 0: unknown
    // This program's version and this machine's figures.
    static AboutFacts ofThisMachine();
};

// Texts of the information area, as shown.
QString kilobytesText(std::uint64_t kb);  // "%s KB" with thousands separators

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const AboutFacts& facts, QWidget* parent = nullptr);

private:
    QStackedWidget* area_;
    QLabel* credits_;
    QTimer* scroll_;
};

}  // namespace pellix::dialogs
