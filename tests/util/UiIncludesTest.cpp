// The screens sit on top: the rules, the match and the radio bridges reach them only
// through the interfaces the application registers, never by including them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(UiIncludes, CoreMultiplayerAndConnectivityIncludeNothingFromTheScreens) {
    std::vector<std::string> offenders;
    for (const char* folder : {"src/core", "src/multiplayer", "src/connectivity", "src/util", "src/engine", "src/services"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(QUENLIT_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line))
                if (line.starts_with("#include \"ui/")) offenders.push_back(entry.path().string() + ": " + line);
        }
    }
    EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

}  // namespace
