#include "platform/windows_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {

namespace {

// The few libX11 entry points the lookup needs, resolved once.
struct X11 {
    decltype(&::XOpenDisplay) openDisplay = nullptr;
    decltype(&::XCloseDisplay) closeDisplay = nullptr;
    decltype(&::XQueryTree) queryTree = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XFetchName) fetchName = nullptr;
    decltype(&::XInternAtom) internAtom = nullptr;
    decltype(&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::XSync) sync = nullptr;
    bool loaded = false;
};

template <typename F> bool bind(void* lib, const char* name, F& out)
{
    out = reinterpret_cast<F>(dlsym(lib, name));
    return out != nullptr;
}

const X11& x11()
{
    static X11 api;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        api.loaded = bind(lib, "XOpenDisplay", api.openDisplay) && bind(lib, "XCloseDisplay", api.closeDisplay) &&
                     bind(lib, "XQueryTree", api.queryTree) && bind(lib, "XFree", api.free) &&
                     bind(lib, "XFetchName", api.fetchName) && bind(lib, "XInternAtom", api.internAtom) &&
                     bind(lib, "XGetWindowProperty", api.getWindowProperty) &&
                     bind(lib, "XSetErrorHandler", api.setErrorHandler) && bind(lib, "XSync", api.sync);
        // The library stays loaded for the life of the process.
    });
    return api;
}

// Windows can vanish while they are walked; Xlib's default handler would end the
// program on the resulting BadWindow.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

std::mutex lookupLock;  // the error handler is process-wide

class Lookup {
public:
    Lookup(const X11& api, Display* display, std::string_view title)
        : api_(api), display_(display), title_(title), netWmName_(api.internAtom(display, "_NET_WM_NAME", False)),
          utf8_(api.internAtom(display, "UTF8_STRING", False))
    {
    }

    bool titled(Window w) const
    {
        char* name = nullptr;
        bool match = false;
        if (api_.fetchName(display_, w, &name) && name) {
            match = title_ == name;
            api_.free(name);
        }
        if (match)
            return true;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (api_.getWindowProperty(display_, w, netWmName_, 0, 1024, False, utf8_, &type, &format, &count, &after,
                                   &data) == Success &&
            data) {
            match = type == utf8_ && format == 8 && title_ == std::string_view(reinterpret_cast<char*>(data), count);
            api_.free(data);
        }
        return match;
    }

    // depth 0: the root's children; depth 1: the client windows inside frames.
    bool search(Window parent, int depth) const
    {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!api_.queryTree(display_, parent, &root, &up, &children, &count))
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i)
            found = titled(children[i]) || (depth == 0 && search(children[i], 1));
        if (children)
            api_.free(children);
        return found;
    }

private:
    const X11& api_;
    Display* display_;
    std::string_view title_;
    Atom netWmName_;
    Atom utf8_;
};

}  // namespace

bool topLevelWindowExists(std::string_view title)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    const X11& api = x11();
    if (!api.loaded)
        return false;
    std::lock_guard guard(lookupLock);
    Display* display = api.openDisplay(name);
    if (!display)
        return false;
    auto previous = api.setErrorHandler(ignoreErrors);
    Lookup lookup(api, display, title);
    const bool found = lookup.search(DefaultRootWindow(display), 0);
    api.sync(display, False);
    api.setErrorHandler(previous);
    api.closeDisplay(display);
    return found;
}

}  // namespace platform
