#include "launcher/ui/display_facts.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "platform/sysfacts.h"

namespace ost {

bool HasRealDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && !platform.startsWith(QLatin1String("minimal"));
}

std::optional<DisplayFacts> PrimaryDisplayFacts()
{
    if (!HasRealDisplay())
        return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    DisplayFacts facts;
    // Device pixels, as the screen's own mode counts them.
    const double ratio = screen->devicePixelRatio();
    facts.width = static_cast<int>(std::lround(screen->size().width() * ratio));
    facts.height = static_cast<int>(std::lround(screen->size().height() * ratio));
    facts.bitsPerPixel = screen->depth();
    facts.refreshHz = static_cast<int>(std::lround(screen->refreshRate()));
    // The system's own list of display devices: read in microseconds, where asking a
    // drawing context for its renderer would load the graphics driver at every start.
    facts.adapter = platform::displayAdapterName();
    if (facts.adapter.empty())
        facts.adapter = QGuiApplication::platformName().toStdString();
    return facts;
}

}  // namespace ost
