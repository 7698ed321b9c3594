// window_refresh_probe FILE.plx [--threads N] [--sort-rounds N]
// The browser window refreshing a document: the frame is shown, the document opened
// (its group refreshes on load and the list shows it), and the probe waits until no
// request is left, every event is handled and the list has been drawn. Then, when asked,
// it clicks each column header of the server list in turn, N rounds. It prints
// "name value" lines:
//   refresh_ms            open to the last event handled and the list drawn
//   open_ms               the open alone (document read, tree and list built, refresh started)
//   rows, answered        rows in the list, servers that answered
//   longest_stall_ms      longest lateness of a 1 ms timer during the refresh
//   longest_stall_cpu_ms  most processor time of the interface thread between two ticks
//   longest_busy_ms       longest single pass of the event loop (wake to sleep)
//   longest_drain_ms      longest single drain of the event bridge, and drains
//   sort_ms COLUMN        median of one header click to the list drawn again, per column
//   sort_longest_stall_ms the same timer lateness over all the clicks
// The process ends right after; the benchmark times it as a whole too.
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/browser-window/stall_watch.h"
#include "browser/doc/refresh_events.h"
#include "browser/model/browser_settings.h"
#include "browser/ui/event_bridge.h"
#include "browser/ui/main_frame.h"
#include "browser/ui/models/server_list_model.h"
#include "platform/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void clickHeader(QTreeView* view, int section)
{
    QHeaderView* header = view->header();
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string plx;
    int threads = 20;
    int sortRounds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc)
            threads = std::clamp(std::atoi(argv[++i]), 1, 20);
        else if (a == "--sort-rounds" && i + 1 < argc)
            sortRounds = std::clamp(std::atoi(argv[++i]), 0, 50);
        else
            plx = a;
    }
    if (plx.empty()) {
        std::fprintf(stderr, "usage: window_refresh_probe FILE.plx [--threads N] [--sort-rounds N]\n");
        return 2;
    }

    platform::Registry registry = platform::Registry::forCurrentUser();
    pellix::BrowserState state = pellix::loadBrowserState(registry);
    state.allFoldersKnown = true;
    state.settings.refreshThreads = threads;

    int rc = 0;
    {
        pellix::ui::CMainFrame frame(state, registry);
        frame.resize(1024, 768);
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame)) {
            std::fprintf(stderr, "window not shown\n");
            return 1;
        }
        QTreeView* list = frame.listView();

        // Done when no request is left, nothing is queued and the drains have caught up.
        QEventLoop loop;
        bool opened = false;
        winbench::StallWatch watch([&] {
            if (opened && frame.core().refreshIdle() && frame.core().events().size() == 0)
                loop.quit();
        });
        const auto t0 = Clock::now();
        watch.start();
        if (!frame.openDocument(plx)) {
            std::fprintf(stderr, "cannot open %s\n", plx.c_str());
            return 1;
        }
        const double openMs = msSince(t0);
        opened = true;
        watch.catchUp();
        loop.exec();
        list->viewport()->repaint();
        watch.catchUp();
        const double refreshMs = msSince(t0);
        watch.stop();

        const int rows = frame.listModel()->rowCount();
        int answered = 0;
        for (int r = 0; r < rows; ++r)
            if (pellix::TreeNode* node = frame.listModel()->serverNodeAt(r))
                answered += node->item.server->responded ? 1 : 0;
        std::printf("refresh_ms %.2f\nopen_ms %.2f\nrows %d\nanswered %d\n", refreshMs, openMs, rows, answered);
        std::printf("longest_stall_ms %.2f\nlongest_stall_cpu_ms %.2f\nlongest_busy_ms %.2f\n", watch.longestStallMs(),
                    watch.longestStallCpuMs(), watch.longestBusyMs());
        std::printf("longest_drain_ms %.2f\ndrains %lld\n",
                    std::chrono::duration<double, std::milli>(frame.bridge().longestDrain()).count(),
                    frame.bridge().drains());

        if (sortRounds > 0) {
            const auto& columns = frame.listModel()->columns();
            std::map<int, std::vector<double>> times;
            winbench::StallWatch sortWatch;
            sortWatch.start();
            for (int round = 0; round < sortRounds; ++round) {
                for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
                    QCoreApplication::processEvents();
                    sortWatch.catchUp();
                    const auto s0 = Clock::now();
                    clickHeader(list, c);
                    list->viewport()->repaint();
                    times[c].push_back(msSince(s0));
                    sortWatch.catchUp();
                }
            }
            sortWatch.stop();
            for (int c = 0; c < static_cast<int>(columns.size()); ++c)
                std::printf("sort_ms %s %.2f\n", columns[static_cast<std::size_t>(c)].title, median(times[c]));
            std::printf("sort_longest_stall_ms %.2f\nsort_longest_stall_cpu_ms %.2f\n", sortWatch.longestStallMs(),
                        sortWatch.longestStallCpuMs());
        }
        std::fflush(stdout);
    }
    return rc;
}
