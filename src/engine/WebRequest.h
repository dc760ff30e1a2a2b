// HTTP requests for the game: a GET of an address, or a URL-encoded form POST with its
// fields in order. Requests run on libcurl's multi interface (a GET of a numeric http://
// address over a plain socket, curl unloaded), advanced once a frame from the World's
// step (no threads); a sequence waits with co_await WebRequest::Wait(req).
// A request leaves with the next frame's step, and every one has a time-out, so none
// waits forever.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Coroutine.h"

namespace engine {

class WebRequest {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    bool isDone() const { return mDone; }
    // Empty when the server took the request (a status below 400); else why not.
    const std::string& error() const { return mError; }
    long responseCode() const { return mCode; }
    const std::string& text() const { return mText; }
    const std::string& url() const { return mUrl; }
    const std::string& method() const { return mMethod; }
    const Fields& fields() const { return mFields; }

    static WaitUntil Wait(std::shared_ptr<WebRequest> request) {
        return WaitUntil{[request] { return request->isDone(); }};
    }

private:
    friend class WebClient;
    std::string mUrl, mMethod;
    Fields mFields;
    bool mDone = false;
    std::string mError;
    long mCode = 0;
    std::string mText;
};

// The World's requests in flight. Get and PostForm ask for a request; it leaves with the
// next Poll.
class WebClient {
public:
    WebClient();
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    std::shared_ptr<WebRequest> Get(const std::string& url);
    std::shared_ptr<WebRequest> PostForm(const std::string& url, const WebRequest::Fields& fields);
    // Advances every request; completed ones are marked done and reported.
    void Poll();
    std::size_t inFlight() const;

    int timeoutMs = 15000;
    // Told of each request as it starts and as it completes (the harness log).
    std::function<void(const WebRequest&)> onStart, onDone;

private:
    std::shared_ptr<WebRequest> Start(const char* method, const std::string& url, const WebRequest::Fields& fields);
    bool OpenCurl();
    void Send(const std::shared_ptr<WebRequest>& request);
    void SendWithCurl(const std::shared_ptr<WebRequest>& request);
    void PollPlain();
    void Fail(WebRequest& request, std::string why);
    // Ends a request with the server's status (0 for none) and why it failed, if it did.
    void Finish(WebRequest& request, long code, std::string error);
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace engine
