// Test support: an in-process quenlit-server on a free 127.0.0.1 port with its own temporary
// data folder, a small synchronous WebSocket client that keeps notifications aside while it
// waits for a reply, and a plain HTTP request. Every wait is bounded.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "Server.h"

namespace quenlit::server::test {

using nlohmann::json;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        mPath = std::filesystem::temp_directory_path() / ("quenlit-server-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(mPath);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    std::string path() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
};

inline Settings TestSettings(const std::string& data) {
    Settings s;
    EXPECT_EQ(s.LoadFile(QUENLIT_SERVER_CONFIG), "");
    s.listen = "127.0.0.1:0";
    s.data = data;
    s.threads = 2;
    s.pwhash = "min";
    s.log = "off";
    return s;
}

class Client {
public:
    explicit Client(unsigned short port) : mWs(mIoc) {
        namespace asio = boost::asio;
        asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
        boost::beast::get_lowest_layer(mWs).connect(ep);
        mWs.handshake("127.0.0.1", "/service");
        ReadMore();
        std::optional<json> welcome = NextFrame();
        if (!welcome || welcome->value("note", "") != "welcome") ADD_FAILURE() << "no welcome";
    }

    // Sends a raw text frame (reading goes on meanwhile).
    void Raw(const std::string& text) {
        if (mDead) return;
        bool done = false;
        mWs.text(true);
        mWs.async_write(boost::asio::buffer(text), [&](boost::beast::error_code ec, std::size_t) {
            if (ec) mDead = true;
            done = true;
        });
        while (!done) mIoc.run_one();
    }

    // Writes only the head of a masked text frame announcing `length` bytes, straight to the
    // socket: the server must refuse it from the head alone, and since the body never follows,
    // its close frame cannot be lost to a reset caused by our own unread data.
    void RawFrameHead(std::uint64_t length) {
        if (mDead) return;
        std::string head = {'\x81', '\xFF'};  // final text frame; masked, 64-bit length
        for (int shift = 56; shift >= 0; shift -= 8) head += static_cast<char>((length >> shift) & 0xFF);
        head += std::string(4, '\0');           // the mask key
        boost::beast::error_code ec;
        boost::asio::write(boost::beast::get_lowest_layer(mWs).socket(), boost::asio::buffer(head), ec);
        if (ec) mDead = true;
    }

    std::uint64_t Send(const std::string& op, json fields = json::object()) {
        fields["id"] = ++mNextId;
        fields["op"] = op;
        Raw(fields.dump());
        return mNextId;
    }

    // The reply to a request; frames met on the way are kept for later.
    json Call(const std::string& op, json fields = json::object()) { return ReplyTo(Send(op, std::move(fields))); }

    json ReplyTo(std::uint64_t id) {
        return Take([id](const json& f) { return f.contains("re") && f["re"] == id; }, std::chrono::seconds(5));
    }

    // The next reply with any id (for raw frames).
    json AnyReply() {
        return Take([](const json& f) { return f.contains("re"); }, std::chrono::seconds(5));
    }

    // The first kept or arriving notification of that name.
    json Note(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return Take([&](const json& f) { return f.value("note", "") == name; }, timeout);
    }

    // True when no notification of that name arrives within the time.
    bool NoNote(const std::string& name, std::chrono::milliseconds within = std::chrono::milliseconds(200)) {
        return Note(name, within).contains("error");
    }

    json SignUp(const std::string& name, const std::string& password = "secret-pw") {
        return Call("account.create", {{"name", name}, {"password", password}});
    }

    // The next frame not yet taken, in arrival order.
    std::optional<json> NextFrame(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        json f = Take([](const json&) { return true; }, timeout);
        if (f.contains("error") && f["error"] == "timeout" && !f.contains("re")) return std::nullopt;
        return f;
    }

    void Drop() {
        boost::beast::error_code ec;
        boost::beast::get_lowest_layer(mWs).socket().close(ec);
        mDead = true;
    }
    bool dead() {
        Pump(std::chrono::steady_clock::now());
        return mDead;
    }
    int closeReason() const { return static_cast<int>(mCloseReason); }

private:
    // One read is always outstanding; frames pile up in arrival order.
    void ReadMore() {
        mWs.async_read(mBuffer, [this](boost::beast::error_code ec, std::size_t) {
            if (ec) {
                mDead = true;
                mCloseReason = mWs.reason().code;
                return;
            }
            std::string text = boost::beast::buffers_to_string(mBuffer.data());
            mBuffer.consume(mBuffer.size());
            mKept.push_back(json::parse(text, nullptr, false));
            ReadMore();
        });
    }

    void Pump(std::chrono::steady_clock::time_point until) {
        mIoc.restart();
        mIoc.poll();
        while (!mDead && std::chrono::steady_clock::now() < until && mIoc.run_one_until(until) > 0 && mKept.empty()) {
        }
    }

    template <class Match>
    json Take(Match match, std::chrono::milliseconds timeout) {
        auto until = std::chrono::steady_clock::now() + timeout;
        for (std::size_t seen = 0;;) {
            for (; seen < mKept.size(); ++seen)
                if (match(mKept[seen])) {
                    json f = mKept[seen];
                    mKept.erase(mKept.begin() + static_cast<std::ptrdiff_t>(seen));
                    return f;
                }
            if (mDead || std::chrono::steady_clock::now() >= until) return json{{"error", "timeout"}};
            std::size_t before = mKept.size();
            mIoc.restart();
            while (mKept.size() == before && !mDead && mIoc.run_one_until(until) > 0) {
            }
            if (mKept.size() == before && !mDead && std::chrono::steady_clock::now() >= until) return json{{"error", "timeout"}};
        }
    }

    boost::asio::io_context mIoc;
    boost::beast::websocket::stream<boost::beast::tcp_stream> mWs;
    boost::beast::flat_buffer mBuffer;
    std::deque<json> mKept;
    std::uint64_t mNextId = 0;
    bool mDead = false;
    std::uint16_t mCloseReason = 0;
};

struct HttpAnswer {
    int status = 0;
    std::string body;
};

inline HttpAnswer Http(unsigned short port, const std::string& method, const std::string& target, const std::string& body = "") {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    asio::io_context ioc;
    boost::beast::tcp_stream stream(ioc);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1");
    if (!body.empty() || method == "POST") {
        req.set(http::field::content_type, "application/x-www-form-urlencoded");
        req.body() = body;
        req.prepare_payload();
    }
    http::write(stream, req);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    boost::beast::error_code ec;
    http::read(stream, buffer, res, ec);
    if (ec) return {};
    return {static_cast<int>(res.result_int()), res.body()};
}

// A server that tests can stop and start again on the same data folder.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { StartServer(); }
    void TearDown() override { mServer.reset(); }

    void StartServer() {
        mServer = std::make_unique<Server>(Configure(TestSettings(mData.path())));
        ASSERT_EQ(mServer->Start(), "");
    }
    void RestartServer() {
        mServer.reset();
        StartServer();
    }
    // Tests that need other limits override this.
    virtual Settings Configure(Settings s) { return s; }

    std::unique_ptr<Client> Connect() { return std::make_unique<Client>(mServer->port()); }
    unsigned short port() const { return mServer->port(); }

    TempDir mData;
    std::unique_ptr<Server> mServer;
};

}  // namespace quenlit::server::test
