#include "ui/Error.h"

#include <cstdio>

#include "engine/World.h"
#include "ui/GameManager.h"
#include "ui/Toast.h"

namespace quenlit {

Error::Error(std::string script, std::string method, std::string message)
    : mScript(std::move(script)), mMethod(std::move(method)), mMessage(std::move(message)) {
    std::fprintf(stderr, "quenlit: error in %s.%s: %s\n", mScript.c_str(), mMethod.c_str(), mMessage.c_str());
    engine::World* w = engine::World::CurrentOrNull();
    if (!w) return;
    w->Log("error", {{"script", mScript}, {"method", mMethod}, {"code", mMessage}});
    // Outside a running scene (a bare test World) there is nobody to post or to tell.
    if (GameManager* gm = w->Instance<GameManager>()) gm->SendError(mScript, mMethod, mMessage);
    // One apology on screen is enough: a burst of failures (a peer sending junk) would
    // otherwise queue the same toast for minutes.
    static const std::string kSorry = "Sorry, error occurred";
    if (Toast* toast = w->Instance<Toast>(); toast && !toast->Pending(kSorry)) toast->Show(kSorry, Toast::DURATION_SHORT);
}

}  // namespace quenlit
