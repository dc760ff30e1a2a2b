// The service's sign-in screen: a name and a password, "Sign in" for an account that
// exists and "Create account" for a new one. A failure is shown on the screen, under the
// fields, and the password is cleared; success closes it. Closing it gives the sign-in up.
#pragma once

#include <string>

#include "platform/gamesservice/ServiceScreen.h"

namespace quenlit::platform {

class SignInScreen : public ServiceScreen {
public:
    void SignIn();
    void CreateAccount();
    bool busy() const { return mBusy; }

protected:
    void OnOpened() override;
    void OnCancelled() override;

private:
    void Submit(bool create);
    void SetBusy(bool busy);
    bool mBusy = false;
};

}  // namespace quenlit::platform
