#include <gtest/gtest.h>

#include "support/GameProcesses.h"

namespace quenlit::test {
namespace {

// Named TwoProcess* so it runs alone: it paces real processes in wall time.
class TwoProcessResumeTest : public GameProcesses {};

TEST_F(TwoProcessResumeTest, AGameKilledBetweenTwoSidesGoesOnFromTheMenusContinue) {
    // Hard answers the same sides every run: 0, then 1; 23, then 2.
    pid_t first = Start("a", "game size=3 ai=on aistarts=off level=hard\nside 0\nuntil ev=side player=1\nside 23\nuntil ev=side id=2\nwait 120\n");
    ASSERT_TRUE(WaitForLog("a", "\"id\":2,\"player\":1", 30)) << Read("a.err");
    Kill(first);
    ASSERT_EQ(Sides("a"), (std::vector<std::string>{"0:0", "1:1", "23:0", "2:1"}));
    // The same device starts again: its data folder is what the killed run left.
    fs::copy(dir / "a.prefs-data", dir / "b.prefs-data", fs::copy_options::recursive);
    pid_t second = Start("b", "call MainMenuUI.Continue\ncontrols\nside 3\nuntil ev=side player=1\nquit\n");
    ASSERT_EQ(Wait(second, 60), 0) << Read("b.err");
    const std::string log = Read("b.log");
    for (const char* drawn : {"0", "1", "23", "2"})
        EXPECT_NE(log.find(std::string("\"path\":\"Side/") + drawn + "\",") , std::string::npos);
    std::vector<std::string> sides = Sides("b");
    ASSERT_EQ(sides.size(), 2u) << "the restored sides are not drawn again: " << log;
    EXPECT_EQ(sides[0], "3:0") << "the person's turn, as it was";
    // Drawn sides take no touch; the restored board's open ones do.
    auto interactable = [&log](const std::string& id) {
        std::size_t at = log.find("\"path\":\"Side/" + id + "\",");
        return at != std::string::npos && log.find("\"interactable\":true", at) < log.find('\n', at);
    };
    EXPECT_FALSE(interactable("23"));
    EXPECT_FALSE(interactable("2"));
    EXPECT_TRUE(interactable("3"));
}

}  // namespace
}  // namespace quenlit::test
