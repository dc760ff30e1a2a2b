#include "engine/WebRequest.h"

#include "engine/PlainHttpGet.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <vector>

namespace engine {

namespace {

// libcurl is opened with the first request instead of linked: it and the TLS, LDAP and
// Kerberos libraries it needs (some twenty-five) would otherwise load, relocate and
// initialise before the game's first frame, which sends nothing.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_escape) easy_escape = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_free) free = nullptr;
    std::string error;  // why it could not be opened; empty once it is

    // The library, opened and set up once per process (curl wants one global set-up
    // before any handle exists); never closed, as curl's own clean-up is not safe to
    // run while other libraries may still use OpenSSL.
    static const Curl& Get() {
        static const Curl curl = Open();
        return curl;
    }

private:
    static Curl Open() {
        Curl c;
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            c.error = why ? why : "libcurl.so.4 cannot be opened";
            return c;
        }
        bool all = true;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            all = all && fn;
        };
        find(c.global_init, "curl_global_init");
        find(c.multi_init, "curl_multi_init");
        find(c.multi_cleanup, "curl_multi_cleanup");
        find(c.multi_add_handle, "curl_multi_add_handle");
        find(c.multi_remove_handle, "curl_multi_remove_handle");
        find(c.multi_perform, "curl_multi_perform");
        find(c.multi_info_read, "curl_multi_info_read");
        find(c.easy_init, "curl_easy_init");
        find(c.easy_cleanup, "curl_easy_cleanup");
        find(c.easy_setopt, "curl_easy_setopt");
        find(c.easy_getinfo, "curl_easy_getinfo");
        find(c.easy_escape, "curl_easy_escape");
        find(c.easy_strerror, "curl_easy_strerror");
        find(c.free, "curl_free");
        if (!all || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "libcurl.so.4 lacks a function or cannot be set up";
        return c;
    }
};

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user) {
    auto* out = static_cast<std::string*>(user);
    // A report endpoint answers briefly; never keep more than a megabyte of an answer.
    std::size_t bytes = size * n;
    if (out->size() + bytes > (1u << 20)) return 0;
    out->append(data, bytes);
    return bytes;
}

}  // namespace

struct WebClient::Impl {
    struct Transfer {
        std::shared_ptr<WebRequest> request;
        CURL* easy = nullptr;
        std::string body;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };
    const Curl* curl = nullptr;  // once the first request has opened it
    CURLM* multi = nullptr;
    // Asked for, to leave with the next Poll: the library opens there, after the frame
    // that asked has been shown.
    std::vector<std::shared_ptr<WebRequest>> waiting;
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
    // Plain GETs of numeric addresses (the connectivity test's kind) need no curl at all:
    // its libraries cost more memory than the rest of a request's path.
    std::vector<std::pair<std::shared_ptr<WebRequest>, std::unique_ptr<PlainHttpGet>>> plain;
};

WebClient::WebClient() : mImpl(std::make_unique<Impl>()) {}

WebClient::~WebClient() {
    if (!mImpl->curl) return;
    const Curl& curl = *mImpl->curl;
    for (auto& [easy, t] : mImpl->transfers) {
        curl.multi_remove_handle(mImpl->multi, easy);
        curl.easy_cleanup(easy);
    }
    mImpl->transfers.clear();
    if (mImpl->multi) curl.multi_cleanup(mImpl->multi);
}

std::size_t WebClient::inFlight() const { return mImpl->waiting.size() + mImpl->transfers.size() + mImpl->plain.size(); }

namespace {

std::string EncodeForm(const Curl& curl, CURL* easy, const WebRequest::Fields& fields) {
    std::string body;
    for (const auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        char* ek = curl.easy_escape(easy, k.data(), static_cast<int>(k.size()));
        char* ev = curl.easy_escape(easy, v.data(), static_cast<int>(v.size()));
        if (ek) body += ek;
        body += '=';
        if (ev) body += ev;
        curl.free(ek);
        curl.free(ev);
    }
    return body;
}

}  // namespace

std::shared_ptr<WebRequest> WebClient::Get(const std::string& url) { return Start("GET", url, {}); }

std::shared_ptr<WebRequest> WebClient::PostForm(const std::string& url, const WebRequest::Fields& fields) { return Start("POST", url, fields); }

std::shared_ptr<WebRequest> WebClient::Start(const char* method, const std::string& url, const WebRequest::Fields& fields) {
    auto request = std::make_shared<WebRequest>();
    request->mUrl = url;
    request->mMethod = method;
    request->mFields = fields;
    if (onStart) onStart(*request);
    mImpl->waiting.push_back(request);
    return request;
}

void WebClient::Fail(WebRequest& request, std::string why) { Finish(request, request.mCode, std::move(why)); }

void WebClient::Finish(WebRequest& request, long code, std::string error) {
    request.mCode = code;
    // The server answered, but an error status is still a failure to deliver.
    if (error.empty() && code >= 400) error = "HTTP " + std::to_string(code);
    request.mError = std::move(error);
    request.mDone = true;
    if (onDone) onDone(request);
}

void WebClient::Send(const std::shared_ptr<WebRequest>& request) {
    const Curl& curl = *mImpl->curl;
    CURL* easy = curl.easy_init();
    if (!easy) return Fail(*request, "cannot start a web request");
    auto t = std::make_unique<Impl::Transfer>();
    t->request = request;
    t->easy = easy;
    curl.easy_setopt(easy, CURLOPT_URL, request->mUrl.c_str());
    // Our endpoints are web addresses; never let a setting reach a file or another protocol.
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t->request->mText);
    curl.easy_setopt(easy, CURLOPT_USERAGENT, "Quenlit");
    if (request->mMethod == "POST") {
        t->body = EncodeForm(curl, easy, request->mFields);
        curl.easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.c_str());
        curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t->body.size()));
    }
    curl.multi_add_handle(mImpl->multi, easy);
    mImpl->transfers.emplace(easy, std::move(t));
}

bool WebClient::OpenCurl() {
    if (!mImpl->curl) {
        const Curl& curl = Curl::Get();
        if (curl.error.empty() && (mImpl->multi = curl.multi_init())) mImpl->curl = &curl;
    }
    return mImpl->curl != nullptr;
}

void WebClient::SendWithCurl(const std::shared_ptr<WebRequest>& request) {
    if (OpenCurl())
        Send(request);
    else
        Fail(*request, "cannot start a web request: " + (Curl::Get().error.empty() ? std::string("no transfer set") : Curl::Get().error));
}

void WebClient::PollPlain() {
    // Taken out first: a completion callback may ask for more.
    auto running = std::move(mImpl->plain);
    mImpl->plain.clear();
    for (auto& [request, get] : running) {
        const PlainHttpGet::Step step = get->Advance();
        if (step == PlainHttpGet::Step::Running) {
            mImpl->plain.emplace_back(std::move(request), std::move(get));
        } else if (step == PlainHttpGet::Step::Redirect) {
            // Redirects are followed the way every other request's are.
            SendWithCurl(request);
        } else {
            request->mText = get->body();
            Finish(*request, get->code(), get->error());
        }
    }
}

void WebClient::Poll() {
    if (!mImpl->waiting.empty()) {
        // Taken out first: a completion callback may ask for more.
        std::vector<std::shared_ptr<WebRequest>> leaving;
        leaving.swap(mImpl->waiting);
        for (const auto& request : leaving) {
            std::unique_ptr<PlainHttpGet> get = request->mMethod == "GET" ? PlainHttpGet::For(request->mUrl, timeoutMs) : nullptr;
            if (get)
                mImpl->plain.emplace_back(request, std::move(get));
            else
                SendWithCurl(request);
        }
    }
    if (!mImpl->plain.empty()) PollPlain();
    if (mImpl->transfers.empty()) return;
    const Curl& curl = *mImpl->curl;
    int running = 0;
    curl.multi_perform(mImpl->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(mImpl->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        auto it = mImpl->transfers.find(easy);
        if (it == mImpl->transfers.end()) continue;
        std::unique_ptr<Impl::Transfer> t = std::move(it->second);
        mImpl->transfers.erase(it);
        WebRequest& r = *t->request;
        long code = r.mCode;
        std::string error;
        if (msg->data.result == CURLE_OK)
            curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        else
            error = t->errorBuffer[0] ? t->errorBuffer : curl.easy_strerror(msg->data.result);
        curl.multi_remove_handle(mImpl->multi, easy);
        curl.easy_cleanup(easy);
        Finish(r, code, std::move(error));
    }
}

}  // namespace engine
