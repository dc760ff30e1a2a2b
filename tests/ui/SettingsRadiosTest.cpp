// The settings screen's radio switches reach the stand-ins: switching Wi-Fi off there
// while the Wi-Fi Direct screen is up ends it as a phone's own switch would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/Toggle.h"
#include "platform/wifip2p/LocalWifiP2p.h"
#include "support/ShellDevice.h"

namespace quenlit::test {
namespace {

TEST(SettingsRadios, WifiSwitchedOffInTheSettingsEndsTheWifiDirectScreen) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quenlit-radios-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    struct CleanUp {
        std::filesystem::path dir;
        ~CleanUp() {
            platform::LocalWifiP2p::Uninstall();  // Wi-Fi back on for whoever comes next
            std::filesystem::remove_all(dir);
        }
    } cleanUp{dir};
    ShellDevice d;
    // The stand-in answers from its own thread in wall time, while this clock runs as fast
    // as it can: wait in wall time for what it reports.
    auto seen = [&](const std::string& ev, const std::string& key, const std::string& value) {
        for (int i = 0; i < 1000; ++i) {
            for (auto& e : d.Events(ev))
                if (ShellDevice::Text(e, key.c_str()) == value) return true;
            d.Run({"frames 1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    platform::LocalWifiP2p::Install(*d.world, {"Phone", dir.string(), true, false, ""});
    d.Run({"call MainMenuUI.WifiGame"});
    ASSERT_TRUE(seen("wifi", "callback", "onInitialized"));
    ASSERT_TRUE(d.IsOpen("WifiP2pUI"));

    d.At("SettingsUI/Rows/RadioRow/WifiToggle")->GetComponent<engine::Toggle>()->SetIsOn(false);
    ASSERT_TRUE(seen("toast", "text", "Wi-Fi disabled"));
    EXPECT_TRUE(d.IsOpen("MainMenuUI"));
    EXPECT_FALSE(d.IsOpen("WifiP2pUI"));
}

}  // namespace
}  // namespace quenlit::test
