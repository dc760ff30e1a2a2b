// quenlit: opens the game in a window, or runs it headless from a script.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/Harness.h"
#include "app/WindowRun.h"
#include "engine/PngFile.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "scene/GameScene.h"
#include "platform/bluetooth/LocalBluetooth.h"
#include "platform/wifip2p/LocalWifiP2p.h"
#include "util/Config.h"

namespace {

// The log goes to a file or stdout, one flushed line per event, so another process can
// follow it as it grows.
class LogWriter {
public:
    bool Open(const std::string& target) {
        if (target == "-") {
            mOut = stdout;
            return true;
        }
        mFile = std::fopen(target.c_str(), "w");
        mOut = mFile;
        return mOut != nullptr;
    }
    ~LogWriter() {
        if (mFile) std::fclose(mFile);
    }
    void Write(const engine::LogEvent& e) {
        if (!mOut) return;
        std::string line = e.ToJson();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), mOut);
        std::fflush(mOut);
    }

private:
    std::FILE* mFile = nullptr;
    std::FILE* mOut = nullptr;
};

int RunHeadless(const quenlit::AppOptions& o, engine::World& world) {
    quenlit::Harness harness(world, o.realtime);
    quenlit::BuildGameScene(world);
    int code = 0;
    if (o.script == "-") {
        code = harness.Run(std::cin, "stdin");
    } else {
        std::ifstream in(o.script);
        if (!in) {
            std::fprintf(stderr, "quenlit: cannot open script '%s'\n", o.script.c_str());
            return quenlit::Harness::EXIT_SCRIPT_ERROR;
        }
        code = harness.Run(in, o.script);
    }
    if (code != 0) std::fprintf(stderr, "quenlit: %s\n", harness.lastError().c_str());
    return code;
}

// Two games on one machine, each its own device (--device-name), keep their own
// preferences, so neither overwrites the other's.
std::string DefaultPrefsPath() {
    std::string path = engine::PreferenceStore::DefaultPath();
    std::string name = quenlit::Config::Get(quenlit::Config::BLUETOOTH_NAME);
    if (name.empty()) return path;
    std::string safe;
    for (unsigned char c : name) safe += std::isalnum(c) ? static_cast<char>(c) : '_';
    return path.substr(0, path.size() - 4) + "-" + safe + ".txt";
}

// The game's files sit beside the preferences they belong to, so each device name and
// each --prefs of a test keeps its own.
std::string DataFolderFor(const std::string& prefsPath) {
    std::string base = prefsPath;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0) base.resize(base.size() - 4);
    return base + "-data";
}

}  // namespace

int main(int argc, char** argv) {
    engine::PngFile::InstallDecoder();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = quenlit::ParseAppOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "quenlit: %s\n%s", error.c_str(), quenlit::AppUsage().c_str());
        return 2;
    }
    const quenlit::AppOptions& o = *options;
    if (o.help) {
        std::fputs(quenlit::AppUsage().c_str(), stdout);
        return 0;
    }

    engine::World world("device");
    if (o.screenWidth > 0) {
        world.screen().width = o.screenWidth;
        world.screen().height = o.screenHeight;
        if (o.screenDpi > 0) world.screen().dpi = o.screenDpi;
    }
    LogWriter log;
    if (!o.log.empty()) {
        if (!log.Open(o.log)) {
            std::fprintf(stderr, "quenlit: cannot write log '%s'\n", o.log.c_str());
            return 2;
        }
        world.log().AddSink([&log](const engine::LogEvent& e) { log.Write(e); });
    }
    if (!o.configFile.empty()) {
        if (auto err = quenlit::Config::LoadFile(o.configFile)) {
            std::fprintf(stderr, "quenlit: %s\n", err->c_str());
            return 2;
        }
    }
    for (auto& [name, value] : o.settings)
        if (auto why = quenlit::Config::Apply(name, value)) {
            std::fprintf(stderr, "quenlit: %s\n", why->c_str());
            return 2;
        }
    world.prefs().Open(o.prefs.empty() ? DefaultPrefsPath() : o.prefs);
    world.files() = engine::FileStore(DataFolderFor(world.prefs().path()));
    // Bluetooth between games on this machine (or the LAN), as the settings describe it.
    quenlit::platform::LocalBluetoothOptions bluetooth;
    bluetooth.name = quenlit::Config::Get(quenlit::Config::BLUETOOTH_NAME);
    bluetooth.rendezvousDir = quenlit::Config::Get(quenlit::Config::BLUETOOTH_RENDEZVOUS);
    bluetooth.adapterOn = quenlit::Config::IsOn(quenlit::Config::BLUETOOTH_ADAPTER);
    bluetooth.serviceUuid = quenlit::Config::Get(quenlit::Config::BLUETOOTH_SERVICE_UUID);
    bluetooth.lan = quenlit::Config::IsOn(quenlit::Config::LAN);
    bluetooth.lanInterface = quenlit::Config::Get(quenlit::Config::LAN_INTERFACE);
    quenlit::platform::LocalBluetooth::Install(bluetooth);
    // Wi-Fi Direct between games on this machine (or the LAN), as the settings describe it.
    quenlit::platform::LocalWifiP2pOptions wifi;
    wifi.name = quenlit::Config::Get(quenlit::Config::WIFI_NAME);
    wifi.rendezvousDir = quenlit::Config::Get(quenlit::Config::WIFI_RENDEZVOUS);
    wifi.wifiOn = quenlit::Config::IsOn(quenlit::Config::WIFI);
    wifi.lan = quenlit::Config::IsOn(quenlit::Config::LAN);
    wifi.lanInterface = quenlit::Config::Get(quenlit::Config::LAN_INTERFACE);
    quenlit::platform::LocalWifiP2p::Install(wifi);
    return o.headless ? RunHeadless(o, world) : quenlit::WindowRun::Run(o, world);
}
