// The settings screen's radio switches reach the stand-ins: switching Wi-Fi off there
// while the Wi-Fi Direct screen is up ends it as a phone's own switch would, and the LAN
// switch sends the next Wi-Fi Direct screen's device to the network instead of the folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/Toggle.h"
#include "platform/wifip2p/LocalWifiP2p.h"
#include "platform/wifip2p/WifiRendezvous.h"
#include "support/ShellDevice.h"
#include "util/Config.h"

namespace quenlit::test {
namespace {

class SettingsRadios : public ::testing::Test {
protected:
    SettingsRadios() {
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        platform::LocalWifiP2p::Install(*d.world, {"Phone", dir.string(), true, false, ""});
    }
    ~SettingsRadios() override {
        platform::LocalWifiP2p::Uninstall();  // Wi-Fi back on for whoever comes next
        Config::Set(Config::LAN, "off");
        std::filesystem::remove_all(dir);
    }
    // The stand-in answers from its own thread in wall time, while this clock runs as fast
    // as it can: wait in wall time for what it reports.
    bool seen(const std::string& ev, const std::string& key, const std::string& value) {
        for (int i = 0; i < 1000; ++i) {
            for (auto& e : d.Events(ev))
                if (ShellDevice::Text(e, key.c_str()) == value) return true;
            d.Run({"frames 1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quenlit-radios-" + std::to_string(::getpid()));
    ShellDevice d;
};

TEST_F(SettingsRadios, WifiSwitchedOffInTheSettingsEndsTheWifiDirectScreen) {
    d.Run({"call MainMenuUI.WifiGame"});
    ASSERT_TRUE(seen("wifi", "callback", "onInitialized"));
    ASSERT_TRUE(d.IsOpen("WifiP2pUI"));

    d.At("SettingsUI/Rows/RadioRow/WifiToggle")->GetComponent<engine::Toggle>()->SetIsOn(false);
    ASSERT_TRUE(seen("toast", "text", "Wi-Fi disabled"));
    EXPECT_TRUE(d.IsOpen("MainMenuUI"));
    EXPECT_FALSE(d.IsOpen("WifiP2pUI"));
}

TEST_F(SettingsRadios, TheLanSwitchSendsTheNextWifiDirectDeviceToTheNetwork) {
    d.At("SettingsUI/Rows/SoundRow/LanToggle")->GetComponent<engine::Toggle>()->SetIsOn(true);
    EXPECT_TRUE(Config::IsOn(Config::LAN));
    d.Run({"call MainMenuUI.WifiGame"});
    ASSERT_TRUE(seen("wifi", "callback", "onInitialized"));
    // On this computer it would be listed in the folder by now.
    EXPECT_TRUE(platform::WifiRendezvous(dir.string()).LiveRecords().empty());
}

}  // namespace
}  // namespace quenlit::test
