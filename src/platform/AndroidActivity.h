// Stand-in for the engine's current Android activity, read as the static field
// "currentActivity" of HOST_CLASS_NAME. Its "startActivity" takes a text share intent
// (ACTION_SEND, "text/plain") the way a share target would here: the subject and the
// text go to the clipboard as "subject\ntext" and the harness log notes a `share`
// event. An intent nothing can take raises ActivityNotFoundException, as Android does.
#pragma once

#include <string>
#include <vector>

#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"

namespace quenlit::platform {

class AndroidActivity : public JavaObject {
public:
    static constexpr const char* CLASS_NAME = "android.app.Activity";
    static constexpr const char* HOST_CLASS_NAME = "quenlit.engine.GameActivity";

    // The host class's registry entry: no constructor, the static "currentActivity".
    static JavaBridge::JavaClass HostDefinition();

    std::string className() const override { return CLASS_NAME; }
    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) override;

private:
    void StartActivity(const JavaValue& intent);
};

}  // namespace quenlit::platform
