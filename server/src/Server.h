// quenlit-server in one object: an io_context per thread, one listening port for HTTP and
// the WebSocket games service, the store and the service state. Start() binds and runs;
// Stop() closes every connection, finishes queued writes and joins its threads. Tests run
// one in-process on port 0.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Settings.h"

namespace quenlit::server {

class Service;
class Store;
class Bus;
class WebEndpoint;
namespace detail {
class HttpConnection;
}

class Server {
public:
    explicit Server(Settings settings);
    ~Server();
    // Opens the store and binds the listen address; "" on success, else why not.
    std::string Start();
    void Stop();
    unsigned short port() const { return mPort; }
    const Settings& settings() const { return mSettings; }

private:
    void Accept();
    boost::asio::io_context& Next();

    Settings mSettings;
    std::vector<std::unique_ptr<boost::asio::io_context>> mContexts;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> mGuards;
    std::vector<std::thread> mThreads;
    std::atomic<std::size_t> mNext{0};
    std::unique_ptr<Store> mStore;
    std::unique_ptr<Bus> mBus;
    std::unique_ptr<Service> mService;
    std::unique_ptr<WebEndpoint> mWeb;
    std::optional<boost::asio::ip::tcp::acceptor> mAcceptor;
    std::mutex mHttpMutex;
    std::vector<std::weak_ptr<detail::HttpConnection>> mHttp;
    unsigned short mPort = 0;
    bool mRunning = false;
};

}  // namespace quenlit::server
