/*
 * Checks the saved form of a game: a record reads back as written, a damaged or impossible one is
 * refused with a reason, and the store and the text kept between saves agree with it. SmallGame
 * gives a valid record that most tests alter slightly to make their cases. Records pass through
 * Serialize and Parse directly, through a GameStore on files held in memory, or through
 * RecordText, whose output must equal Serialize's.
 */
#include <gtest/gtest.h>

#include "core/GameRecord.h"
#include "core/GameStore.h"
#include "core/RecordText.h"
#include "engine/FileStore.h"

namespace quenlit::test {
namespace {

// A 2x2 game with a box taken: player 0 keeps the turn after closing box (0,0).
GameRecord SmallGame() {
    GameRecord r;
    r.size = 2;
    r.ai = true;
    r.level = OpponentLevel::Expert;
    r.names = {"You", "AI"};
    r.colors = {engine::Color{0, 0.7921569f, 1, 1}, engine::Color{1, 0.2431373f, 0.2431373f, 1}};
    r.hints = 2;
    r.aiStartSide = 2;
    r.firstMove = false;
    // Each move is a side and its player. Sides 0, 2, 3 and 5 bound box (0,0), so the last move
    // closes it for player 1, who would move next.
    r.moves = {{0, 0}, {2, 1}, {3, 0}, {5, 1}};
    return r;
}

TEST(GameRecordTest, ARecordReadsBackAsWrittenNamesOfAnyBytesIncluded) {
    GameRecord r = SmallGame();
    r.networked = true;
    r.local = 1;
    // A percent sign, angle brackets, a trailing space, a tab and bytes outside ASCII: characters
    // that a text format made of lines and words could lose or misread if they were written as
    // they are.
    r.names = {"100% <b>Ann</b> ", "Zo\xC3\xAB\tx"};
    std::string error;
    std::optional<GameRecord> back = GameRecord::Parse(r.Serialize(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->Replayed().score, (std::array<int, 2>{0, 1})) << "the fourth side closed box (0,0) for player 1";
}

TEST(GameRecordTest, ADamagedOrImpossibleRecordIsRefusedWithItsReason) {
    const std::string good = SmallGame().Serialize();
    std::string flipped = good;
    // One letter changes case and the length stays the same, so only the checksum can tell.
    flipped[flipped.find("hints 2")] = 'H';
    // This record and the three after it go through Serialize and so carry a matching check line;
    // it is their content that must be refused.
    GameRecord wrongTurn = SmallGame();
    // The first side closes no box, so the second move belongs to player 1.
    wrongTurn.moves[1].player = 0;
    GameRecord twice = SmallGame();
    twice.moves[2].side = 2;
    GameRecord offBoard = SmallGame();
    // A 2x2 board has 12 sides, numbered 0 to 11, so 12 is the first id off the board.
    offBoard.moves[0].side = 12;
    GameRecord big = SmallGame();
    big.size = 16;
    struct Case {
        std::string text;
        const char* says;
    };
    for (const Case& c : {Case{"", "empty"}, Case{good.substr(0, good.size() - 1), "truncated"},
                          Case{good.substr(0, good.find("check")), "check line is missing"}, Case{flipped, "checksum does not match"},
                          Case{"quenlit-game 7\n" + good.substr(good.find('\n') + 1), "version 7"}, Case{"hello\n", "not a game record"},
                          Case{wrongTurn.Serialize(), "given to player 0 on player 1's turn"}, Case{twice.Serialize(), "already drawn"},
                          Case{offBoard.Serialize(), "a side of this board"}, Case{big.Serialize(), "2 to 15"}}) {
        std::string error;
        EXPECT_FALSE(GameRecord::Parse(c.text, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(GameRecordTest, TheStoreKeepsTheNewestHundredAndOneGameInProgress) {
    engine::FileStore files;  // in memory
    GameStore store(files);
    for (int i = 0; i < 103; ++i) {
        GameRecord r = SmallGame();
        // hints serves as a serial number: of 0 to 102 the oldest three, 0 to 2, are dropped and 3
        // becomes the first.
        r.hints = i;
        // Keep, SaveInProgress and Write return something that tests true on failure, hence
        // ASSERT_FALSE for success.
        ASSERT_FALSE(store.Keep(r));
    }
    std::vector<std::string> names = store.RecordNames();
    ASSERT_EQ(names.size(), GameStore::MAX_RECORDS);
    std::string error;
    EXPECT_EQ(store.LoadRecord(names.front(), error)->hints, 3) << "the three oldest went";
    EXPECT_EQ(store.LoadRecord(names.back(), error)->hints, 102);

    // No game comes back in two situations, told apart by error: it stays empty when nothing is
    // saved and holds the reason when the saved text cannot be read.
    EXPECT_FALSE(store.InProgress(error));
    EXPECT_TRUE(error.empty()) << "none saved is no error";
    ASSERT_FALSE(store.SaveInProgress(SmallGame()));
    EXPECT_EQ(*store.InProgress(error), SmallGame());
    ASSERT_FALSE(files.Write(GameStore::IN_PROGRESS, "quenlit-game 1\nsize 2\n"));
    EXPECT_FALSE(store.InProgress(error));
    EXPECT_NE(error.find("check line"), std::string::npos) << error;
    store.ClearInProgress();
    EXPECT_FALSE(store.InProgress(error));
    EXPECT_EQ(store.RecordNames().size(), GameStore::MAX_RECORDS) << "the records are not the game in progress";
}

// The text kept between saves must be the record's own text whatever came before it:
// the next side, a side taken back, a new game whose first sides match but whose players
// do not, a changed head (a hint, a name), and a long game on the biggest board.
TEST(GameRecordTest, TheTextKeptBetweenSavesIsTheRecordsText) {
    GameRecord big = SmallGame();
    big.size = 15;
    big.moves.clear();
    // 37 and 480 share no factor, so each of the 480 sides of a 15x15 board comes up exactly once.
    // The players simply alternate, whatever boxes close, as only the texts are compared here.
    for (int i = 0; i < 480; ++i) big.moves.push_back({(i * 37) % 480, i % 2});
    auto first = [](GameRecord r, std::size_t n) {
        r.moves.resize(n);
        return r;
    };
    GameRecord otherPlayers = first(SmallGame(), 3);
    // The same sides with the players swapped: comparing sides alone would wrongly reuse the text
    // of the two moves saved just before.
    for (GameRecord::Move& m : otherPlayers.moves) m.player = 1 - m.player;
    GameRecord hinted = SmallGame();
    hinted.hints = 9;
    GameRecord renamed = hinted;
    renamed.names[0] = "Ann 100%";
    std::vector<GameRecord> saves = {first(SmallGame(), 0), first(SmallGame(), 1), first(SmallGame(), 2), SmallGame(),
                                     first(SmallGame(), 2), SmallGame(), first(SmallGame(), 2), otherPlayers, hinted, renamed, first(SmallGame(), 0)};
    // Grows by one side and by many, up to the full board, then falls back from 480 to 100 and
    // grows again.
    for (std::size_t n : {1u, 2u, 250u, 251u, 480u, 100u, 101u}) saves.push_back(first(big, n));
    // One object takes all the saves in turn, so each text could be spoiled by what the save
    // before it left behind.
    RecordText text;
    for (std::size_t i = 0; i < saves.size(); ++i) EXPECT_EQ(text.Of(saves[i]), saves[i].Serialize()) << "save " << i;
}

}  // namespace
}  // namespace quenlit::test
