#include "tests/peers/realservers/real_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/peers/realservers/game_data.h"

namespace peers {

namespace fs = std::filesystem;
using namespace std::chrono;

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& workingFolder,
                         const std::string& logPath)
{
    pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::setpgid(0, 0);
        int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_RDONLY);
        if (log >= 0)
            ::dup2(log, STDOUT_FILENO), ::dup2(log, STDERR_FILENO);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        if (::chdir(workingFolder.c_str()) != 0)
            ::_exit(127);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    pid_ = pid;
    return true;
}

bool ChildProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

TempFolder::TempFolder()
{
    std::string tmpl = (fs::temp_directory_path() / "pellix-peer-XXXXXX").string();
    if (::mkdtemp(tmpl.data()))
        path_ = tmpl;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    if (!path_.empty())
        fs::remove_all(path_, ec);
}

std::uint16_t freeUdpPort()
{
    platform::UdpSocket s;
    if (!s.open({platform::ipv4(127, 0, 0, 1), 0}))
        return 0;
    return s.localEndpoint().port;
}

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Sends request until anything comes back, for at most about five seconds.
bool waitUntilAnswering(std::uint16_t port, const std::string& request, ChildProcess& process)
{
    platform::UdpSocket s;
    if (!s.open({platform::ipv4(127, 0, 0, 1), 0}))
        return false;
    for (int i = 0; i < 50 && process.running(); ++i) {
        s.sendTo({platform::ipv4(127, 0, 0, 1), port}, request.data(), request.size());
        char buf[2048];
        std::size_t len;
        platform::Ipv4Endpoint from;
        if (s.receive(buf, sizeof buf, len, from, 100) == platform::UdpSocket::Status::Ok)
            return true;
    }
    return false;
}

// id1 of a NetQuake server: the map, a compiled progs.dat, the player model, an empty
// gfx.wad and the registered game's marker. An error text, empty on success.
std::string writeNetQuakeData(const std::string& fteqcc, const std::string& id1)
{
    std::error_code ec;
    fs::create_directories(id1 + "/maps", ec);
    fs::create_directories(id1 + "/progs", ec);
    fs::create_directories(id1 + "/gfx", ec);
    if (!writeMinimalBsp(id1 + "/maps/start.bsp") || !writeMinimalMdl(id1 + "/progs/player.mdl") ||
        !writeEmptyWad(id1 + "/gfx.wad") || !writeRegisteredMarker(id1 + "/gfx/pop.lmp"))
        return "cannot write the game data into " + id1;
    return buildProgs(fteqcc, id1);
}

}  // namespace

std::unique_ptr<RealServer> startMvdsv(const std::string& mvdsv, const std::string& configLines)
{
    auto server = std::make_unique<RealServer>();
    const std::string base = server->folder.path();
    std::error_code ec;
    fs::create_directories(base + "/ktx/maps", ec);
    fs::create_directories(base + "/id1/maps", ec);
    fs::create_symlink("/usr/lib/quakeworld/ktx/qwprogs.so", base + "/ktx/qwprogs.so", ec);
    if (!writeMinimalBsp(base + "/ktx/maps/start.bsp") || !writeMinimalBsp(base + "/id1/maps/start.bsp")) {
        server->error = "cannot write the map";
        return server;
    }
    std::ofstream(base + "/ktx/server.cfg") << configLines;
    server->port = freeUdpPort();
    server->log = base + "/mvdsv.log";
    if (!server->process.start({mvdsv, "-basedir", base, "-game", "ktx", "-progtype", "1", "-ip", "127.0.0.1", "-port",
                                std::to_string(server->port), "+exec", "server.cfg", "+map", "start"},
                               base, server->log) ||
        !waitUntilAnswering(server->port, std::string("\xFF\xFF\xFF\xFFstatus\n", 11), server->process))
        server->error = "mvdsv did not answer; its log:\n" + readFile(server->log);
    return server;
}

std::unique_ptr<RealServer> startDarkplaces(const std::string& darkplaces, const std::string& fteqcc,
                                            const std::vector<std::string>& commands)
{
    auto server = std::make_unique<RealServer>();
    const std::string base = server->folder.path();
    if (std::string problem = writeNetQuakeData(fteqcc, base + "/id1"); !problem.empty()) {
        server->error = problem;
        return server;
    }
    server->port = freeUdpPort();
    server->log = base + "/darkplaces.log";
    std::vector<std::string> argv = {
        darkplaces, "-basedir",         base,   "-ip", "127.0.0.1", "-port", std::to_string(server->port), "+sv_public",
        "0",        "+sv_protocolname", "QUAKE"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"+map", "start"});
    const std::string info("\x80\x00\x00\x0C\x02QUAKE\x00\x03", 12);
    if (!server->process.start(argv, base, server->log) || !waitUntilAnswering(server->port, info, server->process))
        server->error = "darkplaces-server did not answer; its log:\n" + readFile(server->log);
    return server;
}

std::unique_ptr<RealServer> startQuakespasm(const std::string& quakespasm, const std::string& fteqcc,
                                            const std::vector<std::string>& commands)
{
    auto server = std::make_unique<RealServer>();
    const std::string base = server->folder.path();
    if (std::string problem = writeNetQuakeData(fteqcc, base + "/id1"); !problem.empty()) {
        server->error = problem;
        return server;
    }
    server->port = freeUdpPort();
    server->log = base + "/quakespasm.log";
    std::vector<std::string> argv = {
        quakespasm, "-dedicated", "8", "-basedir", base, "-port", std::to_string(server->port)};
    argv.insert(argv.end(), commands.begin(), commands.end());
    argv.insert(argv.end(), {"+map", "start"});
    const std::string info("\x80\x00\x00\x0C\x02QUAKE\x00\x03", 12);
    if (!server->process.start(argv, base, server->log) || !waitUntilAnswering(server->port, info, server->process))
        server->error = "quakespasm did not answer; its log:\n" + readFile(server->log);
    return server;
}

QuakeWorldClient::~QuakeWorldClient()
{
    running_ = false;
    if (keepAlive_.joinable())
        keepAlive_.join();
}

bool QuakeWorldClient::connect(const platform::Ipv4Endpoint& server,
                               const std::vector<std::pair<std::string, std::string>>& userinfo, std::string& error)
{
    server_ = server;
    if (!socket_.open({platform::ipv4(127, 0, 0, 1), 0}))
        return error = "socket", false;
    char buf[2048];
    std::size_t len = 0;
    platform::Ipv4Endpoint from;
    std::string challenge;
    const std::string ask = "\xFF\xFF\xFF\xFFgetchallenge\n";
    for (int i = 0; i < 10 && challenge.empty(); ++i) {
        socket_.sendTo(server, ask.data(), ask.size());
        if (socket_.receive(buf, sizeof buf, len, from, 300) == platform::UdpSocket::Status::Ok && len > 5 &&
            buf[4] == 'c') {
            std::string text(buf + 5, len - 5);
            challenge = text.substr(0, text.find_first_of(std::string(" \n\0", 3)));
        }
    }
    if (challenge.empty())
        return error = "no challenge", false;
    std::mt19937 random(std::random_device{}());
    qport_ = std::uint16_t(1 + random() % 65000);
    std::string info;
    for (const auto& [k, v] : userinfo)
        info += "\\" + k + "\\" + v;
    std::string connect = "\xFF\xFF\xFF\xFF"
                          "connect 28 " +
                          std::to_string(qport_) + " " + challenge + " \"" + info + "\"\n";
    socket_.sendTo(server, connect.data(), connect.size());
    if (socket_.receive(buf, sizeof buf, len, from, 2000) != platform::UdpSocket::Status::Ok || len < 5 ||
        buf[4] != 'j')
        return error = "connect refused: " + std::string(buf, len), false;
    running_ = true;
    keepAlive_ = std::thread([this] {
        // Netchan packets (sequence, ack, qport, clc_nop) keep the connection alive.
        for (std::uint32_t seq = 1; running_; ++seq) {
            std::uint8_t p[11] = {};
            for (int i = 0; i < 4; ++i)
                p[i] = std::uint8_t(seq >> (8 * i));
            p[8] = std::uint8_t(qport_), p[9] = std::uint8_t(qport_ >> 8), p[10] = 1;
            socket_.sendTo(server_, p, sizeof p);
            for (int i = 0; i < 5 && running_; ++i)
                std::this_thread::sleep_for(milliseconds(100));
        }
    });
    return true;
}

NetQuakeClient::~NetQuakeClient()
{
    running_ = false;
    if (keepAlive_.joinable())
        keepAlive_.join();
}

void NetQuakeClient::sendCommand(const std::string& text)
{
    // An unreliable datagram: flags and length, sequence, clc_stringcmd and the text.
    std::vector<std::uint8_t> p = {0x00, 0x10, 0, 0, 0, 0, 0, 0};
    if (!text.empty()) {
        p.push_back(4);
        p.insert(p.end(), text.begin(), text.end());
        p.push_back(0);
    } else {
        p.push_back(1);  // clc_nop
    }
    p[2] = std::uint8_t(p.size() >> 8), p[3] = std::uint8_t(p.size());
    std::uint32_t seq = sequence_++;
    for (int i = 0; i < 4; ++i)
        p[4 + i] = std::uint8_t(seq >> (24 - 8 * i));
    socket_.sendTo(server_, p.data(), p.size());
}

bool NetQuakeClient::connect(const platform::Ipv4Endpoint& server, std::uint32_t sourceAddress, const std::string& name,
                             int top, int bottom, std::string& error)
{
    server_ = server;
    if (!socket_.open({sourceAddress, 0}))
        return error = "socket", false;
    const std::string request("\x80\x00\x00\x0C\x01QUAKE\x00\x03", 12);
    char buf[2048];
    std::size_t len = 0;
    platform::Ipv4Endpoint from;
    bool accepted = false;
    for (int i = 0; i < 10 && !accepted; ++i) {
        socket_.sendTo(server, request.data(), request.size());
        accepted = socket_.receive(buf, sizeof buf, len, from, 300) == platform::UdpSocket::Status::Ok && len >= 9 &&
                   std::uint8_t(buf[4]) == 0x81;
    }
    if (!accepted)
        return error = "not accepted", false;
    server_.port = std::uint16_t(std::uint8_t(buf[5]) | std::uint8_t(buf[6]) << 8);
    if (server_.port == 0)
        server_.port = server.port;
    sendCommand("name \"" + name + "\"");
    sendCommand("color " + std::to_string(top) + " " + std::to_string(bottom));
    running_ = true;
    keepAlive_ = std::thread([this] {
        while (running_) {
            sendCommand({});
            for (int i = 0; i < 5 && running_; ++i)
                std::this_thread::sleep_for(milliseconds(100));
        }
    });
    return true;
}

std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += digits[c >> 4], out += digits[c & 15];
    return out;
}

QstatView runQuakestat(const std::string& quakestat, const std::string& type, const std::string& address,
                       bool withRules)
{
    QstatView view;
    int fds[2];
    if (::pipe(fds) != 0)
        return view;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        std::vector<std::string> argv = {quakestat, "-raw", "\t", "-hpn", "-hsn", "-ncn", "-P"};
        if (withRules)
            argv.push_back("-R");
        argv.insert(argv.end(), {"-" + type, address});
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buf, sizeof buf)) > 0)
        view.raw.append(buf, std::size_t(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::size_t pos = 0;
        for (;;) {
            std::size_t tab = line.find('\t', pos);
            fields.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
            if (tab == std::string::npos)
                break;
            pos = tab + 1;
        }
        return fields;
    };
    std::istringstream in(view.raw);
    std::string line;
    int n = 0;
    while (std::getline(in, line) && !line.empty()) {
        if (n == 0) {
            view.serverLine = split(line);
        } else if (n == 1 && withRules) {
            for (const auto& kv : split(line)) {
                auto eq = kv.find('=');
                if (eq != std::string::npos)
                    view.rules[kv.substr(0, eq)] = kv.substr(eq + 1);
            }
        } else {
            view.players.push_back(split(line));
        }
        ++n;
    }
    view.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && view.serverLine.size() >= 6;
    return view;
}

}  // namespace peers
