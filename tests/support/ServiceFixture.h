// Games in one process against a real quenlit-server on 127.0.0.1: each Device is the
// real scene with its harness and its own preferences (and so its own session file) in
// the test's folder; the fixture starts the server on a free port with a folder of its
// own and steps every device in wall time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Harness.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "platform/gamesservice/GamesServiceClient.h"
#include "scene/GameScene.h"
#include "support/ScreenFit.h"
#include "support/ServiceServer.h"
#include "util/Config.h"

namespace quenlit::test {

namespace fs = std::filesystem;
using platform::GamesServiceClient;

// One game: the real scene, its harness and its own preferences (and so its own session
// file) in the test's folder.
struct Device {
    Device(const fs::path& dir, const std::string& name, const DeviceShape& shape = DeviceShapes()[0]) : world(name), harness(world) {
        world.screen() = {shape.w, shape.h, shape.dpi, -2};
        world.log().AddSink([this](const engine::LogEvent& e) { events.push_back(e); });
        prefs = dir / (name + "-prefs.txt");
        world.prefs().Open(prefs.string());
        BuildGameScene(world, SceneOptions{.sounds = false});
    }
    GamesServiceClient& service() {
        engine::World::Scope scope(world);
        return *GamesServiceClient::Instance();
    }
    void Run(const std::string& line) {
        bool done = false;
        ASSERT_EQ(harness.Execute(line, done), Harness::EXIT_OK) << line << ": " << harness.lastError();
    }
    void Call(const std::string& line) { Run("call " + line); }
    std::string Fails(const std::string& line) {
        bool done = false;
        return harness.Execute("call " + line, done) == Harness::EXIT_OK ? std::string() : harness.lastError();
    }
    // Service events with this op or note, in order.
    std::vector<const engine::LogEvent*> Service(const std::string& what) const {
        std::vector<const engine::LogEvent*> out;
        for (const auto& e : events) {
            if (e.ev != "service") continue;
            const engine::LogValue* op = e.Find("op");
            const engine::LogValue* note = e.Find("note");
            if ((op && engine::ValueText(*op) == what) || (note && engine::ValueText(*note) == what)) out.push_back(&e);
        }
        return out;
    }
    bool Answered(const std::string& op, bool ok = true) const {
        for (const engine::LogEvent* e : Service(op))
            if (engine::ValueText(*e->Find("ok")) == (ok ? "true" : "false")) return true;
        return false;
    }
    std::string Text(const std::string& path) {
        std::string err;
        engine::GameObject* go = harness.Resolve(path, err);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t && go->activeInHierarchy() ? t->text.get() : std::string();
    }
    // A text of row `index` of the list whose content is at `content`.
    std::string RowText(const std::string& content, std::size_t index, const char* name) {
        engine::GameObject* rows = Showing(content);
        if (!rows || index >= rows->childCount()) return {};
        engine::GameObject* go = rows->GetChild(index)->FindDeep(name);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text.get() : std::string();
    }
    engine::GameObject* Showing(const std::string& path) {
        std::string err;
        return harness.Resolve(path, err);
    }
    std::string Log() const {
        std::string all;
        for (const auto& e : events) all += e.ToJson() + "\n";
        return all;
    }

    std::vector<engine::LogEvent> events;  // before the World: it logs while it winds down
    engine::World world;
    Harness harness;
    fs::path prefs;
};

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ServiceServer::Available()) GTEST_SKIP() << "this build has no quenlit-server";
        dir = fs::temp_directory_path() / ("quenlit-service-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        server = std::make_unique<ServiceServer>(dir / "server");
        ASSERT_TRUE(server->Start());
        Config::Set(Config::SERVICE_URL, server->url());
    }
    void TearDown() override {
        devices.clear();
        server.reset();
        Config::Set(Config::SERVICE_URL, "ws://127.0.0.1:8080/service");
        if (!dir.empty() && !::getenv("QUENLIT_KEEP_TEST_FILES")) fs::remove_all(dir);
    }

    Device& Add(const std::string& name, const DeviceShape& shape = DeviceShapes()[0]) {
        devices.push_back(std::make_unique<Device>(dir, name, shape));
        return *devices.back();
    }
    // Steps every device a frame at a time, in wall time, until `done` holds (10 s at most).
    bool Until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            for (auto& d : devices) d->harness.StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A new account, signed in through the sign-in screen.
    void SignUp(Device& d, const std::string& name) {
        d.Call("GamesService.ShowSignIn");
        d.Call("GamesService.CreateAccount " + name + " secret-" + name);
        ASSERT_TRUE(Until([&] { return d.service().IsSignedIn(); })) << d.Log();
    }

    fs::path dir;
    std::unique_ptr<ServiceServer> server;
    std::vector<std::unique_ptr<Device>> devices;
};

}  // namespace quenlit::test
