// The settings screen's radio switches reach the stand-ins: switching Wi-Fi off there
// while the Wi-Fi Direct screen is up ends it as a phone's own switch would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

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
    platform::LocalWifiP2p::Install(*d.world, {"Phone", dir.string(), true});
    d.Run({"call MainMenuUI.WifiGame", "until ev=wifi callback=onInitialized timeout=5"});
    ASSERT_TRUE(d.IsOpen("WifiP2pUI"));

    d.At("SettingsUI/Rows/RadioRow/WifiToggle")->GetComponent<engine::Toggle>()->SetIsOn(false);
    d.Run({"until ev=toast text=Wi-Fi_disabled timeout=5"});
    EXPECT_TRUE(d.IsOpen("MainMenuUI"));
    EXPECT_FALSE(d.IsOpen("WifiP2pUI"));
}

}  // namespace
}  // namespace quenlit::test
