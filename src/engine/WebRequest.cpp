#include "engine/WebRequest.h"

#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {

namespace {

// curl wants one global set-up per process before any handle exists.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
};

WebClient::WebClient() : mImpl(std::make_unique<Impl>()) {
    GlobalInit();
    mImpl->multi = curl_multi_init();
}

WebClient::~WebClient() {
    for (auto& [easy, t] : mImpl->transfers) {
        curl_multi_remove_handle(mImpl->multi, easy);
        curl_easy_cleanup(easy);
    }
    mImpl->transfers.clear();
    if (mImpl->multi) curl_multi_cleanup(mImpl->multi);
}

std::size_t WebClient::inFlight() const { return mImpl->transfers.size(); }

namespace {

std::string EncodeForm(CURL* easy, const WebRequest::Fields& fields) {
    std::string body;
    for (const auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        char* ek = curl_easy_escape(easy, k.data(), static_cast<int>(k.size()));
        char* ev = curl_easy_escape(easy, v.data(), static_cast<int>(v.size()));
        if (ek) body += ek;
        body += '=';
        if (ev) body += ev;
        curl_free(ek);
        curl_free(ev);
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
    auto t = std::make_unique<Impl::Transfer>();
    t->request = request;
    CURL* easy = curl_easy_init();
    if (!easy || !mImpl->multi) {
        if (easy) curl_easy_cleanup(easy);
        request->mDone = true;
        request->mError = "cannot start a web request";
        if (onDone) onDone(*request);
        return request;
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Our endpoints are web addresses; never let a setting reach a file or another protocol.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->request->mText);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quenlit");
    if (std::string(method) == "POST") {
        t->body = EncodeForm(easy, fields);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(t->body.size()));
    }
    curl_multi_add_handle(mImpl->multi, easy);
    mImpl->transfers.emplace(easy, std::move(t));
    return request;
}

void WebClient::Poll() {
    if (mImpl->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(mImpl->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(mImpl->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        auto it = mImpl->transfers.find(easy);
        if (it == mImpl->transfers.end()) continue;
        std::unique_ptr<Impl::Transfer> t = std::move(it->second);
        mImpl->transfers.erase(it);
        WebRequest& r = *t->request;
        if (msg->data.result == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.mCode);
            // The server answered, but an error status is still a failure to deliver.
            if (r.mCode >= 400) r.mError = "HTTP " + std::to_string(r.mCode);
        } else {
            r.mError = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(msg->data.result);
        }
        r.mDone = true;
        curl_multi_remove_handle(mImpl->multi, easy);
        curl_easy_cleanup(easy);
        if (onDone) onDone(r);
    }
}

}  // namespace engine
