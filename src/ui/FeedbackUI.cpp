/*
 * Lays out, validates and empties the feedback dialog, leaving the posting itself to GameManager.
 * Awake looks up the widgets once, and since each lookup may fail, later methods test the pointers
 * before using them. Show places the rows for the current orientation and turns the send button
 * on; SendFeedback hands over accepted text and turns it off. When the post ends, GameManager
 * calls ClearFeedback and Hide after a success, or EnableSend after a failure.
 */
#include "ui/FeedbackUI.h"

#include "core/EventHandler.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "ui/GameManager.h"
#include "ui/Toast.h"
#include "util/EmailAddress.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {
constexpr engine::Color kRefused{1, 0, 0, 1};
}  // namespace

FeedbackUI* FeedbackUI::Instance() { return engine::World::Current().Instance<FeedbackUI>(); }

void FeedbackUI::Awake() {
    world().RegisterInstance(this);
    engine::GameObject* body = panel && panel->childCount() > 0 ? panel->GetChild(0) : nullptr;
    if (!body) return;
    if (engine::GameObject* e = body->Find("EmailInputField")) {
        mEmailInputField = e->GetComponent<engine::InputField>();
        if (engine::GameObject* t = e->Find("Text")) mEmailText = t->GetComponent<engine::Text>();
    }
    if (engine::GameObject* f = body->Find("FeedbackInputField")) mFeedbackInputField = f->GetComponent<engine::InputField>();
    if (engine::GameObject* b = body->Find("Buttons/PositiveButton")) mPositiveButton = b->GetComponent<engine::Button>();
}

void FeedbackUI::OnDestroy() { world().UnregisterInstance(this); }

// OnDisable has to pass the same Bind of the same handler, because that is what it is unsubscribed
// by.
void FeedbackUI::OnEnable() { EventHandler::onScreenOrientationChanged().Subscribe(Bind<&FeedbackUI::HandleScreenOrientationChanged>(this)); }
void FeedbackUI::OnDisable() {
    EventHandler::onScreenOrientationChanged().Unsubscribe(Bind<&FeedbackUI::HandleScreenOrientationChanged>(this));
}
void FeedbackUI::HandleScreenOrientationChanged() { Layout(); }

void FeedbackUI::Layout() {
    engine::GameObject* card = panel && panel->childCount() > 0 ? panel->GetChild(0) : nullptr;
    if (!card) return;
    // Rows are placed by their top edge, measured down from the card's top.
    auto row = [card](const char* name, float x, float top, float width, float height) {
        if (engine::GameObject* go = card->Find(name)) go->rectTransform().SetAnchored({0.5f, 1}, {0.5f, 1}, {x, -top}, {width, height});
    };
    if (ScreenUtil::screenOrientation() == ScreenUtil::Orientation::Portrait) {
        // Portrait stacks five rows in a card 960 high: the buttons start at 780 and are 140 high,
        // so they end at 920 and leave 40 units below.
        card->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {960, 960});
        row("Title", 0, 40, 860, 90);
        row("InfoText", 0, 140, 860, 140);
        row("EmailInputField", 0, 300, 860, 140);
        row("FeedbackInputField", 0, 460, 860, 280);
        row("Buttons", 0, 780, 860, 140);
    } else {
        // Raised a little: a landscape phone is short and toasts sit at its bottom.
        card->rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {1500, 560});
        // Column centres at -360 and 360 with a width of 680 span -700 to -20 and 20 to 700: 40
        // units between the columns and 50 to each side of the 1500 wide card.
        row("Title", -360, 40, 680, 90);
        row("InfoText", -360, 140, 680, 200);
        row("EmailInputField", -360, 380, 680, 140);
        row("FeedbackInputField", 360, 40, 680, 320);
        row("Buttons", 360, 380, 680, 140);
    }
}

bool FeedbackUI::isOpen() const { return panel && panel->activeSelf(); }

void FeedbackUI::Show() {
    Layout();
    if (panel) panel->SetActive(true);
    EnableSend();
}

void FeedbackUI::Hide() {
    if (panel) panel->SetActive(false);
}

void FeedbackUI::EnableSend() {
    if (mPositiveButton) mPositiveButton->interactable = true;
}

void FeedbackUI::SendFeedback() {
    std::string email = mEmailInputField ? mEmailInputField->text() : std::string();
    Toast* toast = Toast::Instance();
    // An empty address passes because it is optional. The check comes before the one on the
    // message, so a form with both wrong reports the address first.
    if (!email.empty() && !EmailAddress::IsValid(email)) {
        if (toast) toast->Show("E-mail address is not valid", Toast::DURATION_LONG);
        if (mEmailText) mEmailText->color = kRefused;
        return;
    }
    std::string message = mFeedbackInputField ? mFeedbackInputField->text() : std::string();
    if (message.empty()) {
        if (toast) toast->Show("Feedback is empty", Toast::DURATION_SHORT);
        return;
    }
    GameManager* gm = GameManager::Instance();
    // Without a manager nothing was handed over, so the button is left usable.
    if (!gm) return;
    gm->SendFeedback(email, message);
    // After a success the button stays off until the next Show; after a failure PostFeedback turns
    // it on, with the text still in the fields for another try.
    if (mPositiveButton) mPositiveButton->interactable = false;
}

void FeedbackUI::ClearFeedback() {
    if (mEmailInputField) mEmailInputField->SetText("");
    if (mEmailText) mEmailText->color = engine::Color::Black();
    if (mFeedbackInputField) mFeedbackInputField->SetText("");
}

}  // namespace quenlit
