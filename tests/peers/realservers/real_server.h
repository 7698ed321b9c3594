#pragma once
// Real game servers (mvdsv with KTX, darkplaces-server) started on 127.0.0.1 with data
// made at test time, players held on them by minimal clients, and quakestat's view of
// the same server for comparison.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp.h"

namespace peers {

// A child process that is killed and reaped when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool start(const std::vector<std::string>& argv, const std::string& workingFolder, const std::string& logPath);
    void stop();
    bool running();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
};

// A temporary folder removed with its content at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A free UDP port on 127.0.0.1 (bound and released; good enough for a test).
std::uint16_t freeUdpPort();

struct RealServer {
    TempFolder folder;
    ChildProcess process;
    std::uint16_t port = 0;
    std::string log;
    std::string error;  // why it did not start
};

// mvdsv + KTX with the given server.cfg lines. Empty error when it answers queries.
std::unique_ptr<RealServer> startMvdsv(const std::string& mvdsv, const std::string& configLines);
// darkplaces-server speaking NetQuake, in its stock settings (its flood protection on:
// a second server-info or player request from one address within 1 s is dropped); extra
// console commands before +map ("+set", "bots", "3" spawns three bots).
std::unique_ptr<RealServer> startDarkplaces(const std::string& darkplaces, const std::string& fteqcc,
                                            const std::vector<std::string>& commands);
// quakespasm -dedicated in its stock settings (one request answered per 50 ms frame); it
// listens on every address whatever -ip says.
std::unique_ptr<RealServer> startQuakespasm(const std::string& quakespasm, const std::string& fteqcc,
                                            const std::vector<std::string>& commands);

// Holds one QuakeWorld player on a server: the connect handshake, then keep-alive
// packets from a thread until destroyed.
class QuakeWorldClient {
public:
    ~QuakeWorldClient();
    // userinfo pairs in order; a key left out is not sent.
    bool connect(const platform::Ipv4Endpoint& server, const std::vector<std::pair<std::string, std::string>>& userinfo,
                 std::string& error);

private:
    platform::UdpSocket socket_;
    platform::Ipv4Endpoint server_;
    std::uint16_t qport_ = 0;
    std::atomic<bool> running_{false};
    std::thread keepAlive_;
};

// Holds one NetQuake player from its own source address (127.0.0.x).
class NetQuakeClient {
public:
    ~NetQuakeClient();
    bool connect(const platform::Ipv4Endpoint& server, std::uint32_t sourceAddress, const std::string& name, int top,
                 int bottom, std::string& error);

private:
    void sendCommand(const std::string& text);
    platform::UdpSocket socket_;
    platform::Ipv4Endpoint server_;
    std::uint32_t sequence_ = 0;
    std::atomic<bool> running_{false};
    std::thread keepAlive_;
};

// quakestat's raw view of one server, names in hex (so bytes compare exactly).
struct QstatPlayer {
    std::string fields[8];  // as quakestat prints them, in its column order
};
struct QstatView {
    bool ok = false;
    std::vector<std::string> serverLine;            // type, address, name, map, max, players, ...
    std::map<std::string, std::string> rules;       // from the rules line
    std::vector<std::vector<std::string>> players;  // one field list per player line
    std::string raw;                                // what quakestat printed
};
QstatView runQuakestat(const std::string& quakestat, const std::string& type, const std::string& address,
                       bool withRules);

std::string hexOf(const std::string& bytes);

}  // namespace peers
