// Every preference key the game persists, each with the value a missing key reads as.
// The key texts are what lies on players' disks: renaming one silently loses what was
// saved under it, so they never change.
#pragma once

#include <string>

namespace quenlit {

// Sound on or off, switched from the main menu (bool).
inline constexpr const char* PREF_SOUND = "pref_sound";
inline constexpr bool PREF_SOUND_DEFAULT = true;

// Board size last chosen for a one-device game (int, boxes per side).
inline constexpr const char* PREF_SINGLEPLAYER_BOARD_SIZE = "singleplayer_board_size";
inline constexpr int PREF_SINGLEPLAYER_BOARD_SIZE_DEFAULT = 5;

// Whether the computer opponent was on in the last one-device game (int 1/0).
inline constexpr const char* PREF_AI_TOGGLE_IS_ON = "ai_toggle_is_on";
inline constexpr int PREF_AI_TOGGLE_IS_ON_DEFAULT = 1;

// The computer opponent's level last played (int: 0 Classic, 1 Hard, 2 Expert).
inline constexpr const char* PREF_OPPONENT_LEVEL = "opponent_level";
inline constexpr int PREF_OPPONENT_LEVEL_DEFAULT = 0;

// Whether the board marks the side drawn last and puts the owner's initial in each box (bool).
inline constexpr const char* PREF_BOARD_MARKS = "board_marks";
inline constexpr bool PREF_BOARD_MARKS_DEFAULT = true;

// The colours of the two players in a one-device game (float channels, 0 to 1).
inline constexpr const char* PREF_SINGLEPLAYER_PLAYER_1_COLOR_R = "singleplayer_player_1_color_r";
inline constexpr const char* PREF_SINGLEPLAYER_PLAYER_1_COLOR_G = "singleplayer_player_1_color_g";
inline constexpr const char* PREF_SINGLEPLAYER_PLAYER_1_COLOR_B = "singleplayer_player_1_color_b";
inline constexpr const char* PREF_SINGLEPLAYER_PLAYER_2_COLOR_R = "singleplayer_player_2_color_r";
inline constexpr const char* PREF_SINGLEPLAYER_PLAYER_2_COLOR_G = "singleplayer_player_2_color_g";
inline constexpr const char* PREF_SINGLEPLAYER_PLAYER_2_COLOR_B = "singleplayer_player_2_color_b";
inline constexpr float PREF_SINGLEPLAYER_PLAYER_1_COLOR_R_DEFAULT = 0.0f;
inline constexpr float PREF_SINGLEPLAYER_PLAYER_1_COLOR_G_DEFAULT = 0.7921569f;
inline constexpr float PREF_SINGLEPLAYER_PLAYER_1_COLOR_B_DEFAULT = 1.0f;
inline constexpr float PREF_SINGLEPLAYER_PLAYER_2_COLOR_R_DEFAULT = 1.0f;
inline constexpr float PREF_SINGLEPLAYER_PLAYER_2_COLOR_G_DEFAULT = 0.2431373f;
inline constexpr float PREF_SINGLEPLAYER_PLAYER_2_COLOR_B_DEFAULT = 0.2431373f;

// "singleplayer_player_<player>_color_<channel>" for player 1 or 2 and channel 'r', 'g' or 'b'.
inline std::string SingleplayerPlayerColorKey(int player, char channel) {
    return "singleplayer_player_" + std::to_string(player) + "_color_" + channel;
}

// The default of that key; 0 for a player or channel the game does not have.
inline constexpr float SingleplayerPlayerColorDefault(int player, char channel) {
    if (player == 1) {
        if (channel == 'r') return PREF_SINGLEPLAYER_PLAYER_1_COLOR_R_DEFAULT;
        if (channel == 'g') return PREF_SINGLEPLAYER_PLAYER_1_COLOR_G_DEFAULT;
        if (channel == 'b') return PREF_SINGLEPLAYER_PLAYER_1_COLOR_B_DEFAULT;
    } else if (player == 2) {
        if (channel == 'r') return PREF_SINGLEPLAYER_PLAYER_2_COLOR_R_DEFAULT;
        if (channel == 'g') return PREF_SINGLEPLAYER_PLAYER_2_COLOR_G_DEFAULT;
        if (channel == 'b') return PREF_SINGLEPLAYER_PLAYER_2_COLOR_B_DEFAULT;
    }
    return 0.0f;
}

// Palette index of this device's colour in networked games (int). Its default depends on
// who reads it: the setup screen's picker starts at 15; a new local participant takes 14
// as player 1 and 21 as player 2.
inline constexpr const char* PREF_ONLINE_GAME_PLAYER_COLOR_INDEX = "online_game_player_color_index";
inline constexpr int PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PICKER_DEFAULT = 15;
inline constexpr int PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PLAYER_1_DEFAULT = 14;
inline constexpr int PREF_ONLINE_GAME_PLAYER_COLOR_INDEX_PLAYER_2_DEFAULT = 21;

// Palette index for the local participant once it picks a player number (int). Nothing
// writes these keys, so in practice the defaults are the colours.
inline std::string MultiplayerParticipantColorIndexKey(int playerNumber) {
    return "multiplayer_participant" + std::to_string(playerNumber) + "_color_index";
}
inline constexpr int MultiplayerParticipantColorIndexDefault(int playerNumber) {
    constexpr int kDefaults[] = {9, 42, 22, 15, 27};
    return playerNumber >= 1 && playerNumber <= 5 ? kDefaults[playerNumber - 1] : 3;
}

// The name this device goes by in networked games (string).
inline constexpr const char* PREF_MULTIPLAYER_MY_PARTICIPANT_NAME = "multiplayer_my_participant_name";
inline constexpr const char* PREF_MULTIPLAYER_MY_PARTICIPANT_NAME_DEFAULT = "Player";

// The board size last requested in a networked game (int, boxes per side).
inline constexpr const char* PREF_RBS = "rbs";
inline constexpr int PREF_RBS_DEFAULT = 5;

// Streaks of consecutive wins, online and on one device, for the achievements (int).
inline constexpr const char* PREF_ONLINE_GAME_WINS_IN_A_ROW = "online_game_wins_in_a_row";
inline constexpr int PREF_ONLINE_GAME_WINS_IN_A_ROW_DEFAULT = 0;
inline constexpr const char* PREF_SINGLEPLAYER_WINS_IN_A_ROW = "singleplayer_wins_in_a_row";
inline constexpr int PREF_SINGLEPLAYER_WINS_IN_A_ROW_DEFAULT = 0;

// The last leaderboard scores posted, used when the service's own score cannot be read (int).
inline constexpr const char* PREF_ONLINE_GAME_LEADERBOARD_SCORE = "online_game_leaderboard_score";
inline constexpr int PREF_ONLINE_GAME_LEADERBOARD_SCORE_DEFAULT = 0;
inline constexpr const char* PREF_SINGLEPLAYER_LEADERBOARD_SCORE = "singleplayer_leaderboard_score";
inline constexpr int PREF_SINGLEPLAYER_LEADERBOARD_SCORE_DEFAULT = 0;

// Whether the last games-service sign-in succeeded, so start-up signs in silently (int 1/0).
inline constexpr const char* PREF_GOOGLE_PLUS_AUTO_SIGN_IN = "google_plus_auto_sign_in";
inline constexpr int PREF_GOOGLE_PLUS_AUTO_SIGN_IN_DEFAULT = 0;

// The player's "Share usage statistics" switch (bool): off, no usage event is kept or sent.
inline constexpr const char* PREF_SHARE_USAGE_STATISTICS = "share_usage_statistics";
inline constexpr bool PREF_SHARE_USAGE_STATISTICS_DEFAULT = true;

// Error reports not yet sent: "script,method,message" joined by ';' (string).
inline constexpr const char* PREF_ERROR = "error";
inline constexpr const char* PREF_ERROR_DEFAULT = "";

}  // namespace quenlit
