/*
 * Brings the server up, turns accepted sockets into HTTP connections and takes it all down again.
 * Each io_context is run by one thread, and Next() spreads sockets and rooms over them in turn. A
 * connection reads one request at a time, hands it to the web endpoint and reads again once the
 * reply is written, until an upgrade on /service moves its socket into a Session. Start() builds
 * things in order of need and starts the threads last; Stop() ends the work first, then frees the
 * contexts before the objects their handlers refer to.
 */
#include "Server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>

#include "Crypto.h"
#include "Log.h"
#include "Service.h"
#include "Session.h"
#include "Bus.h"
#include "OpenStore.h"
#include "WebEndpoint.h"

namespace quenlit::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace detail {

// One plain HTTP connection (keep-alive); hands itself to a Session when it asks for the
// games service's WebSocket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    // mExecutor is declared before mStream, so it is read while the socket is still whole. It also
    // outlasts the stream being moved into a Session.
    HttpConnection(tcp::socket socket, Service& service, WebEndpoint& web)
        : mExecutor(socket.get_executor()), mStream(std::move(socket)), mService(service), mWeb(web) {
        beast::error_code ec;
        auto ep = mStream.socket().remote_endpoint(ec);
        mPeer = ec ? "?" : ep.address().to_string() + ":" + std::to_string(ep.port());
    }

    void Read() {
        const Settings& s = mService.settings();
        // A Beast parser serves one message, so each request gets a new one; mBuffer stays, as it
        // may hold the start of the next request.
        mParser.emplace();
        // Room for the form limit itself, so an oversized form is told apart from a broken one.
        mParser->body_limit(static_cast<std::uint64_t>(s.formBytes) * 2);
        mParser->header_limit(16 * 1024);
        // These 30 seconds also cover the idle wait for the next keep-alive request; when they run
        // out the read fails and OnRead shuts the connection.
        mStream.expires_after(std::chrono::seconds(30));
        http::async_read(mStream, mBuffer, *mParser, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    // At shutdown: drop a keep-alive connection that sits waiting.
    void Close() {
        // Posted, so that mUpgraded and the socket are touched only on the connection's own
        // thread. After an upgrade the socket belongs to the Session, which Stop() closes
        // separately.
        asio::post(mExecutor, [self = shared_from_this()] {
            if (self->mUpgraded) return;
            beast::error_code ignored;
            self->mStream.socket().close(ignored);
        });
    }

private:
    void OnRead(beast::error_code ec) {
        // With formBytes at 1000, a body of 1500 still reaches the web endpoint, while one of 2001
        // ends here. The rest of it stays unread, so the connection cannot be kept.
        if (ec == http::error::body_limit) return Write(WebReply{400, "text/plain; charset=utf-8", "form too large\n"}, false);
        if (ec) return Shut();
        http::request<http::string_body>& req = mParser->get();
        if (beast::websocket::is_upgrade(req)) {
            if (req.target() != "/service") return Write(WebReply{404, "text/plain; charset=utf-8", "not found\n"}, false);
            mUpgraded = true;
            auto session = std::make_shared<Session>(mService, std::move(mStream), mPeer);
            // The Session gets the parsed request because its bytes have already left the socket.
            // No new read starts here, so this object goes once nothing holds it.
            session->Start(mParser->release());
            return;
        }
        bool keep = req.keep_alive();
        // Target and body are passed out of mParser, which stays untouched until the reply is
        // written, since only Write starts the next Read.
        mWeb.Handle(std::string(req.method_string()), req.target(), req.body(), [self = shared_from_this(), keep](WebReply reply) {
            // Replies from the store's thread come back to this connection's thread.
            asio::post(self->mStream.get_executor(), [self, keep, reply = std::move(reply)]() mutable { self->Write(std::move(reply), keep); });
        });
    }

    void Write(WebReply reply, bool keep) {
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status), 11);
        res->set(http::field::server, "quenlit-server");
        if (reply.status != 204) res->set(http::field::content_type, reply.contentType);
        res->body() = std::move(reply.body);
        res->keep_alive(keep);
        // Works out Content-Length from the body, so it has to follow the line that sets the body.
        res->prepare_payload();
        // async_write keeps only a reference to the message; the captured `res` keeps it alive
        // until the write ends.
        http::async_write(mStream, *res, [self = shared_from_this(), res, keep](beast::error_code ec, std::size_t) {
            if (ec || !keep) return self->Shut();
            self->Read();
        });
    }

    void Shut() {
        beast::error_code ignored;
        // Closes the sending side only, so the peer gets all that was written and then the end;
        // the socket itself closes with the object.
        mStream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    asio::any_io_executor mExecutor;
    beast::tcp_stream mStream;
    bool mUpgraded = false;
    Service& mService;
    WebEndpoint& mWeb;
    std::string mPeer;
    beast::flat_buffer mBuffer;
    std::optional<http::request_parser<http::string_body>> mParser;
};

}  // namespace detail

using detail::HttpConnection;

Server::Server(Settings settings) : mSettings(std::move(settings)) {}

Server::~Server() { Stop(); }

// With three contexts this gives 0, 1, 2, 0 and so on. The counter is atomic because rooms are
// made from several threads; mContexts must not be empty.
asio::io_context& Server::Next() { return *mContexts[mNext++ % mContexts.size()]; }

std::string Server::Start() {
    if (!Crypto::Init()) return "libsodium failed to start";
    Log::Enable(mSettings.log == "on");
    if (mSettings.data.empty()) mSettings.data = Settings::DefaultDataDir();
    // hardware_concurrency() may return 0 when it cannot tell, hence the minimum of one.
    std::size_t threads = mSettings.threads > 0 ? static_cast<std::size_t>(mSettings.threads)
                                                : std::max(1u, std::thread::hardware_concurrency());
    std::string host = mSettings.listen;
    std::string portText = "8080";
    // The last colon splits off the port: "[::1]:9000" gives "[::1]" and "9000", and the brackets
    // go below. With no colon the port stays 8080.
    if (std::size_t colon = host.rfind(':'); colon != std::string::npos) {
        portText = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    beast::error_code ec;
    asio::ip::address address = asio::ip::make_address(host, ec);
    if (ec) return "listen: " + host + " is not an IP address";
    unsigned long portNumber = 0;
    try {
        portNumber = std::stoul(portText);
    } catch (...) {
        return "listen: " + portText + " is not a port";
    }
    // Checked before the cast to unsigned short further down, where 65536 would turn into 0, which
    // means any free port.
    if (portNumber > 65535) return "listen: " + portText + " is not a port";

    std::string storeError;
    mStore = OpenStore(mSettings, storeError);
    if (!mStore) return storeError;
    for (std::size_t i = 0; i < threads; ++i) {
        mContexts.push_back(std::make_unique<asio::io_context>(1));
        // Without a guard, run() would return as soon as its context had nothing to do. Stop()
        // lets the guards go.
        mGuards.push_back(asio::make_work_guard(*mContexts.back()));
    }
    std::string busError;
    mBus = OpenBus(mSettings, busError);
    // Success is judged by the error text, not the pointer: no bus and no error means a node on
    // its own.
    if (!busError.empty()) return busError;
    mService = std::make_unique<Service>(
        mSettings, *mStore, [this]() -> asio::any_io_executor { return Next().get_executor(); }, mBus.get());
    if (mBus) mBus->Start(*mService);
    mWeb = std::make_unique<WebEndpoint>(*mService);

    mAcceptor.emplace(*mContexts[0]);
    tcp::endpoint endpoint(address, static_cast<unsigned short>(portNumber));
    mAcceptor->open(endpoint.protocol(), ec);
    // Has to be set before bind to have an effect; each step runs only if the one before it
    // worked, so `ec` keeps the first failure.
    if (!ec) mAcceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) mAcceptor->bind(endpoint, ec);
    if (!ec) mAcceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        mAcceptor.reset();
        return "cannot listen on " + mSettings.listen + ": " + ec.message();
    }
    // Read back from the socket, because with port 0 the system picks the number.
    mPort = mAcceptor->local_endpoint().port();
    mRunning = true;
    Accept();
    for (auto& ctx : mContexts) mThreads.emplace_back([c = ctx.get()] { c->run(); });
    Log::Event("start", {{"listen", address.to_string() + ":" + std::to_string(mPort)}, {"data", mSettings.data}, {"store", StoreForLog(mSettings.store)}, {"threads", threads}});
    return {};
}

void Server::Accept() {
    // A connection's work runs on its context's one thread, in order, with no strand around it:
    // posts from other threads are queued there, and that thread's own go straight on.
    mAcceptor->async_accept(Next().get_executor(), [this](beast::error_code ec, tcp::socket socket) {
        // Returning without calling Accept() again is what ends the accept loop after Stop() has
        // closed the acceptor.
        if (ec == asio::error::operation_aborted || !mAcceptor || !mAcceptor->is_open()) return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            auto connection = std::make_shared<HttpConnection>(std::move(socket), *mService, *mWeb);
            {
                std::lock_guard<std::mutex> lock(mHttpMutex);
                // The list holds weak pointers, so finished connections are swept out on each
                // accept and it does not grow with every connection ever made.
                std::erase_if(mHttp, [](const std::weak_ptr<HttpConnection>& w) { return w.expired(); });
                mHttp.push_back(connection);
            }
            connection->Read();
        } else {
            // Out of file descriptors and the like: pause a moment instead of spinning.
            Log::Event("error", {{"error", "accept"}, {"why", ec.message()}});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Accept();
    });
}

void Server::Stop() {
    if (!mRunning) return;
    mRunning = false;
    // The acceptor is used on the first context's thread, so it is closed there too. Stop() itself
    // must run on a thread outside the contexts, since it joins theirs.
    asio::post(*mContexts[0], [this] {
        beast::error_code ignored;
        mAcceptor->close(ignored);
    });
    for (auto& s : mService->Sessions()) s->Close();
    {
        std::lock_guard<std::mutex> lock(mHttpMutex);
        for (auto& w : mHttp)
            if (auto c = w.lock()) c->Close();
        mHttp.clear();
    }
    // With every connection closing, rooms empty and their timers go: the threads run out
    // of work by themselves. Whatever still hangs on after a while is stopped.
    for (auto& g : mGuards) g.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto allStopped = [this] {
        for (auto& ctx : mContexts)
            if (!ctx->stopped()) return false;
        return true;
    };
    while (!allStopped() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Makes run() return even with work left, so the joins wait only for handlers already running.
    for (auto& ctx : mContexts) ctx->stop();
    for (auto& t : mThreads) t.join();
    mThreads.clear();
    mService->hashPool().join();
    if (mBus) mBus->Stop();  // nothing more comes in from other nodes; our node key goes
    mStore.reset();  // commits what is queued; completions land in the stopped contexts
    mAcceptor.reset();
    // Destroying the contexts destroys handlers that never ran, and with them connections that
    // refer to mWeb and mService; so those two go afterwards, and the bus after the service that
    // points to it.
    mContexts.clear();
    mWeb.reset();
    mService.reset();
    mBus.reset();
    Log::Event("stop");
}

}  // namespace quenlit::server
