/*
 * Calls the Bluetooth plugin by method name over a simulated radio, and checks the types of its
 * answers, the Java exceptions that bad calls leave behind, and the frame on which its callbacks
 * run. A test builds the radio, puts devices on it, installs it and then creates or opens the
 * plugins, since a plugin belongs to a World the radio knows. Simulated time moves where a test
 * moves it, so a callback can be caught between being due and being delivered. TakeException reads
 * and clears the pending exception, which keeps one refused call from being counted as the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "platform/JavaBridge.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "support/BluetoothRadioDevice.h"

namespace quenlit::test {
namespace {

using platform::JavaBridge;
using platform::JavaValue;
using platform::SimulatedRadio;
using Strings = JavaValue::StringArray;

// Gives an empty string when nothing is pending, so comparing with "" is the check that a call
// went through.
std::string TakeException() { return JavaBridge::ExceptionCheck() ? JavaBridge::ExceptionClear() : std::string(); }

TEST(BluetoothPlugin, AnswersItsTableWithTheStatedTypes) {
    SimulatedRadio radio(1);
    SimulatedRadio::DeviceOptions shown;
    shown.hideAddress = false;
    shown.needsLocationPermission = true;
    BluetoothRadioDevice phone(radio, "5A:00:00:00:00:01", "Phone");
    BluetoothRadioDevice open(radio, "5A:00:00:00:00:02", "Open", shown);
    radio.Install();
    phone.Open();
    open.Open();
    EXPECT_TRUE(phone.Call("isAvailable").AsBool());
    EXPECT_EQ(phone.Call("getState").AsInt(), 12);
    EXPECT_EQ(phone.Call("getScanMode").AsInt(), 21);
    EXPECT_FALSE(phone.Call("isDiscovering").AsBool());
    // With the default options the plugin answers a fixed address in place of the device's own.
    // The second device turns hideAddress off and answers its real one.
    EXPECT_EQ(phone.Call("getAddress").AsString(), "02:00:00:00:00:00");
    EXPECT_EQ(open.Call("getAddress").AsString(), "5A:00:00:00:00:02");
    EXPECT_EQ(phone.Call("getName").AsString(), "Phone");
    EXPECT_FALSE(phone.Call("doNeedLocationPermission").AsBool());
    EXPECT_TRUE(open.Call("doNeedLocationPermission").AsBool());
    open.Call("requestLocationPermission");
    // The request is granted after GRANT_SECONDS of simulated time, and the extra 0.1 s puts the
    // next question after that moment.
    RunRadio(radio, {&open}, SimulatedRadio::GRANT_SECONDS + 0.1);
    EXPECT_FALSE(open.Call("doNeedLocationPermission").AsBool());
    EXPECT_EQ(TakeException(), "");
}

TEST(BluetoothPlugin, RefusesCallsJavaWouldRefuse) {
    SimulatedRadio radio(1);
    BluetoothRadioDevice phone(radio, "5A:00:00:00:00:01", "Phone");
    radio.Install();
    {
        // The plugin is made by hand rather than with Open(), so it exists but has not been
        // initialized, which the first case below needs. The scope makes the phone's World current
        // while the object is constructed.
        engine::World::Scope scope(phone.world);
        phone.plugin = std::make_unique<platform::AndroidJavaObject>(Bluetooth::PLUGIN_CLASS);
    }
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* exception;
    };
    auto proxy = JavaValue::ObjectRef(phone.proxy);
    // None of these calls may leave the plugin initialized, because the initialize after the loop
    // has to succeed.
    for (const Case& c : {
             Case{"before initialize", [&] { phone.Call("getState"); }, "java.lang.IllegalStateException"},
             Case{"initialize short of arguments", [&] { phone.Call("initialize", proxy, proxy, "Quenlit"); }, "java.lang.NoSuchMethodError"},
             Case{"a service id that is no UUID", [&] { phone.Call("initialize", proxy, proxy, "Quenlit", "not-a-uuid"); },
                  "java.lang.IllegalArgumentException"},
             Case{"unknown method", [&] { phone.Call("fly"); }, "java.lang.NoSuchMethodError"},
         }) {
        SCOPED_TRACE(c.name);
        c.call();
        // rfind from position 0 matches at the very start or not at all, so this asks for the
        // exception's class name and leaves the message after it free. With no exception pending
        // it gives npos and the check fails.
        EXPECT_EQ(TakeException().rfind(c.exception, 0), 0u);
    }
    phone.Call("initialize", proxy, proxy, "Quenlit", Bluetooth::DEFAULT_SERVICE_UUID);
    ASSERT_EQ(TakeException(), "");
    // These cases share one initialized plugin, so their order counts: "after clear" ends its use
    // and has to stay last.
    for (const Case& c : {
             Case{"address as a number", [&] { phone.Call("startClient", 5); }, "java.lang.NoSuchMethodError"},
             Case{"addresses as a string", [&] { phone.Call("sendMessage", "5A:00:00:00:00:02", "<m/>"); }, "java.lang.NoSuchMethodError"},
             Case{"seconds as a string", [&] { phone.Call("requestDiscoverable", "120"); }, "java.lang.NoSuchMethodError"},
             Case{"initialize twice", [&] { phone.Call("initialize", proxy, proxy, "Quenlit", Bluetooth::DEFAULT_SERVICE_UUID); },
                  "java.lang.IllegalStateException"},
             Case{"after clear", [&] { phone.Call("clear"), phone.Call("getState"); }, "java.lang.IllegalStateException"},
         }) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_EQ(TakeException().rfind(c.exception, 0), 0u);
    }
    // A World that is no device of the radio gets no plugin.
    engine::World stranger("stranger");
    engine::World::Scope scope(stranger);
    platform::AndroidJavaObject none(Bluetooth::PLUGIN_CLASS);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(TakeException().rfind("java.lang.IllegalStateException", 0), 0u);
}

TEST(BluetoothPlugin, CallbacksArriveOnTheOwnWorldsFrameAndNoneAfterClear) {
    SimulatedRadio radio(1);
    BluetoothRadioDevice host(radio, "5A:00:00:00:00:01", "Host");
    BluetoothRadioDevice client(radio, "5A:00:00:00:00:02", "Client");
    radio.Install();
    host.Open();
    client.Open();
    host.Call("startHost");
    client.Call("startClient", host.address);
    RunRadio(radio, {&host, &client}, 0.5);
    ASSERT_TRUE(client.proxy->Saw("onConnectedToHost(5A:00:00:00:00:01, Host)"));

    client.Call("sendMessage", Strings{host.address}, "<m>late</m>");
    radio.Advance(1);
    // Due, but the host's World has not had a frame yet.
    EXPECT_FALSE(host.proxy->Saw("onMessageReceived(5A:00:00:00:00:02, <m>late</m>)"));
    host.Call("clear");
    host.Frame();
    host.Frame();
    // Starting gathers the recorded calls that begin with this text, so the check covers any
    // message and not just the late one. The clear came after the message was due and before the
    // host's frame, and two frames have since given it the chance to slip through.
    EXPECT_TRUE(host.proxy->Starting("onMessageReceived").empty());
    // The host's clear dropped the link: the client hears of it.
    RunRadio(radio, {&client}, 0.5);
    EXPECT_TRUE(client.proxy->Saw("onDeviceDisconnected(5A:00:00:00:00:01)"));
}

}  // namespace
}  // namespace quenlit::test
