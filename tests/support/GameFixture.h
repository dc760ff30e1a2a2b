// A device in a test: a World with the real game scene on a fixed 60 Hz clock, its
// event log captured, helpers to start games and advance time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Box.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/EventLog.h"
#include "engine/World.h"
#include "scene/GameScene.h"
#include "scene/SingleplayerStart.h"

namespace quenlit::test {

class GameFixture : public ::testing::Test {
protected:
    GameFixture() : scope(world) {
        world.screen() = {1080, 1920, 420, -2};
        world.SetFixedRate(60);
        world.log().AddSink([this](const engine::LogEvent& e) { events.push_back(e); });
        BuildGameScene(world, SceneOptions{.sounds = false});
        gc = GameController::Instance();
    }

    void Start(int size, bool ai = false, bool aiStarts = false) { ASSERT_TRUE(StartSingleplayerGame(size, ai, aiStarts)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(1.0f / 60);
            world.input().NewFrame();
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

    // Draws sides as the current player without any click rule (board set-up); the
    // computer stays out of it.
    void Draw(std::initializer_list<int> ids) {
        bool ai = gc->AIActive;
        gc->AIActive = false;
        for (int id : ids) gc->side(id)->SetClicked(true);
        gc->AIActive = ai;
    }
    std::vector<engine::LogEvent> Events(const std::string& ev) const {
        std::vector<engine::LogEvent> out;
        for (auto& e : events)
            if (e.ev == ev) out.push_back(e);
        return out;
    }
    static long long Int(const engine::LogEvent& e, const char* key) {
        const engine::LogValue* v = e.Find(key);
        return v ? std::get<std::int64_t>(*v) : -999;
    }
    static std::string Str(const engine::LogEvent& e, const char* key) {
        const engine::LogValue* v = e.Find(key);
        return v ? engine::ValueText(*v) : std::string();
    }
    std::vector<int> DrawnSideIds() const {
        std::vector<int> out;
        for (auto& e : events)
            if (e.ev == "side") out.push_back(static_cast<int>(Int(e, "id")));
        return out;
    }
    std::string TextAt(const char* path) const;

    engine::World world{"test-device"};
    engine::World::Scope scope;
    std::vector<engine::LogEvent> events;
    GameController* gc = nullptr;
};

}  // namespace quenlit::test
