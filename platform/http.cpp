#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <mutex>
#include <type_traits>

namespace platform {

namespace {

// libcurl and its TLS stack are loaded on the first HTTP request, not at program start:
// pellix-cli's UDP queries then start as quickly as a C tool does.
struct CurlApi {
    bool loaded = false;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

CurlApi loadCurl()
{
    CurlApi a;
    void* lib = ::dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return a;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
        ok = ok && fn != nullptr;
    };
    get(a.global_init, "curl_global_init");
    get(a.easy_init, "curl_easy_init");
    get(a.easy_setopt, "curl_easy_setopt");
    get(a.easy_getinfo, "curl_easy_getinfo");
    get(a.easy_cleanup, "curl_easy_cleanup");
    get(a.easy_strerror, "curl_easy_strerror");
    get(a.multi_init, "curl_multi_init");
    get(a.multi_add_handle, "curl_multi_add_handle");
    get(a.multi_remove_handle, "curl_multi_remove_handle");
    get(a.multi_cleanup, "curl_multi_cleanup");
    get(a.multi_perform, "curl_multi_perform");
    get(a.multi_info_read, "curl_multi_info_read");
    get(a.multi_poll, "curl_multi_poll");
    get(a.multi_wakeup, "curl_multi_wakeup");
    get(a.url, "curl_url");
    get(a.url_set, "curl_url_set");
    get(a.url_get, "curl_url_get");
    get(a.url_cleanup, "curl_url_cleanup");
    get(a.free, "curl_free");
    a.loaded = ok;
    if (ok)
        a.global_init(CURL_GLOBAL_DEFAULT);
    return a;
}

// Loaded once (thread-safe); the library stays loaded for the life of the program.
const CurlApi& api()
{
    static const CurlApi instance = loadCurl();
    return instance;
}

}  // namespace

// State of one running transfer, shared with libcurl's callbacks.
class HttpRequestRun {
public:
    HttpRequestRun(const HttpOptions& o, HttpCancel* c) : options(o), cancel(c) {}

    void progress(HttpProgress p)
    {
        if (options.onProgress)
            options.onProgress(p);
    }
    bool cancelled()
    {
        if (!stopRequested && options.stopRequested && options.stopRequested())
            stopRequested = true;
        return stopRequested || (cancel && cancel->cancelled());
    }
    void attach(CURLM* multi)
    {
        if (!cancel)
            return;
        std::lock_guard lock(cancel->lock_);
        cancel->multi_ = multi;
    }
    void detach() { attach(nullptr); }

    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* run = static_cast<HttpRequestRun*>(self);
        size_t length = size * count;
        if (run->cancelled())
            return 0;
        run->received += length;
        if (run->received > run->options.maxBodyBytes) {
            run->tooLarge = true;
            return 0;
        }
        if (run->options.onBody) {
            if (!run->options.onBody(data, length)) {
                run->stoppedByReader = true;
                return 0;
            }
        } else {
            run->result.body.append(data, length);
        }
        return length;
    }
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* run = static_cast<HttpRequestRun*>(self);
        size_t length = size * count;
        if (run->cancelled())
            return 0;
        if (!run->headersSeen) {
            run->headersSeen = true;
            run->progress(HttpProgress::Sent);
            run->progress(HttpProgress::Receiving);
        }
        const auto startsWith = [&](std::string_view prefix) {
            if (length < prefix.size())
                return false;
            for (std::size_t i = 0; i < prefix.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(data[i])) != prefix[i])
                    return false;
            return true;
        };
        if (startsWith("http/"))  // the status line of each response, redirects' too
            run->locationSeen = false;
        else if (startsWith("location:"))
            run->locationSeen = true;
        // The blank line after the headers: the response is in and the request complete.
        bool blank = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
        if (blank && !run->complete) {
            long status = 0;
            api().easy_getinfo(run->easy, CURLINFO_RESPONSE_CODE, &status);
            // Not an interim 1xx response, nor a redirect that the next response replaces.
            const bool followed = run->options.followRedirects && status >= 300 && status < 400 && run->locationSeen;
            if (status >= 200 && !followed) {
                run->complete = true;
                run->progress(HttpProgress::Received);
                run->progress(HttpProgress::Complete);
            }
        }
        return length;
    }
    static curl_socket_t onOpenSocket(void* self, curlsocktype, curl_sockaddr* address)
    {
        auto* run = static_cast<HttpRequestRun*>(self);
        run->progress(HttpProgress::Connecting);
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }
    static int onPrereq(void* self, char*, char*, int, int)
    {
        static_cast<HttpRequestRun*>(self)->progress(HttpProgress::Sending);
        return CURL_PREREQFUNC_OK;
    }
    static int onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* run = static_cast<HttpRequestRun*>(self);
        return run->cancelled() ? 1 : 0;
    }

    const HttpOptions& options;
    HttpCancel* cancel;
    HttpResult result;
    CURL* easy = nullptr;
    size_t received = 0;
    bool headersSeen = false;
    bool locationSeen = false;  // in the headers of the response being read
    bool complete = false;
    bool stopRequested = false;
    bool tooLarge = false;
    bool stoppedByReader = false;
};

void HttpCancel::cancel()
{
    cancelled_ = true;
    std::lock_guard lock(lock_);
    if (multi_)
        api().multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpCancel::reset() { cancelled_ = false; }

bool parseUrl(const std::string& url, UrlParts& parts)
{
    if (!api().loaded)
        return false;
    CURLU* u = api().url();
    if (!u)
        return false;
    bool ok = api().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    auto get = [&](CURLUPart part, std::string& out, unsigned flags = 0) {
        char* text = nullptr;
        if (api().url_get(u, part, &text, flags) != CURLUE_OK)
            return false;
        out = text;
        api().free(text);
        return true;
    };
    std::string port;
    ok = ok && get(CURLUPART_SCHEME, parts.scheme) && get(CURLUPART_HOST, parts.host) &&
         get(CURLUPART_PATH, parts.object) && get(CURLUPART_PORT, port, CURLU_DEFAULT_PORT);
    if (ok) {
        std::string query;
        if (get(CURLUPART_QUERY, query))
            parts.object += "?" + query;
        parts.port = std::atoi(port.c_str());
    }
    api().url_cleanup(u);
    return ok;
}

HttpResult httpGet(const std::string& url, const HttpOptions& options, HttpCancel* cancel)
{
    HttpRequestRun run(options, cancel);
    if (!api().loaded) {
        run.result.error = "The HTTP client library (libcurl) could not be loaded.";
        return run.result;
    }
    CURL* easy = api().easy_init();
    run.easy = easy;
    CURLM* multi = api().multi_init();
    if (!easy || !multi) {
        if (easy)
            api().easy_cleanup(easy);
        if (multi)
            api().multi_cleanup(multi);
        run.result.error = "The HTTP client could not be started.";
        return run.result;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    api().easy_setopt(easy, CURLOPT_URL, url.c_str());
    api().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    api().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    api().easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    api().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, options.redirectSchemes.c_str());
    api().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    api().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    api().easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    api().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!options.userAgent.empty())
        api().easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
    api().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequestRun::onWrite);
    api().easy_setopt(easy, CURLOPT_WRITEDATA, &run);
    api().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequestRun::onHeader);
    api().easy_setopt(easy, CURLOPT_HEADERDATA, &run);
    api().easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &HttpRequestRun::onOpenSocket);
    api().easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &run);
    api().easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpRequestRun::onPrereq);
    api().easy_setopt(easy, CURLOPT_PREREQDATA, &run);
    api().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpRequestRun::onTransferInfo);
    api().easy_setopt(easy, CURLOPT_XFERINFODATA, &run);
    api().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    api().multi_add_handle(multi, easy);
    run.attach(multi);

    run.progress(HttpProgress::Resolving);
    CURLcode code = CURLE_OK;
    int running = 1;
    const int pollMs = options.stopRequested ? 50 : 1000;
    while (running && !run.cancelled()) {
        if (api().multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queuedMessages = 0;
        while (CURLMsg* msg = api().multi_info_read(multi, &queuedMessages))
            if (msg->msg == CURLMSG_DONE)
                code = msg->data.result;
        if (!running || run.cancelled())
            break;
        api().multi_poll(multi, nullptr, 0, pollMs, nullptr);
    }
    run.detach();

    api().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &run.result.status);
    if (run.cancelled()) {
        run.result.cancelled = true;
        run.result.error = "The request was cancelled.";
    } else if (run.tooLarge) {
        run.result.error = "The page is larger than " + std::to_string(options.maxBodyBytes) + " bytes.";
    } else if (code != CURLE_OK && !run.stoppedByReader) {
        run.result.error = errorBuffer[0] ? errorBuffer : api().easy_strerror(code);
    } else if (run.result.status >= 400 || (options.followRedirects && run.result.status >= 300)) {
        run.result.error = "The server answered with HTTP status " + std::to_string(run.result.status) + ".";
    } else {
        run.result.ok = true;
    }
    api().multi_remove_handle(multi, easy);
    api().easy_cleanup(easy);
    api().multi_cleanup(multi);
    if (!run.result.ok)
        run.result.body.clear();
    return run.result;
}

}  // namespace platform
