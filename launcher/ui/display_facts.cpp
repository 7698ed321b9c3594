#include "launcher/ui/display_facts.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>

#include <cmath>

namespace ost {

namespace {

// The renderer string of a throw-away OpenGL context: what the engines will draw with.
std::string OpenGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::string name = renderer ? renderer : "";
    context.doneCurrent();
    return name;
}

}  // namespace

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
    facts.adapter = OpenGlRenderer();
    if (facts.adapter.empty())
        facts.adapter = QGuiApplication::platformName().toStdString();
    return facts;
}

}  // namespace ost
