// One device with the real scene driven through harness commands, as a person or a
// script would drive it: its own World, screen and (optionally) preferences file.
// Several can share a preferences file to stand for restarts of the app.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Harness.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "scene/GameScene.h"

namespace quenlit::test {

class ShellDevice {
public:
    explicit ShellDevice(engine::Screen screen = {1080, 1920, 420, -2}, const std::string& prefsPath = "") {
        world->screen() = screen;
        if (!prefsPath.empty()) world->prefs().Open(prefsPath);
        harness = std::make_unique<Harness>(*world);
        BuildGameScene(*world, SceneOptions{.sounds = false});
    }

    // Runs harness lines; a failing line fails the test with the harness's message.
    void Run(std::initializer_list<std::string> lines) {
        for (const std::string& line : lines) {
            bool done = false;
            ASSERT_EQ(harness->Execute(line, done), Harness::EXIT_OK) << line << ": " << harness->lastError();
        }
    }
    // A scene object by its path under the canvas ("GameSetupUI/Panel/BoardSizeText").
    engine::GameObject* At(const std::string& path) const { return world->Find("Scene/Canvas/" + path); }
    bool IsOpen(const std::string& panel) const {
        engine::GameObject* go = At(panel);
        return go && go->activeInHierarchy();
    }
    std::vector<engine::LogEvent> Events(const std::string& ev) const {
        std::vector<engine::LogEvent> out;
        for (const engine::LogEvent& e : harness->events())
            if (e.ev == ev) out.push_back(e);
        return out;
    }
    static std::string Text(const engine::LogEvent& e, const char* key) {
        const engine::LogValue* v = e.Find(key);
        return v ? engine::ValueText(*v) : "<none>";
    }

    std::unique_ptr<engine::World> world = std::make_unique<engine::World>("shell-device");
    engine::World::Scope scope{*world};
    std::unique_ptr<Harness> harness;
};

}  // namespace quenlit::test
