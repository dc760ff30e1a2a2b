/*
 * Pins preference key texts and defaults against literals written out here, so a changed constant
 * fails a test instead of silently pointing at another stored entry. The first test walks a table
 * of constants beside a parallel list of expected defaults. The second checks the functions that
 * build keys and defaults from a number: the colour ones against the named constants, the
 * participant ones against literal texts, with numbers outside 0 to 5 included.
 */
#include "util/PrefKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace quenlit {
namespace {

// The key texts are on players' disks: a typo here would lose their settings.
TEST(PrefKeys, EveryKeyHasItsStoredNameAndDefault) {
    using Default = std::variant<bool, int, float, std::string>;
    const struct {
        const char* key;
        const char* stored;
        Default value;
    } keys[] = {
        {PREF_SOUND, "pref_sound", PREF_SOUND_DEFAULT},
        {PREF_SINGLEPLAYER_BOARD_SIZE, "singleplayer_board_size", PREF_SINGLEPLAYER_BOARD_SIZE_DEFAULT},
        {PREF_AI_TOGGLE_IS_ON, "ai_toggle_is_on", PREF_AI_TOGGLE_IS_ON_DEFAULT},
        {PREF_SINGLEPLAYER_PLAYER_1_COLOR_R, "singleplayer_player_1_color_r", PREF_SINGLEPLAYER_PLAYER_1_COLOR_R_DEFAULT},
        {PREF_SINGLEPLAYER_PLAYER_1_COLOR_G, "singleplayer_player_1_color_g", PREF_SINGLEPLAYER_PLAYER_1_COLOR_G_DEFAULT},
        {PREF_SINGLEPLAYER_PLAYER_1_COLOR_B, "singleplayer_player_1_color_b", PREF_SINGLEPLAYER_PLAYER_1_COLOR_B_DEFAULT},
        {PREF_SINGLEPLAYER_PLAYER_2_COLOR_R, "singleplayer_player_2_color_r", PREF_SINGLEPLAYER_PLAYER_2_COLOR_R_DEFAULT},
        {PREF_SINGLEPLAYER_PLAYER_2_COLOR_G, "singleplayer_player_2_color_g", PREF_SINGLEPLAYER_PLAYER_2_COLOR_G_DEFAULT},
        {PREF_SINGLEPLAYER_PLAYER_2_COLOR_B, "singleplayer_player_2_color_b", PREF_SINGLEPLAYER_PLAYER_2_COLOR_B_DEFAULT},
        {PREF_ONLINE_GAME_PLAYER_COLOR_INDEX, "online_game_player_color_index",
         PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PICKER_DEFAULT},
        {PREF_MULTIPLAYER_MY_PARTICIPANT_NAME, "multiplayer_my_participant_name",
         std::string(PREF_MULTIPLAYER_MY_PARTICIPANT_NAME_DEFAULT)},
        {PREF_RBS, "rbs", PREF_RBS_DEFAULT},
        {PREF_ONLINE_GAME_WINS_IN_A_ROW, "online_game_wins_in_a_row", PREF_ONLINE_GAME_WINS_IN_A_ROW_DEFAULT},
        {PREF_SINGLEPLAYER_WINS_IN_A_ROW, "singleplayer_wins_in_a_row", PREF_SINGLEPLAYER_WINS_IN_A_ROW_DEFAULT},
        {PREF_ONLINE_GAME_LEADERBOARD_SCORE, "online_game_leaderboard_score",
         PREF_ONLINE_GAME_LEADERBOARD_SCORE_DEFAULT},
        {PREF_SINGLEPLAYER_LEADERBOARD_SCORE, "singleplayer_leaderboard_score",
         PREF_SINGLEPLAYER_LEADERBOARD_SCORE_DEFAULT},
        {PREF_GOOGLE_PLUS_AUTO_SIGN_IN, "google_plus_auto_sign_in", PREF_GOOGLE_PLUS_AUTO_SIGN_IN_DEFAULT},
        {PREF_ERROR, "error", std::string(PREF_ERROR_DEFAULT)},
    };
    // Matched to the rows of keys by index: entry 9, the int 15, belongs to
    // online_game_player_color_index. A new row needs its value at the same place here.
    const Default expected[] = {true, 5, 1, 0.0f, 0.7921569f, 1.0f, 1.0f, 0.2431373f, 0.2431373f, 15,
                                std::string("Player"), 5, 0, 0, 0, 0, 0, std::string()};
    // Has to stop the test on a mismatch, since the loop uses one index for both arrays and would
    // read past the end of the shorter one.
    ASSERT_EQ(std::size(keys), std::size(expected));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i].stored);
        EXPECT_STREQ(keys[i].key, keys[i].stored);
        // Variants are equal only if they hold the same alternative, so the type is checked along
        // with the value: ai_toggle_is_on must be the int 1, and a bool true there would fail.
        EXPECT_EQ(keys[i].value, expected[i]);
    }
    // The table holds just the picker default, 15, for this key, so its two other defaults are
    // checked by themselves.
    EXPECT_EQ(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PLAYER_1_DEFAULT, 14);
    EXPECT_EQ(PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PLAYER_2_DEFAULT, 21);
}

TEST(PrefKeys, BuiltKeysMatchTheNamedOnesAndTheirDefaults) {
    const char* named[2][3] = {
        {PREF_SINGLEPLAYER_PLAYER_1_COLOR_R, PREF_SINGLEPLAYER_PLAYER_1_COLOR_G, PREF_SINGLEPLAYER_PLAYER_1_COLOR_B},
        {PREF_SINGLEPLAYER_PLAYER_2_COLOR_R, PREF_SINGLEPLAYER_PLAYER_2_COLOR_G, PREF_SINGLEPLAYER_PLAYER_2_COLOR_B}};
    const float defaults[2][3] = {{0.0f, 0.7921569f, 1.0f}, {1.0f, 0.2431373f, 0.2431373f}};
    const char channels[] = {'r', 'g', 'b'};
    for (int p = 1; p <= 2; ++p)
        for (int c = 0; c < 3; ++c) {
            // Players count from 1 and the rows from 0: p = 2 with 'g' must give the text in
            // named[1][1] and the default 0.2431373f.
            EXPECT_EQ(SingleplayerPlayerColorKey(p, channels[c]), named[p - 1][c]);
            EXPECT_EQ(SingleplayerPlayerColorDefault(p, channels[c]), defaults[p - 1][c]);
        }

    // 6 and -1 get the colour index 3, the same as participant 0, while the key is still built
    // from the number as given, minus sign included.
    const struct {
        int number;
        const char* key;
        int colorIndex;
    } participants[] = {{0, "multiplayer_participant0_color_index", 3},
                        {1, "multiplayer_participant1_color_index", 9},
                        {2, "multiplayer_participant2_color_index", 42},
                        {3, "multiplayer_participant3_color_index", 22},
                        {4, "multiplayer_participant4_color_index", 15},
                        {5, "multiplayer_participant5_color_index", 27},
                        {6, "multiplayer_participant6_color_index", 3},
                        {-1, "multiplayer_participant-1_color_index", 3}};
    for (const auto& p : participants) {
        SCOPED_TRACE(p.number);
        EXPECT_EQ(MultiplayerParticipantColorIndexKey(p.number), p.key);
        EXPECT_EQ(MultiplayerParticipantColorIndexDefault(p.number), p.colorIndex);
    }
}

}  // namespace
}  // namespace quenlit
