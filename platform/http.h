#pragma once
// HTTP client (libcurl). One GET at a time per call, with progress notifications, a
// body size cap and cancellation from another thread that ends the transfer at once.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// The libcurl file the client opens on its first request (and the run log names).
inline constexpr char kCurlLibraryName[] = "libcurl.so.4";

// Progress codes of the request (the numbers are those the browser shows texts for).
enum class HttpProgress : int {
    Resolving = 10,
    Connecting = 20,
    Sending = 30,
    Sent = 31,
    Receiving = 40,
    Received = 41,
    Complete = 100,
};

// Cancels a running request from any thread; a request started after cancel() ends at
// once too, until reset().
class HttpCancel {
public:
    void cancel();
    void reset();
    bool cancelled() const { return cancelled_.load(); }

private:
    friend class HttpRequestRun;
    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    void* multi_ = nullptr;  // the running transfer's multi handle, for the wake-up
};

struct HttpOptions {
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 60000;
    std::size_t maxBodyBytes = 8u << 20;
    // Redirects are followed at most maxRedirects times, and only to URLs of the schemes
    // in redirectSchemes (libcurl's list form: "http,https"); past either the request fails.
    bool followRedirects = false;
    long maxRedirects = 5;
    std::string redirectSchemes = "http,https";
    std::string userAgent;  // empty: none sent
    // Called with each piece of the body as it arrives; return false to end the read.
    std::function<bool(const char* data, std::size_t length)> onBody;
    // Progress as the request goes; Received and Complete come once the response
    // headers are in, before the body.
    std::function<void(HttpProgress)> onProgress;
    // Polled about every 50 ms (and between body pieces); true ends the transfer as
    // cancelled. For stop flags that cannot call HttpCancel themselves.
    std::function<bool()> stopRequested;
};

struct HttpResult {
    bool ok = false;         // transfer finished and the server answered below 400 (not 3xx when following)
    bool cancelled = false;  // ended by HttpCancel
    long status = 0;         // HTTP status code, 0 when none came
    std::string body;        // when onBody is not set
    std::string error;       // the client's own wording when not ok
};

// Splits "scheme://host[:port]/path"; false when the text is no such URL.
struct UrlParts {
    std::string scheme, host, object;
    int port = 0;
};
bool parseUrl(const std::string& url, UrlParts& parts);

HttpResult httpGet(const std::string& url, const HttpOptions& options = {}, HttpCancel* cancel = nullptr);

}  // namespace platform
