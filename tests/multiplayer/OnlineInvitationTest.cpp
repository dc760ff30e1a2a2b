// Invitations between two games through a real quenlit-server: a declined one fails the
// inviter's room and gives back the menu; one accepted in the middle of a one-device game
// clears that game and brings both players to the setup screen of the same match.
#include <gtest/gtest.h>

#include <string>

#include "core/GameController.h"
#include "multiplayer/Multiplayer.h"
#include "ui/OnlineGameInvitationUI.h"
#include "support/ServiceFixture.h"

namespace quenlit::test {
namespace {

class OnlineInvitationTest : public ServiceFixture {
protected:
    // A new account through the online screen's own sign-in.
    void OnlineSignUp(Device& d, const std::string& name) {
        d.Call("MainMenuUI.OnlineGame");
        d.Call("OnlineGameUI.SignIn");
        d.Call("GamesService.CreateAccount " + name + " secret-" + name);
        ASSERT_TRUE(Until([&] { return d.service().IsSignedIn(); })) << d.Log();
    }
    void Invite(Device& from, const std::string& name) {
        from.Call("OnlineGameUI.InviteFriends");
        from.Call("GamesService.AddFriend " + name);
        ASSERT_TRUE(Until([&] { return from.Fails("GamesService.Invite " + name).empty(); })) << from.Log();
    }
    static bool Toasted(const Device& d, const std::string& text) {
        for (const auto& e : d.events)
            if (e.ev == "toast" && engine::ValueText(*e.Find("text")) == text) return true;
        return false;
    }
    template <class T>
    static T* In(Device& d) {
        engine::World::Scope scope(d.world);
        return T::Instance();
    }
};

TEST_F(OnlineInvitationTest, ADeclinedInvitationFailsTheRoomAndOneAcceptedDuringALocalGameClearsItForTheMatch) {
    Device& ann = Add("ann");
    Device& bob = Add("bob");
    OnlineSignUp(ann, "Ann");
    OnlineSignUp(bob, "Bob");

    Invite(ann, "Bob");
    EXPECT_EQ(ann.Text("OnlineGameUI/InfoPanel/Text"), "Preparing match...");
    ASSERT_TRUE(Until([&] { return bob.Showing("OnlineGameInvitationUI") != nullptr; }));
    EXPECT_EQ(bob.Text("OnlineGameInvitationUI/Dialog/Text"), "Invitation received from <b>Ann</b>");
    bob.Call("OnlineGameInvitationUI.DeclineInvitation");
    ASSERT_TRUE(Until([&] { return Toasted(ann, "Failed to create a game"); })) << ann.Log();
    EXPECT_NE(ann.Showing("OnlineGameUI/MenuPanel/MiddlePanel"), nullptr) << "the menu is back";
    EXPECT_EQ(ann.Showing("OnlineGameUI/InfoPanel"), nullptr);
    EXPECT_EQ(In<Multiplayer>(ann)->state, Multiplayer::State::StandBy);

    bob.Run("game size=3 ai=off aistarts=off");
    bob.Run("side 0");
    Invite(ann, "Bob");
    ASSERT_TRUE(Until([&] { return bob.Showing("OnlineGameInvitationUI") != nullptr; }));
    {
        // Pressed between frames, so the room cannot have formed yet.
        engine::World::Scope scope(bob.world);
        OnlineGameInvitationUI::Instance()->AcceptInvitation();
    }
    EXPECT_EQ(bob.Showing("OnlineGameInvitationUI"), nullptr);
    EXPECT_EQ(In<GameController>(bob)->gameState, GameController::GameState::Menu);
    EXPECT_EQ(bob.Text("OnlineGameUI/InfoPanel/Text"), "Preparing match...");
    ASSERT_TRUE(Until([&] { return ann.Showing("GameSetupUI") && bob.Showing("GameSetupUI"); })) << bob.Log();
    // The inviter hosts the room and plays first; each knows the other by the service's name.
    for (Device* d : {&ann, &bob}) {
        Multiplayer* mp = In<Multiplayer>(*d);
        ASSERT_EQ(mp->participants().size(), 1u);
        EXPECT_EQ(mp->myParticipantOrNull()->selectedPlayerId, d == &ann ? 1 : 2);
        EXPECT_EQ(mp->participants()[0].name, d == &ann ? "Bob" : "Ann");
    }
    EXPECT_EQ(In<Multiplayer>(ann)->communicationRole, Multiplayer::CommunicationRole::Server);
    EXPECT_EQ(bob.Log().find("\"ev\":\"error\""), std::string::npos) << bob.Log();
}

}  // namespace
}  // namespace quenlit::test
