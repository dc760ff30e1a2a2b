// A burst of round particles from the object's centre. Each time the object is switched
// on, the particles fly out again, slow down, sink and shrink, coloured along a gradient
// over their lifetime; after it they are hidden. Particles are child objects with circle
// sprites, made on first use and reused by every later burst.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {

class GameObject;
class SpriteRenderer;

class ParticleBurst : public Behaviour {
public:
    // Colour (alpha included) by time from 0 to 1: linear between keys sorted by time,
    // the first and last key held beyond the ends.
    struct Gradient {
        struct Key {
            float time = 0;
            Color color;
        };
        std::vector<Key> keys{{0, Color::White()}, {1, Color::White()}};
        Color Evaluate(float t) const;
        static Gradient Between(Color from, Color to) { return Gradient{{{0, from}, {1, to}}}; }
    };

    int particleCount = 36;
    float lifetime = 1.0f;       // seconds
    float minSpeed = 9;          // board units per second at the start
    float maxSpeed = 15;
    float drag = 2.2f;           // share of the speed lost per second
    float gravity = -5;          // board units per second squared, along y
    float startSize = 1.1f;      // diameter in board units
    float endSize = 0.25f;
    int sortingOrder = 10;
    Gradient colorOverLifetime;

    void OnEnable() override;
    void Update() override;

    // Starts the burst over from the centre.
    void Emit();
    // A new random sequence, so bursts from one template do not look alike.
    void Reseed(std::uint32_t seed) { mRng.seed(seed); }
    float age() const { return mAge; }
    bool alive() const { return mAge < lifetime; }
    int liveParticles() const { return alive() ? static_cast<int>(mParticles.size()) : 0; }

private:
    struct Particle {
        GameObject* object = nullptr;
        SpriteRenderer* sprite = nullptr;
        Vec2 velocity;
    };
    void MakeParticles();
    void Paint(float u);
    void Hide();

    std::vector<Particle> mParticles;
    float mAge = 0;
    std::mt19937 mRng{7};
};

}  // namespace engine
