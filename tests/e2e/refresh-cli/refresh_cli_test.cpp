// pellix-cli refresh and rebuild as a program, against fake-gameserver processes and a
// local web page: what it prints, what it saves, the filters of the browser's settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "browser/doc/rebuild_runner.h"
#include "browser/model/document_format.h"
#include "platform/registry.h"
#include "platform/udp.h"
#include "tests/peers/http/local_http_server.h"
#include "tests/peers/realservers/real_server.h"

using namespace pellix;
using namespace std::chrono_literals;

namespace {

// Reads the whole file as bytes. A path that cannot be opened gives an empty string, which the
// port poll below treats as "no lines yet" and the output reads treat as "printed nothing".
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The result of one program run: code is the exit status, the negated signal number when a signal
// ended it, or -1 otherwise; out and err hold what it wrote to stdout and stderr.
struct CliRun {
    int code = -1;
    std::string out, err;
};

// fake-gameserver as a child process; its ports come from the "PORT n" lines it prints.
struct FakeServers {
    // Prepends the program path and appends "--seconds 120", so the servers end by themselves if a
    // test never stops them. The log is polled every 20 ms for up to 10 s until count "PORT n"
    // lines have appeared; with count 4, four such lines give four ports in the order printed.
    FakeServers(const std::string& folder, const std::string& name, std::vector<std::string> args, int count)
    {
        const std::string log = folder + "/" + name + ".log";
        args.insert(args.begin(), FAKE_GAMESERVER);
        args.insert(args.end(), {"--seconds", "120"});
        if (!child.start(args, folder, log))
            throw std::runtime_error("cannot start fake-gameserver");
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (static_cast<int>(ports.size()) < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
            // Each pass parses the whole log again from its start, so ports are cleared first;
            // otherwise lines seen on an earlier pass would be counted twice.
            ports.clear();
            std::istringstream lines(readFile(log));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("PORT ", 0) == 0)
                    ports.push_back(static_cast<std::uint16_t>(std::stoi(line.substr(5))));
        }
        // Fewer lines than asked for after 10 s ends the test by exception instead of leaving it
        // to run against missing servers.
        if (static_cast<int>(ports.size()) < count)
            throw std::runtime_error("fake-gameserver did not report its ports");
    }
    // ports.at(i) throws for an index past the ports that were reported instead of building a
    // wrong address.
    std::string address(std::size_t i) const { return "127.0.0.1:" + std::to_string(ports.at(i)); }
    peers::ChildProcess child;
    std::vector<std::uint16_t> ports;
};

// Each test gets its own temporary folder. The program sees it as its configuration home, so the
// settings that setSetting writes there are the ones it reads, and documents, logs and captured
// output stay inside it.
struct RefreshCli : testing::Test {
    // fileSizeLimit: the child's RLIMIT_FSIZE (its SIGXFSZ left as the system has it);
    // meanwhile runs in this process while the program does.
    CliRun cli(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY,
               const std::function<void()>& meanwhile = {})
    {
        const std::string outPath = dir.path() + "/out.txt", errPath = dir.path() + "/err.txt";
        // The child half below only sets up its limits, output files and environment and then
        // execs; nothing after execv runs unless the exec failed.
        pid_t pid = ::fork();
        // Resetting SIGXFSZ matters because an ignored disposition in the test process would carry
        // over across exec; with the default, the program itself must keep a write past the limit
        // from killing it.
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_DFL);
            // The soft and hard limits are both set. Exit code 126 marks a failed setrlimit, which
            // a test can tell apart from 127 for a failed exec.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
            // Both capture files are truncated on each run, so a run never sees what an earlier
            // one printed.
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
            // argv[0] is the program path itself; execv does not search PATH, so PELLIX_CLI must
            // be a path the test can reach.
            std::vector<std::string> all{PELLIX_CLI};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all)
                argv.push_back(a.data());
            // execv needs the argument array to end with a null pointer.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // meanwhile runs in this process while the child is running. waitpid comes after it, so a
        // run that would end early still waits until meanwhile has returned.
        if (meanwhile)
            meanwhile();
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A run ended by a signal reports the negated signal number, so a kill by SIGXFSZ shows as
        // -SIGXFSZ and cannot be mistaken for an exit code.
        if (WIFSIGNALED(status))
            return {-WTERMSIG(status), readFile(outPath), readFile(errPath)};
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath), readFile(errPath)};
    }
    std::string plx() const { return dir.path() + "/servers.plx"; }
    // saveDocumentFile's -1 is what these asserts take as success.
    void save(DocumentModel& document) { ASSERT_EQ(saveDocumentFile(plx(), document), -1); }
    void setSetting(const std::string& section, const std::string& name, std::uint32_t value)
    {
        // The registry lies under the configuration home that the child gets through
        // XDG_CONFIG_HOME. For example, setSetting("Filters", "Enable Filters", 1) writes the
        // value 1 under Software\Ambrel\Pellix\Filters.
        platform::Registry registry(dir.path() + "/config/ambrel/registry");
        ASSERT_EQ(registry.setNumber("Software\\Ambrel\\Pellix\\" + section, name, value), -1);
    }
    // The returned reference stays valid after later calls, because each group is owned by its own
    // unique_ptr even when the vector reallocates.
    static CQServerGroup& group(DocumentModel& d, const std::string& name)
    {
        d.groups.push_back(std::make_unique<CQServerGroup>());
        d.groups.back()->name = name;
        return *d.groups.back();
    }

    peers::TempFolder dir;
};

// Binding to port 0 lets the system pick a free port. The socket never reads or answers, so a
// query sent there gets no reply; the port is only held while the caller keeps the socket alive.
std::uint16_t silentPort(platform::UdpSocket& socket)
{
    socket.open({platform::ipv4(127, 0, 0, 1), 0});
    return socket.localEndpoint().port;
}

}  // namespace

TEST_F(RefreshCli, RefreshesTheNamedGroupPrintsItSortedAndSavesIt)
{
    // Four QuakeWorld servers named "Farm QW", each reporting two players.
    FakeServers qw(dir.path(), "qw", {"--game", "quakeworld", "--count", "4", "--players", "2", "--name", "Farm QW"},
                   4);
    platform::UdpSocket silent;
    DocumentModel d;
    CQServerGroup& fakes = group(d, "Fakes");
    // The silent address is added first, so its place at the end of both the output and the saved
    // group below comes from sorting, not from the order it was added in.
    fakes.addAddress(platform::ipv4(127, 0, 0, 1), silentPort(silent), false, kQuakeWorld);
    for (auto port : qw.ports)
        fakes.addAddress(platform::ipv4(127, 0, 0, 1), port, false, kQuakeWorld);
    // A second group shares one server address, to show that --group leaves other groups
    // untouched.
    group(d, "Other").addAddress(platform::ipv4(127, 0, 0, 1), qw.ports[0], false, kQuakeWorld);
    save(d);
    // A 300 ms reply wait keeps the silent server from stretching the run.
    setSetting("Settings", "MS Wait for Reply", 300);

    CliRun r = cli({"refresh", plx(), "--group", "Fakes", "--threads", "3", "--json", "--save"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no terminal: no progress
    // The JSON output must start with exactly this group and its count of 5 servers.
    EXPECT_EQ(r.out.rfind("{\"groups\":[{\"name\":\"Fakes\",\"serverCount\":5,", 0), 0u) << r.out;
    // Answered servers first, the silent one last.
    const auto lastTrue = r.out.rfind("\"responded\":true");
    const auto firstFalse = r.out.find("\"responded\":false");
    ASSERT_NE(firstFalse, std::string::npos);
    EXPECT_LT(lastTrue, firstFalse);
    EXPECT_EQ(r.out.find("\"Other\""), std::string::npos);

    DocumentLoad saved = loadDocumentFile(plx());
    ASSERT_TRUE(saved.ok) << saved.error;
    const CQServerGroup& g = *saved.document.groups.at(0);
    // The saved order matches the printed one: the four answered servers first and the silent one
    // at index 4, although it was added first.
    ASSERT_EQ(g.servers.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g.servers[i]->name, "Farm QW");
        EXPECT_EQ(g.servers[i]->playerList.size(), 2u);
    }
    EXPECT_EQ(g.servers[4]->name, "No Response");
    EXPECT_EQ(saved.document.groups.at(1)->servers.at(0)->name, "Unknown");  // not refreshed

    CliRun text = cli({"refresh", plx(), "--group", "Fakes"});
    ASSERT_EQ(text.code, 0) << text.err;
    // Without filters every refreshed server is shown, giving "5 of 5".
    EXPECT_EQ(text.out.rfind("Group: Fakes (5 of 5 servers shown)\n", 0), 0u) << text.out;
    // The address followed by a space shows that the text listing prints each address as its own
    // word.
    EXPECT_NE(text.out.find(qw.address(2) + " "), std::string::npos) << text.out;
}

TEST_F(RefreshCli, FiltersOfTheSettingsDeleteOrHide)
{
    FakeServers qw(dir.path(), "qw", {"--game", "quakeworld", "--count", "2", "--players", "1"}, 2);
    platform::UdpSocket silent;
    DocumentModel d;
    CQServerGroup& g = group(d, "Filtered");
    for (auto port : qw.ports)
        g.addAddress(platform::ipv4(127, 0, 0, 1), port, false, kQuakeWorld);
    // One silent address next to two that answer, so the bad-response filter has exactly one
    // server to act on.
    g.addAddress(platform::ipv4(127, 0, 0, 1), silentPort(silent), false, kQuakeWorld);
    save(d);
    // Filters only act once they are enabled as a whole; the two runs below differ only in "Delete
    // Bad Response".
    setSetting("Filters", "Enable Filters", 1);
    setSetting("Settings", "MS Wait for Reply", 300);

    setSetting("Filters", "Delete Bad Response", 0);  // hidden: printed no more, still saved
    CliRun hidden = cli({"refresh", plx(), "--save"});
    ASSERT_EQ(hidden.code, 0) << hidden.err;
    // With deleting off, the silent server is hidden from the printout (2 of 3) but the saved file
    // still holds all 3.
    EXPECT_EQ(hidden.out.rfind("Group: Filtered (2 of 3 servers shown)\n", 0), 0u) << hidden.out;
    EXPECT_EQ(loadDocumentFile(plx()).document.groups.at(0)->servers.size(), 3u);

    setSetting("Filters", "Delete Bad Response", 1);  // deleted from the saved document
    CliRun deleted = cli({"refresh", plx(), "--save"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    // With deleting on, the silent server leaves the document itself, so both the printout and the
    // saved file count 2.
    EXPECT_EQ(deleted.out.rfind("Group: Filtered (2 of 2 servers shown)\n", 0), 0u) << deleted.out;
    EXPECT_EQ(loadDocumentFile(plx()).document.groups.at(0)->servers.size(), 2u);
}

TEST_F(RefreshCli, RebuildGathersMastersWebListAndIncludesOnceThenRefreshes)
{
    FakeServers qw(dir.path(), "qw", {"--game", "quakeworld", "--count", "3"}, 3);
    FakeServers nq(dir.path(), "nq", {"--game", "quake", "--count", "2", "--name", "Farm NQ"}, 2);
    FakeServers master(dir.path(), "master",
                       {"--game", "master", "--list", qw.address(0) + "," + qw.address(1) + "," + qw.address(0)}, 1);
    peers::LocalHttpServer http;
    // The web page names nq0 twice inside markup, which gives a second duplicate, this time from a
    // web list.
    http.setPage("/servers.html", {200, "<b>" + nq.address(0) + "</b> and " + nq.address(0) + " again"});
    ASSERT_TRUE(http.start());

    DocumentModel d;
    CQServerGroup& g = group(d, "Rebuilt");
    g.rebuildKinds = kindBit(kQuakeWorld) | kindBit(kQuake);
    g.masters = {{platform::ipv4(127, 0, 0, 1), master.ports[0], "fake"}};
    // qw1 is also on the master's list, so the includes overlap another source; qw2 is found only
    // here.
    g.includeQuakeWorld = {{platform::ipv4(127, 0, 0, 1), qw.ports[1], ""},
                           {platform::ipv4(127, 0, 0, 1), qw.ports[2], ""}};
    g.urlsQuake = {http.url("/servers.html")};
    g.includeQuake = {{platform::ipv4(127, 0, 0, 1), nq.ports[1], ""}};
    g.addAddress(platform::ipv4(10, 20, 30, 40), 27500, false, kQuakeWorld);  // gone after the rebuild
    save(d);

    CliRun r = cli({"rebuild", plx(), "--group", "Rebuilt", "--json", "--save"});
    ASSERT_EQ(r.code, 0) << r.err;
    DocumentLoad saved = loadDocumentFile(plx());
    ASSERT_TRUE(saved.ok);
    std::multiset<std::string> got;
    for (const auto& s : saved.document.groups.at(0)->servers) {
        got.insert(s->addressLabel(true, false) + "/" + std::to_string(s->kind));
        // The QuakeWorld fakes were started without --name, so they report "Fake Server"; any
        // other name would mean a server was kept unrefreshed.
        EXPECT_TRUE(s->name == "Fake Server" || s->name == "Farm NQ") << s->name;
    }
    // Each of the five addresses appears once despite the repeats; "/1" and "/0" are the kind
    // values the test expects for the QuakeWorld and Quake servers.
    const std::multiset<std::string> expected{qw.address(0) + "/1", qw.address(1) + "/1", qw.address(2) + "/1",
                                              nq.address(0) + "/0", nq.address(1) + "/0"};
    EXPECT_EQ(got, expected);
    // Counting every "responded":true in the output shows that all five gathered servers were
    // refreshed in the same run.
    std::size_t answered = 0;
    for (auto at = r.out.find("\"responded\":true"); at != std::string::npos;
         at = r.out.find("\"responded\":true", at + 1))
        ++answered;
    EXPECT_EQ(answered, expected.size());
    EXPECT_EQ(r.out.find("10.20.30.40"), std::string::npos);
}

TEST_F(RefreshCli, ArgumentAndFileErrors)
{
    DocumentModel d;
    group(d, "Only");
    save(d);
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    } cases[] = {
        {{"rebuild", plx()}, 2, "rebuild needs --group NAME"},
        {{"refresh"}, 2, "refresh needs a FILE.plx"},
        {{"refresh", plx(), "--threads", "0"}, 2, "--threads takes a number from 1 to 20"},
        {{"refresh", plx(), "--threads", "21"}, 2, "--threads takes a number from 1 to 20"},
        {{"refresh", plx(), "--group", "Missing"}, 2, "no group named 'Missing'"},
        {{"refresh", dir.path() + "/absent.plx"}, 3, "Failed to open document."},
        {{"refresh", plx(), "--bogus"}, 2, "unknown option --bogus"},
    };
    // Each case is a separate program run against the same one-group document.
    for (const Case& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

// A rebuild whose every source failed keeps the group's servers (also in the saved
// file), names each failed source on stderr and exits 1.
TEST_F(RefreshCli, RebuildWhoseSourcesAllFailedKeepsTheGroupAndExits1)
{
    platform::UdpSocket silent;
    const std::uint16_t silentMaster = silentPort(silent);
    const std::string refused = "http://127.0.0.1:1/servers.html";  // nothing listens on port 1
    struct Case {
        const char* what;
        bool master;
        bool url;
    } cases[] = {{"a master that does not answer", true, false},
                 {"a web list that is refused", false, true},
                 {"both", true, true}};
    // Each case builds and saves a fresh document, so what one case saved never affects the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentModel d;
        CQServerGroup& g = group(d, "Kept");
        if (c.master) {
            g.rebuildKinds |= kindBit(kQuakeWorld);
            g.masters = {{platform::ipv4(127, 0, 0, 1), silentMaster, "silent"}};
        }
        if (c.url) {
            g.rebuildKinds |= kindBit(kQuake);
            g.urlsQuake = {refused};
        }
        // Two servers from before the rebuild, one of each kind, so a failed rebuild has something
        // to keep.
        g.addAddress(platform::ipv4(10, 20, 30, 40), 27500, false, kQuakeWorld);
        g.addAddress(platform::ipv4(10, 20, 30, 41), 26000, false, kQuake);
        save(d);

        CliRun r = cli({"rebuild", plx(), "--group", "Kept", "--save"});
        EXPECT_EQ(r.code, 1) << r.err;
        if (c.master) {
            EXPECT_NE(
                r.err.find("Kept: source failed: master 127.0.0.1:" + std::to_string(silentMaster) + ": No response."),
                std::string::npos)
                << r.err;
        }
        if (c.url) {
            EXPECT_NE(r.err.find("Kept: source failed: " + refused + ": "), std::string::npos) << r.err;
        }
        // The closing status line is required in every case, whichever sources failed.
        EXPECT_NE(r.err.find("Rebuild failed: no source answered. The server list was kept."), std::string::npos);
        DocumentLoad saved = loadDocumentFile(plx());
        ASSERT_TRUE(saved.ok);
        // The saved file still holds the two servers from before the rebuild, not an empty list.
        EXPECT_EQ(saved.document.groups.at(0)->servers.size(), 2u);
        // The printed listing still shows a server from before the rebuild.
        EXPECT_NE(r.out.find("10.20.30.40:27500"), std::string::npos) << r.out;
    }
}

// A rebuild in which one source failed while others answered keeps the servers from
// before that it did not find again, names the source and exits 1; a web list that
// moved is followed; one whose every source answered replaces the list and exits 0.
TEST_F(RefreshCli, RebuildWithAFailedSourceKeepsWhatItDidNotFindAgain)
{
    FakeServers nq(dir.path(), "nq", {"--game", "quake", "--count", "2", "--name", "Farm NQ"}, 2);
    platform::UdpSocket silent;
    const std::uint16_t silentMaster = silentPort(silent);
    peers::LocalHttpServer http;
    ASSERT_TRUE(http.start());
    // The working list names nq0; the pages below cover a redirect, an empty 204 answer and a page
    // without any address.
    http.setPage("/list", {200, "<b>" + nq.address(0) + "</b>"});
    peers::HttpPage moved{301, ""};
    moved.location = "/list";
    http.setPage("/moved", moved);
    http.setPage("/nocontent", {204, ""});
    http.setPage("/none", {200, "<p>back soon</p>"});
    // The address saved before each rebuild; the expected sets show whether the rebuild kept or
    // replaced it.
    const std::string before = "10.20.30.41:26000";
    struct Case {
        const char* what;
        bool silentMasterToo;
        std::vector<std::string> urls;
        int code;
        const char* failed;  // the start of the failed source's line, if any
        std::set<std::string> saved;
    } cases[] = {
        {"a silent master and an include that answers",
         true,
         {},
         1,
         "Kept: source failed: master 127.0.0.1:",
         {before, nq.address(1)}},
        {"a list that answers 204",
         false,
         {http.url("/nocontent")},
         1,
         "Kept: source failed: ",
         {before, nq.address(1)}},
        {"a list without an address", false, {http.url("/none")}, 1, "Kept: source failed: ", {before, nq.address(1)}},
        {"a list that moved", false, {http.url("/moved")}, 0, nullptr, {nq.address(0), nq.address(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentModel d;
        CQServerGroup& g = group(d, "Kept");
        g.rebuildKinds = kindBit(kQuake);
        if (c.silentMasterToo) {
            g.rebuildKinds |= kindBit(kQuakeWorld);
            g.masters = {{platform::ipv4(127, 0, 0, 1), silentMaster, "silent"}};
        }
        g.urlsQuake = c.urls;
        g.includeQuake = {{platform::ipv4(127, 0, 0, 1), nq.ports[1], ""}};
        g.addAddress(platform::ipv4(10, 20, 30, 41), 26000, false, kQuake);
        save(d);
        // The short reply wait is written on every pass; the same value each time keeps the cases
        // alike.
        setSetting("Settings", "MS Wait for Reply", 300);

        CliRun r = cli({"rebuild", plx(), "--group", "Kept", "--save"});
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.failed) {
            EXPECT_NE(r.err.find(c.failed), std::string::npos) << r.err;
            // A partly failed rebuild must print both the failed source's line and the
            // incomplete-rebuild status.
            EXPECT_NE(r.err.find(kRebuildIncompleteStatus), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find("source failed"), std::string::npos) << r.err;
        }
        DocumentLoad saved = loadDocumentFile(plx());
        ASSERT_TRUE(saved.ok);
        std::set<std::string> addresses;
        for (const auto& s : saved.document.groups.at(0)->servers)
            addresses.insert(s->addressLabel(true, false));
        // Addresses are compared as a set, so the order in which they were saved does not matter.
        EXPECT_EQ(addresses, c.saved);
    }
}

// A save past the file-size limit ("ulimit -f") fails with exit 3 and the reason, leaves
// the document as it was and no temporary file; the program is not killed by SIGXFSZ.
TEST_F(RefreshCli, SavePastTheFileSizeLimitFailsWithTheReason)
{
    platform::UdpSocket silent;
    DocumentModel d;
    group(d, "Small").addAddress(platform::ipv4(127, 0, 0, 1), silentPort(silent), false, kQuake);
    CQServerGroup& big = group(d, "Big");
    for (int i = 0; i < 400; ++i)
        big.addAddress(platform::ipv4(10, 1, i / 250, i % 250 + 1), 26000, false, kQuake);
    save(d);
    const std::string before = readFile(plx());
    // The document must already be larger than the 8192-byte limit, so saving it again has to go
    // past the limit.
    ASSERT_GT(before.size(), 8192u);
    setSetting("Settings", "MS Wait for Reply", 100);

    // The limit of 8192 bytes applies only to the child; the document was saved above without it.
    CliRun r = cli({"refresh", plx(), "--group", "Small", "--save"}, 8192);
    EXPECT_EQ(r.code, 3) << r.err;
    // The message must carry the system's text for EFBIG, the error a write past RLIMIT_FSIZE gets
    // once SIGXFSZ does not end the process.
    EXPECT_NE(r.err.find("Failed to save document. (" + std::string(std::strerror(EFBIG)) + ")"), std::string::npos)
        << r.err;
    // The file is byte for byte what it was before the run.
    EXPECT_EQ(readFile(plx()), before);
    // No entry in the folder may have a name starting with ".servers.plx", the name pattern this
    // test checks for a leftover temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".servers.plx", 0), std::string::npos) << entry.path();
}

// A document saved by someone else while a rebuild ran is not overwritten by --save: the
// run says so and exits 3, and the other version stays.
TEST_F(RefreshCli, DocumentChangedDuringTheRunIsNotOverwritten)
{
    peers::LocalHttpServer http;
    ASSERT_TRUE(http.start());
    // A stalled page holds the request open, which keeps the rebuild waiting until the test has
    // replaced the document.
    peers::HttpPage stall{200, ""};
    stall.stall = true;
    http.setPage("/stall", stall);
    DocumentModel d;
    CQServerGroup& g = group(d, "Slow");
    g.rebuildKinds = kindBit(kQuake);
    g.urlsQuake = {http.url("/stall")};
    g.addAddress(platform::ipv4(10, 20, 30, 41), 26000, false, kQuake);
    save(d);
    DocumentModel other;
    group(other, "Written meanwhile");

    CliRun r = cli({"rebuild", plx(), "--group", "Slow", "--save"}, RLIM_INFINITY, [&] {
        // The program has read the document once it asks for the list.
        for (int i = 0; i < 500 && http.requestLines().empty(); ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(http.requestLines().empty());
        // Writes a different document while the program waits, so its --save finds the file
        // changed.
        EXPECT_EQ(saveDocumentFile(plx(), other), -1);
        http.stop();  // the list ends without an address
    });
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find(kDocumentChangedOnDisk), std::string::npos) << r.err;
    DocumentLoad saved = loadDocumentFile(plx());
    ASSERT_TRUE(saved.ok);
    // Only the document written meanwhile is on disk: exactly one group, named "Written
    // meanwhile".
    ASSERT_EQ(saved.document.groups.size(), 1u);
    EXPECT_EQ(saved.document.groups[0]->name, "Written meanwhile");

    // Without a change meanwhile the same run saves.
    peers::LocalHttpServer http2;
    ASSERT_TRUE(http2.start());
    http2.setPage("/stall", stall);
    g.urlsQuake = {http2.url("/stall")};
    // Saving d again restores the document with the new URL, so this run starts from a file that
    // nothing else will touch.
    save(d);
    CliRun again = cli({"rebuild", plx(), "--group", "Slow", "--save"}, RLIM_INFINITY, [&] {
        // Stops the list only after the program has asked for it, as in the first run, but without
        // writing the document.
        for (int i = 0; i < 500 && http2.requestLines().empty(); ++i)
            std::this_thread::sleep_for(20ms);
        http2.stop();
    });
    EXPECT_EQ(again.code, 1) << again.err;  // the list failed; the server from before was kept
    DocumentLoad kept = loadDocumentFile(plx());
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.document.groups.at(0)->name, "Slow");
    // The kept group still has its single server from before.
    EXPECT_EQ(kept.document.groups.at(0)->servers.size(), 1u);
}

// A refresh in which no server answers did not do its job: exit 1.
TEST_F(RefreshCli, RefreshWhereNoServerAnswersExits1)
{
    platform::UdpSocket a, b;
    DocumentModel d;
    CQServerGroup& g = group(d, "Silent");
    // One silent address of each kind, so neither kind gets an answer.
    g.addAddress(platform::ipv4(127, 0, 0, 1), silentPort(a), false, kQuake);
    g.addAddress(platform::ipv4(127, 0, 0, 1), silentPort(b), false, kQuakeWorld);
    save(d);
    // A 100 ms reply wait keeps the run short, since no server will ever answer.
    setSetting("Settings", "MS Wait for Reply", 100);
    CliRun r = cli({"refresh", plx()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("no server answered"), std::string::npos) << r.err;
}

// Files that are not documents are refused before anything is read, with the reason;
// saves that fail say why.
TEST_F(RefreshCli, OddFilesAreRefusedWithTheirReason)
{
    const std::string fifo = dir.path() + "/pipe.plx";
    // A FIFO would block an open for reading until a writer appears, so the time check below shows
    // it is refused before any such open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string file;
        const char* reason;
    } cases[] = {
        {fifo, "(not a regular file)"},
        {"/dev/zero", "(not a regular file)"},
        {dir.path(), "(not a regular file)"},
        {dir.path() + "/absent.plx", "(No such file or directory)"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        CliRun r = cli({"refresh", c.file});
        // Each refusal must come within 5 s; a program that tried to read the FIFO or all of
        // /dev/zero would hang or run far longer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.file;
        EXPECT_EQ(r.code, 3) << c.file;
        // The reason follows the message in parentheses, after the file name and a colon.
        EXPECT_NE(r.err.find(": Failed to open document. " + std::string(c.reason)), std::string::npos) << r.err;
    }

    DocumentModel d;
    group(d, "Only");
    save(d);
    // A read-only document lets the program load it but not save it; the mode is set back to 0644
    // afterwards so the file can be written again.
    ASSERT_EQ(::chmod(plx().c_str(), 0444), 0);
    CliRun r = cli({"refresh", plx(), "--save"});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("Failed to save document. (Permission denied)"), std::string::npos) << r.err;
    ::chmod(plx().c_str(), 0644);
}
