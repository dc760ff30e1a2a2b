/*
 * Checks who is called, in what order and with what payload when an event is raised through
 * EventHandler. A test subscribes bound Listener methods to an event's list, raises the event by
 * its static function, and compares the journal the listeners append to with what it expects. The
 * fixture makes a new World current for each test, and since the lists belong to the current
 * World, no subscription carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventHandler.h"
#include "engine/World.h"

namespace quenlit {
namespace {

// Appends its name in a form that tells which method ran: "a" from OnBox, "a:7" from OnSide(7) and
// "a-other" from OnOther.
struct Listener {
    std::vector<std::string>* journal;
    std::string name;
    Listener* victim = nullptr;  // unsubscribed by this one during a raise
    void OnBox() {
        journal->push_back(name);
        if (victim) EventHandler::onBoxFilled().Unsubscribe(Bind<&Listener::OnBox>(victim));
    }
    void OnSide(int id) { journal->push_back(name + ":" + std::to_string(id)); }
    void OnOther() { journal->push_back(name + "-other"); }
};

class EventHandlerTest : public ::testing::Test {
protected:
    engine::World world;
    // Declared after world so that it is destroyed first, while the world it made current still
    // exists.
    engine::World::Scope scope{world};
    std::vector<std::string> journal;
};

TEST_F(EventHandlerTest, RaisingWithoutSubscribersDoesNothing) {
    EventHandler::OnBoxFilled();
    EventHandler::OnSideClicked(3);
    EventHandler::InternetConnectionStatusChanged(true);
    EXPECT_EQ(EventHandler::onBoxFilled().count(), 0u);
}

TEST_F(EventHandlerTest, HandlersRunInSubscriptionOrderWithThePayload) {
    Listener a{&journal, "a"}, b{&journal, "b"};
    EventHandler::onSideClicked().Subscribe(Bind<&Listener::OnSide>(&a));
    EventHandler::onSideClicked().Subscribe(Bind<&Listener::OnSide>(&b));
    EventHandler::OnSideClicked(7);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:7", "b:7"}));
}

TEST_F(EventHandlerTest, AnUnsubscribeDuringARaiseTakesEffectOnlyFromTheNextRaise) {
    Listener b{&journal, "b"};
    // a is subscribed first and removes b in the middle of the raise, before b has had its turn.
    Listener a{&journal, "a", &b};
    EventHandler::onBoxFilled().Subscribe(Bind<&Listener::OnBox>(&a));
    EventHandler::onBoxFilled().Subscribe(Bind<&Listener::OnBox>(&b));
    EventHandler::OnBoxFilled();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
    journal.clear();
    // Here a unsubscribes b a second time; with b no longer on the list that changes nothing.
    EventHandler::OnBoxFilled();
    EXPECT_EQ(journal, (std::vector<std::string>{"a"}));
}

TEST_F(EventHandlerTest, ASubscribeDuringARaiseIsNotCalledInThatRaise) {
    struct Adder {
        std::vector<std::string>* journal;
        Listener* late;
        void OnBox() {
            journal->push_back("adder");
            EventHandler::onBoxFilled().Subscribe(Bind<&Listener::OnBox>(late));
        }
    };
    Listener late{&journal, "late"};
    Adder adder{&journal, &late};
    EventHandler::onBoxFilled().Subscribe(Bind<&Adder::OnBox>(&adder));
    EventHandler::OnBoxFilled();
    // A raise calls the list as it stood when the raise began, so late leaves no entry.
    EXPECT_EQ(journal, (std::vector<std::string>{"adder"}));
}

TEST_F(EventHandlerTest, DoubleSubscriptionCallsTwiceAndOneUnsubscribeLeavesOne) {
    Listener a{&journal, "a"};
    auto h = Bind<&Listener::OnBox>(&a);
    EventHandler::onBoxFilled().Subscribe(h);
    EventHandler::onBoxFilled().Subscribe(h);
    EventHandler::OnBoxFilled();
    EXPECT_EQ(journal.size(), 2u);
    // Takes away one of the two equal entries, so the next raise writes one "a", not two and not
    // none.
    EventHandler::onBoxFilled().Unsubscribe(h);
    journal.clear();
    EventHandler::OnBoxFilled();
    EXPECT_EQ(journal, (std::vector<std::string>{"a"}));
}

TEST_F(EventHandlerTest, UnsubscribeMatchesTargetAndFunctionOnly) {
    Listener a{&journal, "a"}, b{&journal, "b"};
    EventHandler::onNextPlayer().Subscribe(Bind<&Listener::OnOther>(&a));
    // Another target, or another function of the same target, is not the subscription.
    EventHandler::onNextPlayer().Unsubscribe(Bind<&Listener::OnOther>(&b));
    EventHandler::onNextPlayer().Unsubscribe(Bind<&Listener::OnBox>(&a));
    EventHandler::OnNextPlayer();
    EXPECT_EQ(journal, (std::vector<std::string>{"a-other"}));
}

TEST_F(EventHandlerTest, EachWorldHasItsOwnLists) {
    Listener a{&journal, "a"};
    EventHandler::onBoxFilled().Subscribe(Bind<&Listener::OnBox>(&a));
    engine::World other("other");
    {
        engine::World::Scope s(other);
        // a was subscribed under the fixture's world, so this raise must not reach it. Once s is
        // gone that world is current again and the same raise does.
        EventHandler::OnBoxFilled();
    }
    EXPECT_TRUE(journal.empty());
    EventHandler::OnBoxFilled();
    EXPECT_EQ(journal.size(), 1u);
}

}  // namespace
}  // namespace quenlit
