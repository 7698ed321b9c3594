#include "launcher/ui/setup_ahead.h"

#include "launcher/ui/launcher_look.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

namespace ost {

namespace {

struct FontConfigurationReader {
    std::thread thread;
    ~FontConfigurationReader()
    {
        if (thread.joinable())
            thread.join();
    }
};

FontConfigurationReader& Reader()
{
    static FontConfigurationReader reader;
    return reader;
}

}  // namespace

void BeginFontConfiguration()
{
    auto& reader = Reader();
    if (!reader.thread.joinable())
        reader.thread = std::thread([] { FcInit(); });  // the process-wide configuration the toolkit uses
}

InterfaceSetUpAhead::InterfaceSetUpAhead()
    : worker_([] {
          // The toolkit would read the configuration itself; it is read once, and only then
          // does the list start on it.
          if (auto& reader = Reader(); reader.thread.joinable())
              reader.thread.join();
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
