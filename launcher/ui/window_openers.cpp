/*
 * Builds the main window's openers as lambdas. Each one constructs its dialog on the stack over
 * the given main window and runs it modally with exec. The lambdas hold context by reference, so
 * the context must outlive the returned openers. nameHolder is only passed through to the boost
 * window.
 */
#include "launcher/ui/window_openers.h"

#include "launcher/ui/boost_window.h"
#include "launcher/ui/diagnostics_window.h"
#include "launcher/ui/help_forums.h"
#include "launcher/ui/more_options.h"

namespace ost {

OSTfrm::Openers StandardOpeners(LauncherContext& context, QImage* nameHolder)
{
    OSTfrm::Openers openers;
    openers.moreOptions = [&context](OSTfrm& main) {
        // The more-options window gets a callback that opens the diagnostics page modally over
        // whatever owner it passes.
        frmMoreOptions window(context, main, [&context](QWidget* owner) {
            frmDiagPage diagnostics(context, owner);
            diagnostics.exec();
        });
        window.exec();
    };
    openers.helpLinks = [](OSTfrm& main) {
        frmHelpForums window(&main);
        window.exec();
    };
    openers.boostOptions = [&context, nameHolder](OSTfrm& main) {
        frmBoost window(context, &main, nameHolder);
        window.exec();
    };
    return openers;
}

}  // namespace ost
