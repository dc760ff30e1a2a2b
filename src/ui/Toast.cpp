/*
 * Shows one message at a time and queues the others. Show starts DisplayToast at once when nothing
 * is up, else it queues the request and turns Update on; Update starts the next one after
 * mIsShowing has dropped, and turns itself off once the queue is empty.
 */
#include "ui/Toast.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace quenlit {

Toast* Toast::Instance() { return engine::World::Current().Instance<Toast>(); }

void Toast::Awake() {
    world().RegisterInstance(this);
    world().RegisterInstance<Toasts>(this);
    if (panel)
        if (engine::GameObject* t = panel->Find("Toast/Text")) mText = t->GetComponent<engine::Text>();
    mList.clear();
    mIsShowing = false;
    SetUpdateOn(false);
}

void Toast::OnDestroy() {
    world().UnregisterInstance(this);
    world().UnregisterInstance<Toasts>(this);
}

void Toast::Show(const std::string& text, int durationType) {
    // Any value other than DURATION_LONG counts as short.
    float duration = durationType == DURATION_LONG ? LONG_SECONDS : SHORT_SECONDS;
    if (!mIsShowing) {
        StartCoroutine(DisplayToast(text, duration));
    } else {
        mList.push_back({text, duration});
        SetUpdateOn(true);
    }
}

bool Toast::Pending(const std::string& text) const {
    if (mIsShowing && mText && mText->text == text) return true;
    for (const ToastClass& t : mList)
        if (t.text == text) return true;
    return false;
}

void Toast::Update() {
    if (!mIsShowing && !mList.empty()) {
        ToastClass next = std::move(mList.front());
        mList.pop_front();
        StartCoroutine(DisplayToast(std::move(next.text), next.duration));
    } else if (mList.empty()) {
        // While a toast shows and others wait, neither branch runs and Update simply looks again
        // next frame.
        SetUpdateOn(false);
    }
}

void Toast::Clear() {
    // mIsShowing is left alone, so a toast asked for right after Clear waits until the running
    // display's time is up.
    mList.clear();
    if (panel) panel->SetActive(false);
    SetUpdateOn(false);
}

engine::Co Toast::DisplayToast(std::string text, float duration) {
    mIsShowing = true;
    if (mText) mText->text = text;
    if (panel) panel->SetActive(true);
    world().Log("toast", {{"text", text}, {"duration", duration}});
    co_await engine::WaitSeconds{duration};
    if (panel) panel->SetActive(false);
    mIsShowing = false;
}

}  // namespace quenlit
