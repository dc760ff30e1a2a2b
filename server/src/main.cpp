// quenlit-server: runs the backend until SIGTERM or Ctrl-C, or prints stored reports.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "Server.h"
#include "Settings.h"
#include "OpenStore.h"

using namespace quenlit::server;

namespace {

// Turns the command line into settings, then either prints stored reports or runs the server until
// a signal arrives. main() gathers the options, loads the config file or the built-in text,
// applies the gathered settings on top, and hands the result to PrintReports or to Server. Errors
// travel as strings, empty meaning success, and end in Fail, whose result becomes the exit code.
// The report path opens the store itself and builds no Server.
const char* kUsage =
    "usage: quenlit-server [--listen ADDR:PORT] [--data DIR] [--store URL] [--config FILE] [--set NAME=VALUE]...\n"
    "       quenlit-server report errors|feedback|analytics [--data DIR] [--store URL]\n"
    "\n"
    "Runs the games service (WebSocket at /service) and the web endpoint (/app/error,\n"
    "/app/feedback, /generate_204, /store/..., /healthz), house adverts (/ads/banner,\n"
    "/ads/interstitial) and analytics (/analytics) on one port until SIGTERM or Ctrl-C.\n"
    "`report` prints the stored error reports or feedback, one JSON object a line, oldest first;\n"
    "`report analytics` prints a count per (name, param, value), most first, then every event.\n"
    "\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080)\n"
    "  --data DIR           data folder (default $XDG_DATA_HOME/quenlit-server)\n"
    "  --store URL          sqlite (default: a file in the data folder) or postgresql://USER@HOST:PORT/DB;\n"
    "                       keep the password out of the address: libpq reads it from PGPASSFILE\n"
    "  --config FILE        settings, achievements and leaderboards (see server/quenlit-server.conf)\n"
    "  --set NAME=VALUE     one setting, after the config file\n"
    "\n"
    "Settings (default): \n";

// The include is pasted into the middle of the return statement, so DefaultConfig.inc has to hold
// an expression that converts to const char*, such as a string literal.
const char* DefaultConfig() {
    return
#include "DefaultConfig.inc"
        ;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "quenlit-server: %s\n", why.c_str());
    return 2;
}

// Indent -1 keeps the object on one line, as the one-object-a-line format needs. The replace
// handler turns invalid UTF-8 into U+FFFD; the default handler would throw and end the report
// halfway.
void Print(const nlohmann::ordered_json& line) {
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void PrintAnalytics(Store& store) {
    std::vector<AnalyticsEvent> events = store.Analytics();
    std::map<std::tuple<std::string, std::string, std::string>, std::int64_t> counts;
    for (const AnalyticsEvent& e : events) ++counts[{e.name, e.param, e.value}];
    std::vector<std::pair<std::tuple<std::string, std::string, std::string>, std::int64_t>> sorted(counts.begin(), counts.end());
    // The map hands over its keys in ascending order, and the stable sort keeps that order among
    // equal counts. Counts of Chat 2, Level 1 and Singleplayer 1 therefore print in just that
    // order on each run.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [key, n] : sorted) {
        nlohmann::ordered_json line;
        line["count"] = n;
        line["name"] = std::get<0>(key);
        line["param"] = std::get<1>(key);
        line["value"] = std::get<2>(key);
        Print(line);
    }
    for (const AnalyticsEvent& e : events) {
        nlohmann::ordered_json line;
        line["id"] = e.id;
        line["at"] = e.at;
        line["batch"] = e.batch;
        line["name"] = e.name;
        line["param"] = e.param;
        line["type"] = e.type;
        line["value"] = e.value;
        Print(line);
    }
}

int PrintReports(const std::string& kind, const Settings& settings) {
    // Checked before the store is opened. A bare `report` arrives here with an empty kind and is
    // refused too.
    if (kind != "errors" && kind != "feedback" && kind != "analytics") return Fail("report what? errors, feedback or analytics");
    std::string err;
    std::unique_ptr<Store> store = OpenStore(settings, err);
    if (!store) return Fail(err);
    if (kind == "analytics") {
        PrintAnalytics(*store);
        return 0;
    }
    // The store's kind is the singular "error", while the command line says "errors".
    for (const quenlit::server::Report& r : store->Reports(kind == "errors" ? "error" : "feedback")) {
        nlohmann::ordered_json line;
        line["id"] = r.id;
        line["at"] = r.at;
        for (const auto& [k, v] : r.fields) line[k] = v;
        Print(line);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Settings settings;
    std::string report;
    bool reporting = !args.empty() && args[0] == "report";
    // Held back until the config is loaded, so the command line wins wherever it stands: in `--set
    // a=1 --config f`, a is still 1. Among repeated settings, the later one is applied last.
    std::vector<std::pair<std::string, std::string>> sets;
    std::string config;
    for (std::size_t i = reporting ? 1 : 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it. When there is none it returns false, the
        // option's branch is not taken, and a trailing `--data` ends up as an unknown argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage << Settings::Describe();
            return 0;
        } else if (reporting && report.empty() && a.rfind("--", 0) != 0) {
            report = a;
        } else if (a == "--listen" && value(v)) {
            sets.emplace_back("listen", v);
        } else if (a == "--data" && value(v)) {
            sets.emplace_back("data", v);
        } else if (a == "--store" && value(v)) {
            sets.emplace_back("store", v);
        } else if (a == "--config" && value(v)) {
            config = v;
        } else if (a == "--set" && value(v)) {
            // Splits at the first '=', so the value may contain more of them: `a=b=c` sets a to
            // "b=c".
            std::size_t eq = v.find('=');
            if (eq == std::string::npos) return Fail("--set wants NAME=VALUE");
            sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            return Fail("unknown argument " + a + " (see --help)");
        }
    }
    // Without a config file the shipped one (built in) applies.
    std::string err = config.empty() ? settings.LoadText(DefaultConfig(), "built-in quenlit-server.conf") : settings.LoadFile(config);
    if (!err.empty()) return Fail(err);
    for (auto& [name, value] : sets)
        if (err = settings.Set(name, value); !err.empty()) return Fail(err);
    if (reporting) return PrintReports(report, settings);

    Server server(settings);
    if (err = server.Start(); !err.empty()) return Fail(err);
    boost::asio::io_context signals;
    boost::asio::signal_set set(signals, SIGINT, SIGTERM);
    // The handler has nothing to do: once it has run, the io_context is out of work, run()
    // returns, and main goes on to stop the server.
    set.async_wait([](const boost::system::error_code&, int) {});
    signals.run();
    server.Stop();
    return 0;
}
