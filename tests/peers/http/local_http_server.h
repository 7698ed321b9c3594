#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for tests: fixed pages by path, bodies sent in
// pieces with pauses, pages that stall, status codes, redirects, oversized bodies.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct HttpPage {
    int status = 200;
    std::string body;
    std::size_t pieceBytes = 0;       // 0: all at once; else the body goes in pieces of this size
    int pauseMs = 0;                  // between pieces
    bool stall = false;               // send the headers, then nothing until the server stops
    std::size_t repeatBodyBytes = 0;  // > 0: send this many bytes of 'x' instead of body
    std::string location = {};        // sent as the Location header when not empty
};

class LocalHttpServer {
public:
    LocalHttpServer() = default;
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void setPage(const std::string& path, HttpPage page);
    bool start();
    void stop();
    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    std::vector<std::string> requestLines() const;

private:
    void acceptLoop();
    void serve(int client);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
    mutable std::mutex lock_;
    std::map<std::string, HttpPage> pages_;
    std::vector<std::string> requestLines_;
};

}  // namespace peers
