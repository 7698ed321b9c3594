#pragma once
// frmHelpForums: links to places where players get help with Varnel and with the
// single-player engine.
#include "launcher/ui/borderless_window.h"

#include <array>

namespace ost {

struct HelpLink {
    const char* caption;
    const char* address;
};

// HyperLink(0) .. HyperLink(7).
extern const std::array<HelpLink, 8> kHelpLinks;

class frmHelpForums : public BorderlessDialog {
    Q_OBJECT
public:
    explicit frmHelpForums(QWidget* owner);
};

}  // namespace ost
