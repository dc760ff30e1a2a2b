/*
 * Puts a text share from the game on the clipboard. The game gets the activity as a static field
 * of the host class and calls startActivity on it; Call passes the intent to StartActivity, which
 * reads it back through bridge calls like those that filled it. A refusal is raised as the pending
 * Java exception, so the caller learns of it from JavaBridge and not from the returned null.
 */
#include "platform/AndroidActivity.h"

#include <memory>

#include "engine/World.h"
#include "platform/AndroidIntent.h"
#include "platform/AndroidJavaObject.h"

namespace quenlit::platform {

JavaBridge::JavaClass AndroidActivity::HostDefinition() {
    JavaBridge::JavaClass c;
    c.getStatic = [](const std::string& field) -> JavaValue {
        // The activity holds no state of its own: each read may give a fresh stand-in.
        if (field == "currentActivity") return JavaValue::ObjectRef(std::make_shared<AndroidActivity>());
        // Null is what AndroidJavaClass::GetStatic takes for an unknown field and turns into
        // NoSuchFieldError.
        return {};
    };
    return c;
}

JavaValue AndroidActivity::Call(const std::string& method, const std::vector<JavaValue>& args) {
    if (method == "startActivity" && args.size() == 1) {
        StartActivity(args[0]);
        return {};
    }
    JavaBridge::Throw("java.lang.NoSuchMethodError: android.app.Activity." + method);
    return {};
}

void AndroidActivity::StartActivity(const JavaValue& intentValue) {
    if (!intentValue.isObject()) {
        JavaBridge::Throw("java.lang.NullPointerException: startActivity with a null intent");
        return;
    }
    AndroidJavaObject intent(intentValue.AsObject());
    std::string action = intent.Call("getAction").AsString();
    std::string type = intent.Call("getType").AsString();
    // An object without getAction or getType has raised NoSuchMethodError by now; the empty
    // strings read from it must not be judged as an intent's.
    if (JavaBridge::ExceptionCheck()) return;
    engine::World* world = engine::World::CurrentOrNull();
    if (action != AndroidIntent::ACTION_SEND || type != "text/plain" || !world) {
        JavaBridge::Throw("android.content.ActivityNotFoundException: No Activity found to handle Intent { act=" + action + " typ=" + type + " }");
        return;
    }
    // A missing extra is null and reads as an empty string, so the text "hi" without a subject is
    // copied as "\nhi".
    std::string subject = intent.Call("getStringExtra", AndroidIntent::EXTRA_SUBJECT).AsString();
    std::string text = intent.Call("getStringExtra", AndroidIntent::EXTRA_TEXT).AsString();
    if (!world->platform().SetClipboardText(subject + "\n" + text)) {
        JavaBridge::Throw("android.content.ActivityNotFoundException: No Activity found to handle Intent { act=" + action + " }");
        return;
    }
    // Comes after the clipboard has accepted the text, so a refused share leaves no event.
    world->Log("share", {{"subject", subject}, {"text", text}});
}

}  // namespace quenlit::platform
