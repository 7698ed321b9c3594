// Two browser processes side by side on a virtual X display; the mouse (xdotool) drags
// a server row of the first one's list onto the second one's group in its tree. A
// plain drag copies the server, a drag with Shift held moves it. Each window then saves
// its document (Ctrl+S) and the files tell what each holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/model/cq_server_group.h"
#include "browser/model/document_format.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/e2e/common/environment_scope.h"
#include "tests/e2e/common/processes.h"

using namespace std::chrono_literals;
using namespace pellix;

namespace {

const char* const kXvfb = "/usr/bin/Xvfb";
const char* const kXdotool = "/usr/bin/xdotool";
constexpr std::uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network order

// The window's place and size (left, top, right, bottom), the tree pane's width and the
// list's height, and every game folder known so no question opens at the start.
void writeSettings(const std::string& store, const char* windowPos)
{
    platform::Registry registry(store);
    registry.update([&](platform::RegistryTree& tree) {
        for (const char* game : {"Quake", "QuakeWorld", "Hexen II", "Quake II"})
            tree.setString(std::string("SOFTWARE\\Ambrel\\Pellix\\") + game, "Directory", "/tmp");
        tree.setString("Software\\Ambrel\\Pellix\\Settings", "WindowPos", windowPos);
        tree.setNumber("Software\\Ambrel\\Pellix\\Settings", "Pane 0 cxCur", 230);
        tree.setNumber("Software\\Ambrel\\Pellix\\Settings", "Pane 1 cyCur", 250);
    });
}

void writeDocument(const std::string& path, const std::string& group, const std::vector<std::uint16_t>& ports)
{
    DocumentModel document;
    auto g = std::make_unique<CQServerGroup>();
    g->name = group;
    g->refreshOnLoad = 0;
    for (std::uint16_t port : ports)
        g->addAddress(kLoopback, port, false, kQuakeWorld);
    document.groups.push_back(std::move(g));
    ASSERT_EQ(saveDocumentFile(path, document), platform::kSuccess);
}

// The ports of the servers of the document's first group, in order.
std::vector<std::uint16_t> portsIn(const std::string& path)
{
    std::vector<std::uint16_t> ports;
    DocumentLoad load = loadDocumentFile(path);
    if (load.ok && !load.document.groups.empty())
        for (const auto& s : load.document.groups.front()->servers)
            ports.push_back(s->port());
    return ports;
}

// Output to a file, waited for by the test (not detached).
platform::ProcessOptions writingTo(const std::string& path)
{
    platform::ProcessOptions options;
    options.stdoutPath = path;
    options.detached = false;
    return options;
}

long long modifiedNs(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

class BrowserDrag : public testing::Test {
protected:
    void SetUp() override
    {
        if (::access(kXvfb, X_OK) != 0 || ::access(kXdotool, X_OK) != 0)
            GTEST_SKIP() << "needs Xvfb and xdotool (packages xvfb, xdotool)";
        char pattern[] = "/tmp/browser-drag-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        startDisplay();
        ASSERT_FALSE(display_.empty());
    }
    void TearDown() override
    {
        for (int pid : {second_, first_, xvfb_})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ost::e2e::WaitFor(pid, 5s);
            }
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    // A display number whose socket is free, served by Xvfb until the test ends; without
    // -noreset the server resets each time its last client leaves (the readiness probe,
    // each search) and refuses a browser that connects meanwhile.
    void startDisplay()
    {
        for (int n = 200 + ::getpid() % 400, tries = 0; tries < 20; ++n, ++tries) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock))
                continue;
            const auto started = platform::startProcess(
                {kXvfb, ":" + std::to_string(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                writingTo(dir_ + "/xvfb.log"));
            if (!started.ok())
                return;
            // The display is ours once its lock file names our server: another test may
            // have taken the same number a moment earlier, and then ours exits.
            bool ours = false;
            for (int i = 0; i < 100 && !ours && platform::isProcessRunning(started.pid); ++i) {
                std::this_thread::sleep_for(50ms);
                std::ifstream in(lock);
                long holder = 0;
                ours = (in >> holder) && holder == started.pid && std::filesystem::exists(socket);
            }
            if (ours) {
                // Ready once a client gets through: the socket is there before the server
                // accepts on it.
                xvfb_ = started.pid;
                display_ = ":" + std::to_string(n);
                for (int i = 0; i < 100; ++i) {
                    if (xdotool({"getdisplaygeometry"}).rfind("1280 1024", 0) == 0)
                        return;
                    std::this_thread::sleep_for(50ms);
                }
                display_.clear();
                return;
            }
            ::kill(started.pid, SIGTERM);
            ost::e2e::WaitFor(started.pid, 5s);
        }
    }

    // Starts the browser on the document with its own settings; returns its pid.
    int startBrowser(const std::string& name, const std::string& document)
    {
        ost::e2e::EnvironmentScope env;
        env.set("DISPLAY", display_);
        env.set("QT_QPA_PLATFORM", "xcb");
        env.set("XDG_CONFIG_HOME", dir_ + "/" + name + "-config");
        env.set("XDG_DATA_HOME", dir_ + "/" + name + "-data");
        const auto started = platform::startProcess({PELLIX_EXE, document}, writingTo(dir_ + "/" + name + ".log"));
        return started.ok() ? started.pid : 0;
    }

    // Runs xdotool on the test's display; its standard output.
    std::string xdotool(std::vector<std::string> args)
    {
        ost::e2e::EnvironmentScope env;
        env.set("DISPLAY", display_);
        args.insert(args.begin(), kXdotool);
        const std::string out = dir_ + "/xdotool.out";
        ost::e2e::RunProgram(args, writingTo(out), 10s);
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The window whose title is exactly title, once it is shown (up to about 30 s: two
    // browsers start side by side on a machine that may be busy); 0 when none shows.
    long windowTitled(const std::string& title, int pid)
    {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until && platform::isProcessRunning(pid)) {
            // A line of digits is a window id; xdotool's complaints share the output.
            std::istringstream lines(lastSearch_ = xdotool({"search", "--name", "^" + title + "$"}));
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                    return std::atol(line.c_str());
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }

    // The window of the browser started on document, started once more should the first
    // one end without showing it (a display that refused the connection).
    long browserWindow(int& pid, const std::string& name, const std::string& document, const std::string& title)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            pid = startBrowser(name, document);
            if (pid <= 0)
                return 0;
            if (const long window = windowTitled(title, pid))
                return window;
            if (platform::isProcessRunning(pid))
                return 0;  // running without its window: a fault, not a refused display
        }
        return 0;
    }

    // Where the window is on the screen.
    std::pair<int, int> origin(long window)
    {
        std::istringstream shell(xdotool({"getwindowgeometry", "--shell", std::to_string(window)}));
        int x = -1, y = -1;
        for (std::string line; std::getline(shell, line);) {
            if (line.rfind("X=", 0) == 0)
                x = std::atoi(line.c_str() + 2);
            if (line.rfind("Y=", 0) == 0)
                y = std::atoi(line.c_str() + 2);
        }
        return {x, y};
    }

    // Presses the left button at from, moves in steps to to and lets go there, with
    // Shift held throughout when asked.
    void drag(std::pair<int, int> from, std::pair<int, int> to, bool shift)
    {
        auto at = [](int x, int y) {
            return std::vector<std::string>{"mousemove", std::to_string(x), std::to_string(y)};
        };
        xdotool(at(from.first, from.second));
        xdotool({"click", "1"});  // the row becomes current first, as a user's first click
        std::this_thread::sleep_for(300ms);
        if (shift)
            xdotool({"keydown", "shift"});
        xdotool({"mousedown", "1"});
        std::this_thread::sleep_for(100ms);
        for (int step = 1; step <= 12; ++step) {
            const int x = from.first + (to.first - from.first) * step / 12;
            const int y = from.second + (to.second - from.second) * step / 12;
            auto move = at(x + (step == 1 ? 12 : 0), y);
            xdotool(move);
            std::this_thread::sleep_for(60ms);
        }
        std::this_thread::sleep_for(300ms);
        xdotool({"mouseup", "1"});
        if (shift)
            xdotool({"keyup", "shift"});
        std::this_thread::sleep_for(300ms);
    }

    // Ctrl+S in the window; waits until its document file has been written again.
    bool save(long window, const std::string& path)
    {
        const long long before = modifiedNs(path);
        xdotool({"windowfocus", "--sync", std::to_string(window)});
        xdotool({"key", "--clearmodifiers", "ctrl+s"});
        for (int i = 0; i < 100 && modifiedNs(path) == before; ++i)
            std::this_thread::sleep_for(50ms);
        return modifiedNs(path) != before;
    }

    std::string Log(const std::string& name) const
    {
        std::ifstream in(dir_ + "/" + name + ".log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string dir_;
    std::string display_;
    std::string lastSearch_;
    int xvfb_ = 0, first_ = 0, second_ = 0;
};

}  // namespace

TEST_F(BrowserDrag, APlainDragCopiesAndAShiftDragMovesBetweenTwoProcesses)
{
    const std::string source = dir_ + "/Source.plx", target = dir_ + "/Target.plx";
    writeDocument(source, "Source", {27601, 27602});
    writeDocument(target, "Target", {});
    std::filesystem::create_directories(dir_ + "/first-config/ambrel");
    std::filesystem::create_directories(dir_ + "/second-config/ambrel");
    writeSettings(dir_ + "/first-config/ambrel/registry", "0,1,-1,-1,-1,-1,0,0,620,600");
    writeSettings(dir_ + "/second-config/ambrel/registry", "0,1,-1,-1,-1,-1,640,0,1260,600");

    const long from = browserWindow(first_, "first", source, "Source.plx - Pellix 5.0");
    const long to = browserWindow(second_, "second", target, "Target.plx - Pellix 5.0");
    ASSERT_NE(from, 0) << Log("first") << lastSearch_;
    ASSERT_NE(to, 0) << Log("second") << lastSearch_;
    std::this_thread::sleep_for(1s);  // both drawn
    const auto [fx, fy] = origin(from);
    const auto [tx, ty] = origin(to);
    ASSERT_GE(fx, 0);
    ASSERT_GE(tx, 0);
    // The first window lists its group's two servers (rows 18 pixels apart under the
    // list's header); the second window's group is the second row of its tree. The
    // places follow from the pane sizes set above and the default font (DejaVu Sans,
    // scripts/setup-deps); a row missed shows as a document that did not change.
    const std::pair<int, int> firstRow{fx + 272, fy + 97}, secondRow{fx + 272, fy + 115};
    const std::pair<int, int> targetGroup{tx + 68, ty + 97};

    drag(firstRow, targetGroup, false);
    ASSERT_TRUE(save(to, target)) << Log("second");
    EXPECT_EQ(portsIn(target), std::vector<std::uint16_t>({27601}));
    ASSERT_TRUE(save(from, source)) << Log("first");
    EXPECT_EQ(portsIn(source), std::vector<std::uint16_t>({27601, 27602}));  // a copy

    drag(secondRow, targetGroup, true);
    ASSERT_TRUE(save(to, target)) << Log("second");
    EXPECT_EQ(portsIn(target), std::vector<std::uint16_t>({27601, 27602}));
    ASSERT_TRUE(save(from, source)) << Log("first");
    EXPECT_EQ(portsIn(source), std::vector<std::uint16_t>({27601}));  // moved out
}
