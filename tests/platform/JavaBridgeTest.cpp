/*
 * Drives the Java bridge from the calling side: statics through AndroidJavaClass, instances
 * through AndroidJavaObject, results as JavaValue. A failing call throws nothing in C++; it leaves
 * an exception pending in JavaBridge, where it outlives the object that caused it and holds back
 * later calls until ExceptionClear takes it. Both tests therefore end by checking that nothing is
 * left pending.
 */
#include <gtest/gtest.h>

#include "platform/AndroidIntent.h"
#include "platform/AndroidJavaClass.h"
#include "platform/AndroidJavaObject.h"
#include "platform/JavaBridge.h"

namespace quenlit::platform {
namespace {

TEST(JavaBridge, AFailedCallLeavesAPendingExceptionThatSkipsTheCallsAfterIt) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* exception;
    };
    for (const Case& c : {Case{"unknown class", [] { AndroidJavaObject("android.content.Nothing"); }, "java.lang.ClassNotFoundException"},
                          Case{"unknown static field", [] { AndroidJavaClass(AndroidIntent::CLASS_NAME).GetStatic("ACTION_FLY"); },
                               "java.lang.NoSuchFieldError"},
                          Case{"unknown method", [] { AndroidJavaObject(AndroidIntent::CLASS_NAME).Call("setColour", "red"); },
                               "java.lang.NoSuchMethodError"},
                          Case{"wrong argument types", [] { AndroidJavaObject(AndroidIntent::CLASS_NAME).Call("putExtra", "k", 3); },
                               "java.lang.NoSuchMethodError"},
                          Case{"call on null", [] { AndroidJavaObject(JavaValue::ObjectRef()).Call("setType", "text/plain"); },
                               "java.lang.NullPointerException"}}) {
        SCOPED_TRACE(c.what);
        c.fail();
        // Without a pending exception the rest of the case would prove nothing, so the test stops
        // here.
        ASSERT_TRUE(JavaBridge::ExceptionCheck());
        // While it is pending nothing else runs, as Java would have left the method.
        AndroidJavaObject intent(AndroidIntent::CLASS_NAME);
        EXPECT_TRUE(intent.isNull());
        // Returns the text and ends the pending state in one step, which lets the next case start
        // fresh.
        std::string text = JavaBridge::ExceptionClear();
        // rfind from position 0 can match only at the very start: the text must open with the
        // class name and may go on with a message.
        EXPECT_EQ(text.rfind(c.exception, 0), 0u) << text;
        EXPECT_FALSE(JavaBridge::ExceptionCheck());
    }
}

TEST(JavaBridge, AnIntentKeepsWhatItWasGivenAndItsSettersReturnItself) {
    AndroidJavaClass intentClass(AndroidIntent::CLASS_NAME);
    AndroidJavaObject intent(AndroidIntent::CLASS_NAME);
    JavaValue self = intent.Call("setAction", intentClass.GetStatic("ACTION_SEND"));
    EXPECT_EQ(self.AsObject(), intent.object());
    intent.Call("putExtra", intentClass.GetStatic("EXTRA_TEXT"), "https://store.example/quenlit");
    EXPECT_EQ(intent.Call("getAction").AsString(), "android.intent.action.SEND");
    EXPECT_EQ(intent.Call("getStringExtra", AndroidIntent::EXTRA_TEXT).AsString(), "https://store.example/quenlit");
    // Reading an extra that was never put gives null and, as the next line checks, raises nothing.
    EXPECT_TRUE(intent.Call("getStringExtra", AndroidIntent::EXTRA_SUBJECT).isNull());
    EXPECT_FALSE(JavaBridge::ExceptionCheck());
}

}  // namespace
}  // namespace quenlit::platform
