#include "tests/peers/http/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace peers {

LocalHttpServer::~LocalHttpServer() { stop(); }

void LocalHttpServer::setPage(const std::string& path, HttpPage page)
{
    std::lock_guard lock(lock_);
    pages_[path] = std::move(page);
}

std::string LocalHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpServer::requestLines() const
{
    std::lock_guard lock(lock_);
    return requestLines_;
}

bool LocalHttpServer::start()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::pipe(wake_) != 0)
        return false;
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sin;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sin), &len) != 0)
        return false;
    port_ = ntohs(sin.sin_port);
    running_ = true;
    thread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void LocalHttpServer::stop()
{
    if (running_.exchange(false)) {
        char c = 0;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    for (int* fd : {&listener_, &wake_[0], &wake_[1]})
        if (*fd >= 0)
            ::close(*fd), *fd = -1;
}

void LocalHttpServer::acceptLoop()
{
    while (running_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, 1000) <= 0)
            continue;
        if (fds[1].revents)
            break;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        serve(client);  // one client at a time is all the tests need
        ::close(client);
    }
}

void LocalHttpServer::serve(int client)
{
    std::string request;
    char buf[1024];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd fd{client, POLLIN, 0};
        if (::poll(&fd, 1, 200) <= 0)
            continue;
        ssize_t got = ::recv(client, buf, sizeof buf, 0);
        if (got <= 0)
            return;
        request.append(buf, std::size_t(got));
    }
    std::string line = request.substr(0, request.find("\r\n"));
    std::string path;
    if (auto sp = line.find(' '); sp != std::string::npos)
        path = line.substr(sp + 1, line.find(' ', sp + 1) - sp - 1);
    HttpPage page;
    bool found;
    {
        std::lock_guard lock(lock_);
        requestLines_.push_back(line);
        auto it = pages_.find(path);
        found = it != pages_.end();
        if (found)
            page = it->second;
    }
    if (!found)
        page = {404, "<html>not found</html>"};
    std::string body = page.repeatBodyBytes ? std::string(page.repeatBodyBytes, 'x') : page.body;
    std::string head = "HTTP/1.0 " + std::to_string(page.status) + " X\r\nContent-Type: text/html\r\n";
    if (!page.location.empty())
        head += "Location: " + page.location + "\r\n";
    if (!page.stall)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    auto sendAll = [&](const char* data, std::size_t n) {
        while (n > 0) {
            ssize_t sent = ::send(client, data, n, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            n -= std::size_t(sent);
        }
        return true;
    };
    if (!sendAll(head.data(), head.size()))
        return;
    if (page.stall) {
        // Hold the connection open until the server is stopped.
        while (running_) {
            pollfd fds[2] = {{wake_[0], POLLIN, 0}, {client, POLLIN, 0}};
            if (::poll(fds, 2, 100) > 0)
                break;
        }
        return;
    }
    std::size_t piece = page.pieceBytes ? page.pieceBytes : body.size();
    for (std::size_t at = 0; at < body.size() && running_; at += piece) {
        if (!sendAll(body.data() + at, std::min(piece, body.size() - at)))
            return;
        if (page.pauseMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(page.pauseMs));
    }
}

}  // namespace peers
