/*
 * Throws a ring of child circle sprites out from the centre and recolours and resizes them by age.
 * Enabling runs Emit, which fills the pool, resets the age and gives each particle a velocity;
 * Update then moves and repaints them until the age reaches the lifetime and Hide takes over. One
 * age serves the whole burst, so its particles share colour and size and differ in velocity and
 * position.
 */
#include "engine/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"

namespace engine {

Color ParticleBurst::Gradient::Evaluate(float t) const {
    if (keys.empty()) return Color::White();
    if (t <= keys.front().time) return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        // Past this test t lies above a.time and not above b.time: keys at 0 and 0.5 with t = 0.25
        // give w = 0.5.
        if (t > b.time) continue;
        float span = b.time - a.time;
        float w = span > 0 ? (t - a.time) / span : 1;
        return {a.color.r + (b.color.r - a.color.r) * w, a.color.g + (b.color.g - a.color.g) * w,
                a.color.b + (b.color.b - a.color.b) * w, a.color.a + (b.color.a - a.color.a) * w};
    }
    return keys.back().color;
}

void ParticleBurst::OnEnable() { Emit(); }

// The pool grows but does not shrink: after particleCount is lowered, later bursts still use every
// particle made.
void ParticleBurst::MakeParticles() {
    // The scene may have set the count after the component woke: top up to it.
    while (static_cast<int>(mParticles.size()) < particleCount) {
        GameObject* go = gameObject().AddChild("Particle");
        auto* sprite = go->AddComponent<SpriteRenderer>();
        sprite->shape = SpriteRenderer::Shape::Circle;
        mParticles.push_back({go, sprite, {}});
    }
}

void ParticleBurst::Emit() {
    MakeParticles();
    mAge = 0;
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    // The distribution needs its lower bound first, so speeds set in reverse order are swapped.
    std::uniform_real_distribution<float> speed(std::min(minSpeed, maxSpeed), std::max(minSpeed, maxSpeed));
    // Evenly spread directions with a little jitter: a round burst without clumps.
    float step = 2 * std::numbers::pi_v<float> / static_cast<float>(std::max<std::size_t>(1, mParticles.size()));
    // One random turn for the whole ring, up to half a step either way.
    float turn = jitter(mRng) * step;
    for (std::size_t i = 0; i < mParticles.size(); ++i) {
        Particle& p = mParticles[i];
        // With 36 particles the step is 10 degrees and the jitter at most 4, so neighbours stay at
        // least 2 degrees apart.
        float a = turn + step * (static_cast<float>(i) + jitter(mRng) * 0.8f);
        float v = speed(mRng);
        p.velocity = {std::cos(a) * v, std::sin(a) * v};
        p.object->transform.localPosition = {};
        p.sprite->sortingOrder = sortingOrder;
    }
    Paint(0);
    // With a lifetime of zero the burst is over already, and Update would return before hiding it.
    if (!alive()) Hide();
}

void ParticleBurst::Hide() {
    for (Particle& p : mParticles) {
        const Color& c = p.sprite->color;
        p.sprite->color = Color{c.r, c.g, c.b, 0};
    }
}

void ParticleBurst::Paint(float u) {
    Color c = colorOverLifetime.Evaluate(u);
    float d = startSize + (endSize - startSize) * u;
    for (Particle& p : mParticles) {
        p.sprite->color = c;
        p.sprite->size = {d, d};
    }
}

void ParticleBurst::Update() {
    if (!alive()) return;
    float dt = world().deltaTime();
    mAge += dt;
    if (!alive()) {
        Hide();
        return;
    }
    // At a drag of 2.2, a 0.1 s frame keeps 0.78 of the speed; the floor at zero stops a long
    // frame from reversing it.
    float keep = std::max(0.0f, 1 - drag * dt);
    for (Particle& p : mParticles) {
        p.velocity = {p.velocity.x * keep, p.velocity.y * keep + gravity * dt};
        const Vec3& pos = p.object->transform.localPosition;
        p.object->transform.localPosition = Vec3{pos.x + p.velocity.x * dt, pos.y + p.velocity.y * dt, pos.z};
    }
    Paint(lifetime > 0 ? mAge / lifetime : 1);
}

}  // namespace engine
