// The game's passing message: a short text over every screen for 2.0 s (short) or 3.5 s
// (long). Toasts asked for while one shows wait in a queue and follow one after another
// in request order; none is lost. Each toast shown is noted in the harness log.
#pragma once

#include <deque>
#include <string>

#include "engine/Behaviour.h"
#include "util/Toasts.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace quenlit {

class Toast : public engine::Behaviour, public Toasts {
public:
    static constexpr float SHORT_SECONDS = 2.0f;
    static constexpr float LONG_SECONDS = 3.5f;

    struct ToastClass {
        std::string text;
        float duration = SHORT_SECONDS;
    };

    static Toast* Instance();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void Show(const std::string& text, int durationType) override;
    // Empties the queue and hides the toast; a display already timing still runs out.
    void Clear();

    bool isShowing() const { return mIsShowing; }
    bool Pending(const std::string& text) const override;
    std::size_t waiting() const { return mList.size(); }

    engine::GameObject* panel = nullptr;  // the overlay; "Toast"/"Text" inside

private:
    engine::Co DisplayToast(std::string text, float duration);

    engine::Text* mText = nullptr;
    std::deque<ToastClass> mList;
    bool mIsShowing = false;
};

}  // namespace quenlit
