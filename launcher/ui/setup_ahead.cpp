#include "launcher/ui/setup_ahead.h"

#include "launcher/ui/launcher_look.h"

#include <QFontDatabase>

namespace ost {

InterfaceSetUpAhead::InterfaceSetUpAhead()
    : worker_([] {
          // The font database is one for all threads and guards itself. The font list
          // built here the interface thread finds ready (its fonts are still matched
          // there: font engines are kept per thread); should it need a font sooner, it
          // waits for no more than the part it would otherwise do itself.
          QFontDatabase::families();
          look::PrepareWindowImages(look::kMainWindowPictures);
      })
{
}

InterfaceSetUpAhead::~InterfaceSetUpAhead()
{
    if (worker_.joinable())
        worker_.join();
}

}  // namespace ost
