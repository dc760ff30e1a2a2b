/*
 * Sends the entered name and password to the service, one request at a time, and closes the screen
 * on success. mBusy blocks a second submit while an answer is due, and the load ticket makes an
 * answer ignored once the screen has been closed.
 */
#include "platform/gamesservice/SignInScreen.h"

#include "engine/InputField.h"
#include "platform/gamesservice/GamesServiceClient.h"

namespace quenlit::platform {

void SignInScreen::OnOpened() {
    SetBusy(false);
    if (engine::InputField* password = FieldOf("PasswordInputField")) password->SetText("", false);
}

void SignInScreen::OnCancelled() {
    SetBusy(false);
    if (GamesServiceClient* s = service()) s->SignInCancelled();
}

void SignInScreen::SignIn() { Submit(false); }
void SignInScreen::CreateAccount() { Submit(true); }

void SignInScreen::Submit(bool create) {
    GamesServiceClient* s = service();
    engine::InputField* name = FieldOf("NameInputField");
    engine::InputField* password = FieldOf("PasswordInputField");
    if (!s || !name || !password || mBusy) return;
    if (name->text().empty() || password->text().empty()) {
        ShowError("Enter your name and a password.");
        return;
    }
    ShowError("");
    // Set before the request, so that even an answer given during the call would clear it
    // afterwards.
    SetBusy(true);
    std::uint64_t ticket = BeginLoad();
    auto done = [this, ticket](const ServiceResult& r) {
        if (!Current(ticket)) return;
        SetBusy(false);
        if (r.ok) {
            // Finish rather than Close, which would run OnCancelled and tell the service the
            // sign-in was given up.
            Finish();
            return;
        }
        if (engine::InputField* p = FieldOf("PasswordInputField")) p->SetText("", false);
        ShowError(Explain(r));
    };
    if (create)
        s->CreateAccount(name->text(), password->text(), done);
    else
        s->SignInWithPassword(name->text(), password->text(), done);
}

void SignInScreen::SetBusy(bool busy) {
    mBusy = busy;
    if (engine::GameObject* mark = Child("BusyMark")) mark->SetActive(busy);
}

}  // namespace quenlit::platform
