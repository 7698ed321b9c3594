// Shows one of the browser's dialogs (and page) with sample data for the screenshots of
// docs/screens/ (scripts/screens-dialogs). Prints the window's geometry once it is shown.
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/model/default_sources.h"
#include "browser/model/game_kind.h"
#include "browser/model/ipv4.h"
#include "browser/ui/dialogs/about_dialog.h"
#include "browser/ui/dialogs/general_settings_sheet.h"
#include "browser/ui/dialogs/group_properties_sheet.h"
#include "browser/ui/dialogs/insert_server_dialog.h"
#include "browser/ui/dialogs/player_profiles_sheet.h"
#include "platform/fs.h"
#include "browser/ui/dialogs/server_properties_sheet.h"
#include "browser/ui/dialogs/tolvane_sheet.h"
#include "tests/peers/agent/test_agent.h"
#include <QTreeWidget>

namespace {

// frameGeometry includes the window frame; flushing makes the line reach a reader on a pipe at
// once, since the program then stays in app.exec.
void printGeometry(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    std::printf("geometry %dx%d+%d+%d\n", frame.width(), frame.height(), frame.x(), frame.y());
    std::fflush(stdout);
}

// With HOME unset, the folders fall back to /home/player/games.
pellix::BrowserState sampleState()
{
    pellix::BrowserState state;
    // What a player has after the launcher's first start: its line first, then the
    // engines found on this system.
    const auto found = platform::detectInstalledEngines();
    const char* home = std::getenv("HOME");
    const std::string games = std::string(home ? home : "/home/player") + "/games";
    state.games[0] = {games + "/quake", true, pellix::defaultCommandLines(pellix::gameTable()[0], found)};
    // Inserted at the front, this line comes before the detected command lines of the first game.
    state.games[0].commandLines.insert(state.games[0].commandLines.begin(), "ostrand.exe pellix|");
    // Each later game gets its folder by index: for example, i = 1 gets /quake, i = 2 /hexen2 and
    // i = 3 /quake2.
    for (std::size_t i = 1; i < state.games.size(); ++i)
        state.games[i] = {games + (i == 2   ? "/hexen2"
                                   : i == 3 ? "/quake2"
                                            : "/quake"),
                          true, pellix::defaultCommandLines(pellix::gameTable()[i], found)};
    state.settings.enableFilters = true;
    state.settings.noTooFullServers = true;
    state.masters = pellix::defaultMasters();
    return state;
}

// These are fixed sample values, and the rules keep the order written here.
pellix::dialogs::ServerSnapshot sampleServer()
{
    pellix::dialogs::ServerSnapshot s;
    s.name = "Tarn Hollow Deathmatch";
    s.ip = pellix::ipFromOctets(192, 168, 40, 12);
    s.port = 27500;
    s.map = "dm3";
    s.players = 7;
    s.maxPlayers = 16;
    s.kind = pellix::kQuakeWorld;
    s.rules = {{"hostname", "Tarn Hollow Deathmatch"},
               {"url", "http://www.example.com/quake"},
               {"admin", "ops@example.com"},
               {"*version", "QWSV 2.40"},
               {"fraglimit", "50"},
               {"timelimit", "20"},
               {"maxclients", "16"},
               {"*gamedir", "qw"}};
    return s;
}

// Entries whose address is 0 carry a host name in its place.
pellix::dialogs::GroupSourcesEdit sampleGroup()
{
    pellix::dialogs::GroupSourcesEdit g;
    g.name = "Tarn Hollow";
    g.rebuildKinds = 3;
    g.urls[0] = {"http://www.quakeservers.net/servers.html"};
    g.includes[0] = {{pellix::ipFromOctets(10, 1, 1, 1), 26000, ""}, {0, 26001, "quake.example.org"}};
    g.includes[1] = {{pellix::ipFromOctets(10, 1, 1, 2), 27500, ""}};
    const auto masters = pellix::defaultMasters();
    g.masters = {masters[0], masters[1]};
    g.otherMasters[0] = {{0, 27950, "", "dpmaster.example.org"}};
    g.otherMasters[3] = {{0, 27900, "", "q2master.example.org"}, {pellix::ipFromOctets(10, 1, 1, 9), 27900, ""}};
    g.urls[3] = {"http://www.quakeservers.net/q2servers/q2gamespy.txt"};
    return g;
}

// Three users, each with its own rights value and port list, and three ports: 26000 runs and has
// startWithAgent set, 27500 runs with a daily start at 6 * 3600 = 21600 s and a daily stop at 23 *
// 3600 + 30 * 60 = 84600 s, and 27501 has running left unset. Memory uses 256u << 20 = 268435456
// and 96u << 20 = 100663296.
peers::AgentConfig sampleAgent()
{
    peers::AgentConfig c;
    c.credentialKey = pellix::kDefaultCredentialKey;
    c.users = {{"admin", "adminpw", 0xFFFFFFFF, {}},
               {"bob", "bobpw", 0x27E, {27500, 27501}},
               {"viewer", "look", 0x040, {26000}}};
    peers::AgentGamePort quake;
    quake.port = 26000;
    quake.running = true;
    quake.startWithAgent = true;
    quake.commandLine = "quake.exe -dedicated 16 +map e1m1";
    peers::AgentGamePort qw;
    qw.port = 27500;
    qw.running = true;
    qw.commandLine = "qwsv.exe +map dm3";
    qw.dailyStart = true;
    qw.dailyStartSeconds = 6 * 3600;
    qw.dailyStop = true;
    qw.dailyStopSeconds = 23 * 3600 + 30 * 60;
    peers::AgentGamePort ctf;
    ctf.port = 27501;
    ctf.commandLine = "qwsv.exe -game ctf +map ctf1";
    c.ports = {quake, qw, ctf};
    c.console = {"]status\nhost:    Tarn Hollow DM\nmap:     e1m1\n", "players: 3 active (16 max)\n\n",
                 "Ranger entered the game\nSlipgate entered the game\n", "Ranger: hi all\n",
                 "Slipgate was telefragged by Ranger\n]say welcome\nServer: welcome\n"};
    c.totalMemory = 256u << 20;
    c.availableMemory = 96u << 20;
    c.processorLoad = {37, 101};
    c.physicalMemory = 256u << 20;
    c.processorCount = 2;
    c.speedMhz = 1400;
    c.featureFlags = 1u << 23;
    c.signature = 0x6A3;
    c.vendor = "AuthenticAMD";
    c.systemText = "FRAGHOST\nAMD Athlon(tm) Processor";
    return c;
}

}  // namespace

// Takes exactly one argument, the dialog's name. A wrong argument count or an unknown name exits
// with 2, and a test agent that fails to start exits with 1.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: browser_dialogs_gallery DIALOG\n");
        return 2;
    }
    const char* name = argv[1];
    static const char* const pages[] = {"command-lines", "preferences", "filters", "refresh", "masters"};
    pellix::BrowserState state = sampleState();
    std::unique_ptr<QWidget> window;
    // The index of the matched name is also the tab index: for example, "settings-filters" opens
    // the sheet on tab 2.
    for (int i = 0; i < 5; ++i) {
        if (std::strcmp(name, (std::string("settings-") + pages[i]).c_str()) == 0) {
            auto sheet = std::make_unique<pellix::dialogs::GeneralSettingsSheet>(state);
            sheet->tabs()->setCurrentIndex(i);
            window = std::move(sheet);
        }
    }
    const std::string dialog = name;
    // rfind with position 0 can only match at the start, so this is a prefix test for "profiles-".
    if (dialog.rfind("profiles-", 0) == 0) {
        // A game folder with one skin of the player colours.
        const std::string folder =
            std::string(std::getenv("GALLERY_WORK") ? std::getenv("GALLERY_WORK") : "/tmp") + "/quake";
        // The empty suffix creates the folder itself, and parents come before their children in
        // this list.
        for (const char* sub : {"", "/qw", "/qw/skins", "/id1"})
            platform::makeDir(folder + sub);
        // 128 bytes, almost all zero, come first, followed by a 64 by 64 block of pixel bytes, one
        // more byte and then 256 three-byte entries.
        std::string pcx(128, '\0');
        pcx[0] = 10;
        pcx[1] = 5;
        pcx[2] = 1;
        pcx[3] = 8;
        pcx[8] = 63;
        pcx[10] = 63;
        pcx[65] = 1;
        pcx[66] = 64;
        // Each 8 by 8 square alternates between the two values: for example, x = 0, y = 0 gives 0
        // and so 0x60, while x = 8, y = 0 gives 1 and so 0x10.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                pcx += static_cast<char>(((x / 8 + y / 8) % 2) ? 0x10 : 0x60);
        pcx += '\x0c';
        // Entry i holds i, i * 3 masked to a byte, and 255 - i; for example, i = 100 gives 100,
        // 44, 155.
        for (int i = 0; i < 256; ++i) {
            pcx += static_cast<char>(i);
            pcx += static_cast<char>((i * 3) & 0xff);
            pcx += static_cast<char>(255 - i);
        }
        platform::writeFile(folder + "/qw/skins/base.pcx", pcx);
        platform::writeFile(folder + "/id1/autoexec.cfg", "");
        // Every game points at this one folder, so each profile tab and the player sheet read the
        // files written above.
        for (pellix::GameSettings& g : state.games)
            g.gameFolder = folder;
        // The loader gives each game one profile with colours 4 and 13 and skin "base", with no
        // skin for Quake 2. The save callback does nothing.
        auto sheet = std::make_unique<pellix::dialogs::PlayerProfilesSheet>(
            state.games,
            [](const pellix::GameInfo& game) {
                pellix::ProfileFamily f;
                pellix::PlayerProfile p = pellix::newPlayerProfile(game);
                p.top = 4;
                p.bottom = 13;
                p.skin = game.kind == pellix::kQuake2 ? "" : "base";
                f.profiles = {p};
                return f;
            },
            [](const pellix::GameInfo&, const pellix::ProfileFamily&) {});
        // Names other than the two listed, "profiles-player" among them, open tab 2.
        sheet->tabs()->setCurrentIndex(dialog == "profiles-quake" ? 0 : dialog == "profiles-hexen2" ? 1 : 2);
        window = std::move(sheet);
        // The player properties sheet replaces the profiles sheet, but it still needs the folder
        // set up above through state.games[1].
        if (dialog == "profiles-player")
            window = std::make_unique<pellix::dialogs::PlayerPropertiesSheet>(QStringLiteral("Ranger"), 4, 13, "base",
                                                                              pellix::kQuakeWorld, state.games[1]);
    } else if (dialog == "about") {
        window = std::make_unique<pellix::dialogs::AboutDialog>(pellix::dialogs::AboutFacts::ofThisMachine());
    } else if (dialog == "insert-server") {
        window = std::make_unique<pellix::dialogs::InsertServerDialog>();
    } else if (dialog == "server-general" || dialog == "server-settings") {
        pellix::ServerPrefs prefs;
        prefs.game = "ctf";
        prefs.postCommands = "say hello\nteam red";
        prefs.playerPassword = "hunter2";
        // Both hooks are no-ops: one ignores its text, and the other returns no value for any
        // address.
        auto sheet = std::make_unique<pellix::dialogs::ServerPropertiesSheet>(
            sampleServer(), prefs, std::vector<std::string>{"ctf", "fortress", "qw"},
            pellix::dialogs::ServerPropertiesSheet::Hooks{
                [](const std::string&) {}, [](std::uint32_t) { return std::optional<std::string>(); }, {}});
        sheet->tabs()->setCurrentIndex(dialog == "server-general" ? 0 : 1);
        window = std::move(sheet);
    } else if (dialog.rfind("group-", 0) == 0) {
        auto sheet = std::make_unique<pellix::dialogs::GroupPropertiesSheet>(sampleGroup(), pellix::defaultMasters());
        // An unlisted "group-" name gives -1, so the sheet is dropped and window stays empty,
        // which ends in the unknown-dialog error.
        const int page = dialog == "group-general"      ? 0
                         : dialog == "group-quake"      ? 1
                         : dialog == "group-quakeworld" ? 2
                         : dialog == "group-quake2"     ? 4
                                                        : -1;
        if (page >= 0)
            sheet->tabs()->setCurrentIndex(page);
        if (page >= 0)
            window = std::move(sheet);
    }
    // The agent pages, against a test agent on 127.0.0.1 with one logon.
    std::unique_ptr<peers::TestAgent> agent;
    static const char* const agentPages[] = {"agent-console", "agent-servers", "agent-users", "agent-diagnostics",
                                             "agent-system"};
    // The index of the matched page name is the sheet's tab index. The agent lives in main's
    // scope, so it keeps answering while app.exec runs.
    for (int i = 0; i < 5; ++i) {
        if (dialog != agentPages[i])
            continue;
        agent = std::make_unique<peers::TestAgent>(sampleAgent());
        if (!agent->start())
            return 1;
        const std::uint32_t loopback = pellix::ipFromOctets(127, 0, 0, 1);
        // The admin is logged on for the loopback address before the sheet is built.
        agent->logOn(loopback, "admin");
        pellix::TolvaneUser admin;
        admin.name = "admin";
        admin.rights = pellix::kRightsAdministrator;
        pellix::dialogs::CTolvaneSheet::Options options;
        options.agentPort = agent->port();
        options.waitMs = 300;
        pellix::dialogs::ConsoleChoices choices;
        choices.autoRefresh = false;
        auto sheet = std::make_unique<pellix::dialogs::CTolvaneSheet>(pellix::dialogs::ManagedServer{loopback, 26000},
                                                                      admin, choices, options);
        sheet->tabs()->setCurrentIndex(i);
        auto* raw = sheet.get();
        // A row chosen once the page is filled.
        QTimer::singleShot(400, [raw, i] {
            const char* listName = i == 1 ? "launchList" : i == 2 ? "userList" : nullptr;
            if (!listName)
                return;
            auto* list = raw->findChild<QTreeWidget*>(QString::fromLatin1(listName));
            if (list && list->topLevelItemCount() > 1)
                list->setCurrentItem(list->topLevelItem(1));
        });
        window = std::move(sheet);
    }
    // This status dialog takes a single fixed reply row and needs no agent.
    if (dialog == "agent-status") {
        pellix::LaunchSettingsReply row;
        row.port = 27500;
        row.known = true;
        row.running = 1;
        row.lastStart = 133780000000000000ull;
        row.startedBy = pellix::ipFromOctets(192, 168, 40, 7);
        row.lastStop = 133779000000000000ull;
        row.stoppedBy = pellix::kByAbnormalEnd;
        window = std::make_unique<pellix::dialogs::CServerStatusDlg>(row);
    }
    if (!window) {
        std::fprintf(stderr, "unknown dialog %s\n", name);
        return 2;
    }
    // A fixed position keeps the printed geometry the same from run to run.
    window->move(40, 40);
    window->show();
    // The 900 ms wait on agent pages comes after the 400 ms row choice. The lambda captures window
    // by reference, which holds because main is still inside app.exec.
    QTimer::singleShot(agent ? 900 : 300, [&] { printGeometry(window.get()); });
    return app.exec();
}
