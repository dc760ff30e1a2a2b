// One device with the real scene driven through harness commands, as a person or a
// script would drive it: its own World, screen and (optionally) preferences file, and
// every event it logged. Several can share a preferences file to stand for restarts of
// the app. Needs no test framework: the soak program drives devices through it too.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/Harness.h"
#include "engine/EventLog.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "scene/GameScene.h"

namespace quenlit::test {

class HarnessDevice {
public:
    explicit HarnessDevice(engine::Screen screen = {1080, 1920, 420, -2}, const std::string& prefsPath = "") {
        world->screen() = screen;
        if (!prefsPath.empty()) world->prefs().Open(prefsPath);
        world->log().AddSink([this](const engine::LogEvent& e) { events.push_back(e); });
        harness = std::make_unique<Harness>(*world);
        BuildGameScene(*world, SceneOptions{.sounds = false});
    }

    // Runs harness lines up to the first that fails; returns that line and the harness's
    // message, or "" when every line ran.
    std::string Try(std::initializer_list<std::string> lines) {
        for (const std::string& line : lines) {
            bool done = false;
            if (harness->Execute(line, done) != Harness::EXIT_OK) return line + ": " + harness->lastError();
        }
        return "";
    }
    // A scene object by its path under the canvas ("GameSetupUI/Panel/BoardSizeText").
    engine::GameObject* At(const std::string& path) const { return world->Find("Scene/Canvas/" + path); }
    bool IsOpen(const std::string& panel) const {
        engine::GameObject* go = At(panel);
        return go && go->activeInHierarchy();
    }
    std::vector<engine::LogEvent> Events(const std::string& ev) const {
        std::vector<engine::LogEvent> out;
        for (const engine::LogEvent& e : events)
            if (e.ev == ev) out.push_back(e);
        return out;
    }
    static std::string Text(const engine::LogEvent& e, const char* key) {
        const engine::LogValue* v = e.Find(key);
        return v ? engine::ValueText(*v) : "<none>";
    }

    std::vector<engine::LogEvent> events;  // before the World: it logs while it winds down
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>("shell-device");
    engine::World::Scope scope{*world};
    std::unique_ptr<Harness> harness;
};

}  // namespace quenlit::test
