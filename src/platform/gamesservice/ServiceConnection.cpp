/*
 * Keeps a WebSocket on an I/O thread of its own while the calling thread only posts work and
 * collects results. Each Open makes a Session, which resolves, connects and shakes hands, then
 * reads in a loop and writes queued texts one at a time. The Session calls back into Push, which
 * stores reports under the mutex until Take empties the queue. Session state needs no lock because
 * it is touched on the I/O thread alone; the mutex covers mReports and mClosed.
 */
#include "platform/gamesservice/ServiceConnection.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <functional>

namespace quenlit::platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::seconds(5);

// One attempt's socket. Lives on the I/O thread; handlers hold it alive.
class Session : public std::enable_shared_from_this<Session> {
public:
    using ReportFn = std::function<void(ServiceConnection::Report)>;

    Session(asio::io_context& io, std::uint64_t attempt, ServiceUrl url, ReportFn report)
        : mResolver(io), mWs(io), mAttempt(attempt), mUrl(std::move(url)), mReport(std::move(report)) {}

    void Start() {
        mResolver.async_resolve(mUrl.host, mUrl.port, [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type r) {
            if (ec) return self->Fail("cannot resolve " + self->mUrl.host + ": " + ec.message());
            // The five seconds start here, after name resolution, and cover the TCP connect.
            beast::get_lowest_layer(self->mWs).expires_after(kConnectTimeout);
            beast::get_lowest_layer(self->mWs).async_connect(r, [self](beast::error_code ec2, const tcp::endpoint&) {
                if (ec2) return self->Fail("cannot connect to " + self->mUrl.host + ":" + self->mUrl.port + ": " + ec2.message());
                // Small messages wanted at once: no waiting for the previous one's acknowledgement.
                beast::error_code ignored;
                // A failure to set this costs only latency, so the attempt goes on.
                beast::get_lowest_layer(self->mWs).socket().set_option(tcp::no_delay(true), ignored);
                self->Handshake();
            });
        });
    }

    // Texts sent before the handshake wait in mOut. Once open, a size of 1 means nothing was being
    // written, so the chain is started here; at 2 or more, the handler of the write in progress
    // picks the text up. WebSocket streams allow one pending async_write at a time.
    void Send(std::string text) {
        if (mDone) return;
        mOut.push_back(std::move(text));
        if (mOpen && mOut.size() == 1) WriteNext();
    }

    // Ends the attempt without a report.
    void Drop() {
        if (mDone) return;
        mDone = true;
        mOut.clear();
        mResolver.cancel();
        // Without a finished handshake there is no WebSocket to say goodbye on. Closing the socket
        // makes pending steps fail, and Fail stays silent because mDone is set.
        if (!mOpen) {
            beast::get_lowest_layer(mWs).close();
            return;
        }
        // Close joins the I/O thread, which ends only when no handler is pending, so the goodbye
        // gets a time limit.
        beast::get_lowest_layer(mWs).expires_after(std::chrono::seconds(1));
        mWs.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { beast::get_lowest_layer(self->mWs).close(); });
    }

private:
    void Handshake() {
        // The WebSocket layer has its own timeouts, set below; the connect deadline left running
        // would cut into them.
        beast::get_lowest_layer(mWs).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = kConnectTimeout;
        // Pings on a quiet socket notice a service that went away without a word.
        t.idle_timeout = std::chrono::seconds(20);
        // A quiet but living service answers the ping and stays connected; without pings, twenty
        // idle seconds would end the connection.
        t.keep_alive_pings = true;
        mWs.set_option(t);
        // The limit of 1,048,576 bytes applies to a whole message, fragments added up. A larger
        // one fails the read and is reported as Lost.
        mWs.read_message_max(ServiceConnection::MAX_FRAME_BYTES);
        mWs.text(true);
        mWs.async_handshake(mUrl.host + ":" + mUrl.port, mUrl.path, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Fail("the service refused the connection: " + ec.message());
            self->mOpen = true;
            // Reported before the first read starts, so Opened comes ahead of this attempt's
            // texts.
            self->mReport({ServiceConnection::Report::Kind::Opened, self->mAttempt, {}});
            self->Read();
            if (!self->mOut.empty()) self->WriteNext();
        });
    }

    void Read() {
        mWs.async_read(mIn, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Fail(ec == websocket::error::closed ? "the service closed the connection" : "connection lost: " + ec.message());
            std::string text = beast::buffers_to_string(self->mIn.data());
            self->mIn.consume(self->mIn.size());
            // After Drop the loop reads on until the socket closes, but what arrives is discarded.
            if (!self->mDone) self->mReport({ServiceConnection::Report::Kind::Text, self->mAttempt, std::move(text)});
            self->Read();
        });
    }

    // asio::buffer does not copy, and push_back on a deque leaves existing elements in place, so
    // Send can queue more behind the text being written.
    void WriteNext() {
        mWs.async_write(asio::buffer(mOut.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Fail("cannot send: " + ec.message());
            if (!self->mOut.empty()) self->mOut.pop_front();
            if (!self->mOut.empty()) self->WriteNext();
        });
    }

    // A broken socket can fail a read and a write together. The first one here sets mDone and the
    // other returns, so an attempt yields at most one Lost, and none after Drop.
    void Fail(std::string why) {
        if (mDone) return;
        mDone = true;
        mOut.clear();
        beast::error_code ignored;
        beast::get_lowest_layer(mWs).socket().close(ignored);
        mReport({ServiceConnection::Report::Kind::Lost, mAttempt, std::move(why)});
    }

    tcp::resolver mResolver;
    websocket::stream<beast::tcp_stream> mWs;
    beast::flat_buffer mIn;
    std::deque<std::string> mOut;
    const std::uint64_t mAttempt;
    const ServiceUrl mUrl;
    ReportFn mReport;
    bool mOpen = false;
    bool mDone = false;
};

}  // namespace

struct ServiceConnection::Io {
    asio::io_context io;
    // Keeps run() from returning while no session has work pending; Close releases it.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::shared_ptr<Session> session;  // I/O thread only
};

ServiceConnection::ServiceConnection() : mIo(std::make_unique<Io>()) {
    mThread = std::thread([io = mIo.get()] { io->io.run(); });
}

ServiceConnection::~ServiceConnection() { Close(); }

// The number is returned before anything is tried, and failures follow as a Lost report carrying
// it. Reports of earlier attempts may still be queued, so compare the number.
std::uint64_t ServiceConnection::Open(const ServiceUrl& url) {
    std::uint64_t attempt = ++mAttempt;
    asio::post(mIo->io, [this, attempt, url] {
        if (mIo->session) mIo->session->Drop();
        mIo->session = std::make_shared<Session>(mIo->io, attempt, url, [this](Report r) { Push(std::move(r)); });
        mIo->session->Start();
    });
    return attempt;
}

void ServiceConnection::Send(std::string text) {
    asio::post(mIo->io, [this, text = std::move(text)]() mutable {
        // With no session the text is silently discarded.
        if (mIo->session) mIo->session->Send(std::move(text));
    });
}

void ServiceConnection::Drop() {
    asio::post(mIo->io, [this] {
        if (mIo->session) mIo->session->Drop();
        mIo->session.reset();
    });
}

void ServiceConnection::Close() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed) return;
        // Set before the session is dropped, so that Push refuses whatever the I/O thread still
        // reports.
        mClosed = true;
        mReports.clear();
    }
    // A goodbye frame when the socket is open, then the thread runs out of work.
    asio::post(mIo->io, [this] {
        if (mIo->session) mIo->session->Drop();
        mIo->session.reset();
        mIo->work.reset();
    });
    // Joined without holding the mutex: Push takes it on the I/O thread, and waiting here with it
    // locked would deadlock.
    if (mThread.joinable()) mThread.join();
}

void ServiceConnection::Push(Report r) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mClosed) return;
    mReports.push_back(std::move(r));
}

std::vector<ServiceConnection::Report> ServiceConnection::Take() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Report> out;
    out.swap(mReports);
    return out;
}

}  // namespace quenlit::platform
