#include "browser/cli/refresh_command.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "browser/cli/cli.h"
#include "browser/cli/output.h"
#include "browser/model/browser_settings.h"
#include "browser/model/document_format.h"
#include "browser/doc/pellix_doc_core.h"
#include "browser/doc/rebuild_runner.h"
#include "browser/model/quake_text.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace pellix::cli {

namespace {

struct DocumentOptions {
    std::string command;
    std::string file;
    std::optional<std::string> group;
    std::optional<int> threads;
    bool json = false;
    bool save = false;
};

std::string parseDocumentOptions(const std::vector<std::string>& args, DocumentOptions& o)
{
    o.command = args.at(0);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            o.json = true;
        } else if (a == "--save") {
            o.save = true;
        } else if (a == "--group") {
            if (i + 1 >= args.size())
                return "--group takes a group name";
            o.group = args[++i];
        } else if (a == "--threads") {
            if (i + 1 >= args.size())
                return "--threads takes a number from 1 to 20";
            const std::string& v = args[++i];
            int n = 0;
            for (char c : v) {
                if (c < '0' || c > '9' || n > 100)
                    return "--threads takes a number from 1 to 20";
                n = n * 10 + (c - '0');
            }
            if (v.empty() || n < 1 || n > kMaxRefreshWorkers)
                return "--threads takes a number from 1 to 20";
            o.threads = n;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + terminalText(a);
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return "one document only";
        }
    }
    if (o.file.empty())
        return o.command + " needs a FILE.plx";
    if (o.command == "rebuild" && !o.group)
        return "rebuild needs --group NAME";
    return {};
}

// The views of pellix-cli: messages go to stderr, progress too when it is a terminal.
class CliView : public TreeViewPort {
public:
    CliView(std::ostream& err, bool progress) : err_(err), progress_(progress) {}
    void showMessage(const std::string& caption, const std::string& text) override
    {
        endProgress();
        err_ << "pellix-cli: " << caption << ": " << peerText(text, true) << "\n";
    }
    // Whether a progress line is due (a terminal, and none drawn in the last 100 ms).
    bool progressDue() const
    {
        return progress_ && std::chrono::steady_clock::now() - lastDraw_ >= std::chrono::milliseconds(100);
    }
    void progress(std::size_t done, std::size_t total)
    {
        if (!progress_ || total == 0)
            return;
        lastDraw_ = std::chrono::steady_clock::now();
        err_ << "\rpellix-cli: " << done << "/" << total << " servers refreshed" << std::flush;
        drawn_ = true;
    }
    void endProgress()
    {
        if (drawn_)
            err_ << "\n";
        drawn_ = false;
    }

private:
    std::ostream& err_;
    bool progress_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

void countPending(const std::vector<CQServerGroup*>& groups, std::size_t& done, std::size_t& total)
{
    done = total = 0;
    for (const CQServerGroup* g : groups) {
        for (const auto& s : g->servers) {
            ++total;
            if (!s->refreshPending)
                ++done;
        }
    }
}

void printText(std::ostream& out, PellixDocCore& core, const std::vector<CQServerGroup*>& groups)
{
    for (CQServerGroup* group : groups) {
        TreeNode* node = core.tree().findGroupNode(group);
        std::size_t shown = 0;
        for (const auto& child : node->children)
            shown += child->shown ? 1 : 0;
        out << "Group: " << peerText(group->name) << " (" << shown << " of " << group->servers.size()
            << " servers shown)\n";
        for (const auto& child : node->children) {
            if (!child->shown)
                continue;
            const CQServer& s = *child->item.server;
            char line[96];
            const std::string ping = s.responded ? (s.ping == 0 ? "<10" : std::to_string(s.ping.load())) : "-";
            std::string name, map;
            {
                std::lock_guard guard(s.lock);
                name = s.name;
                map = s.map;
            }
            std::snprintf(line, sizeof line, "  %-21s %-10s %5s %3d/%-3d ", s.addressLabel(true, false).c_str(),
                          gameName(s.kind), ping.c_str(), s.players.load(), s.maxPlayers.load());
            out << line << peerText(map) << "  " << peerText(name)
                << (s.responded && !s.complete ? "  (incomplete)" : "") << "\n";
        }
    }
}

void printJson(std::ostream& out, PellixDocCore& core, const std::vector<CQServerGroup*>& groups)
{
    out << "{\"groups\":[";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        CQServerGroup* group = groups[g];
        TreeNode* node = core.tree().findGroupNode(group);
        out << (g ? "," : "") << "{\"name\":" << peerJson(group->name) << ",\"serverCount\":" << group->servers.size()
            << ",\"servers\":[";
        bool first = true;
        for (const auto& child : node->children) {
            if (!child->shown)
                continue;
            out << (first ? "" : ",");
            printServerJson(out, *child->item.server, child->item.server->responded);
            first = false;
        }
        out << "]}";
    }
    out << "]}\n";
}

}  // namespace

std::string documentUsageText()
{
    return "       pellix-cli refresh FILE.plx [--group NAME] [--threads N] [--json] [--save]\n"
           "       pellix-cli rebuild FILE.plx --group NAME [--threads N] [--json] [--save]\n";
}

int runDocumentCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    DocumentOptions o;
    if (std::string problem = parseDocumentOptions(args, o); !problem.empty()) {
        err << "pellix-cli: " << problem << "\n" << usageText();
        return kExitUsage;
    }
    const std::string fileText = terminalText(o.file);
    // Taken before the read: a change made after it is seen at the save.
    const std::optional<platform::FileState> stateRead = platform::fileState(o.file);
    DocumentLoad load = loadDocumentFile(o.file);
    if (!load.ok) {
        err << "pellix-cli: " << fileText << ": " << load.error;
        if (!load.reason.empty())
            err << " (" << terminalText(load.reason) << ")";
        err << "\n";
        return kExitDocument;
    }
    DocumentModel& document = load.document;
    std::vector<CQServerGroup*> groups;
    for (auto& g : document.groups)
        if (!o.group || g->name == *o.group)
            groups.push_back(g.get());
    if (o.group && groups.empty()) {
        err << "pellix-cli: no group named '" << terminalText(*o.group) << "' in " << fileText << "\n";
        return kExitUsage;
    }

    BrowserSettings settings = loadBrowserState(platform::Registry::forCurrentUser()).settings;
    if (o.threads)
        settings.refreshThreads = *o.threads;
    CliView view(err, ::isatty(2) == 1);
    PellixDocCore core(document, settings, view);
    core.setResortInterval(std::chrono::milliseconds(250));  // nobody watches: sort seldom
    core.start();
    core.buildTree(false);
    if (o.command == "rebuild") {
        core.rebuildGroup(*groups.front());
    } else {
        for (CQServerGroup* g : groups)
            core.refreshItem(*core.tree().findGroupNode(g), {}, false);
    }
    // Completions are handled in batches: waking for each one would cost more than
    // the queries themselves.
    std::size_t done = 0, total = 0;
    while (!core.refreshIdle() || core.anyRebuilding()) {
        if (core.processEvents(std::chrono::milliseconds(100)) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (view.progressDue()) {
            countPending(groups, done, total);
            view.progress(done, total);
        }
    }
    core.flushResorts(true);
    countPending(groups, done, total);
    view.progress(done, total);
    view.endProgress();

    std::ostringstream text;  // one write: thousands of servers print quicker that way
    if (o.json)
        printJson(text, core, groups);
    else
        printText(text, core, groups);
    out << text.str();
    int exit = kExitOk;
    if (o.command == "rebuild") {
        const CQServerGroup& rebuilt = *groups.front();
        for (const std::string& failure : rebuilt.rebuildFailures)
            err << "pellix-cli: " << peerText(rebuilt.name) << ": source failed: " << peerText(failure) << "\n";
        if (!rebuilt.rebuildFailures.empty()) {
            err << "pellix-cli: " << (rebuilt.rebuildAnswered == 0 ? kRebuildFailedStatus : kRebuildIncompleteStatus)
                << "\n";
            exit = kExitNoResponse;
        }
    }
    // Servers that were asked and none answered: the command did not do its job.
    std::size_t asked = 0, answered = 0;
    for (const CQServerGroup* g : groups)
        for (const auto& s : g->servers) {
            asked += s->queried ? 1 : 0;
            answered += s->queried && s->responded ? 1 : 0;
        }
    if (asked > 0 && answered == 0) {
        err << "pellix-cli: no server answered\n";
        exit = kExitNoResponse;
    }
    if (o.save) {
        // Another program (a browser window, another run) saved the document meanwhile:
        // writing now would bring back what it removed.
        if (const auto now = platform::fileState(o.file); now && now != stateRead) {
            err << "pellix-cli: " << fileText << ": " << kDocumentChangedOnDisk << "\n";
            return kExitDocument;
        }
        if (int error = saveDocumentFile(o.file, document); error != platform::kSuccess) {
            err << "pellix-cli: " << fileText << ": " << kFailedToSaveDocument << " (" << std::strerror(error) << ")\n";
            return kExitDocument;
        }
    }
    return exit;
}

}  // namespace pellix::cli
