#include "launcher/ui/setup_ahead.h"

#include "launcher/ui/launcher_look.h"

#include <QFontDatabase>

namespace ost {

InterfaceSetUpAhead::InterfaceSetUpAhead()
    : worker_([] {
          // The font database is one for all threads and guards itself. What is built here
          // (the font list, the matches of the launcher's fonts) the interface thread
          // finds ready; should it need a font sooner, it waits for no more than the part
          // it would otherwise do itself.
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
