// The single owner of a running game: builds the board for the chosen size, places the
// camera, turns a touch or click into a click on the side under it, shows the turn, score
// and result, plays the sounds, sends locally drawn sides to the peers, draws the peer's
// sides, and plays the computer opponent (core/ComputerOpponent.h). The rules live in one
// Board value: whose turn it is and how many boxes each player holds are its fields, and
// the board's sides and boxes read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Board.h"
#include "core/ComputerOpponent.h"
#include "core/ExpertOpponent.h"
#include "core/GameRecord.h"
#include "core/GameStore.h"
#include "core/OpponentLevel.h"
#include "core/RecordText.h"
#include "engine/Audio.h"
#include "engine/BackgroundJob.h"
#include "engine/Behaviour.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "util/PrefKeys.h"

namespace engine {
class Text;
}

namespace quenlit {

class Box;
class FireworkSpawner;
class Side;

class GameController : public engine::Behaviour {
    // First, so the names below that read it can be bound to it.
    Board mBoard;

public:
    enum class GameState { Menu = 0, Running = 1, Ended = 2 };
    enum class GameType { Singleplayer = 0, Multiplayer = 1 };
    using StartSide = quenlit::StartSide;

    static constexpr const char* PREF_SOUND = ::quenlit::PREF_SOUND;
    static constexpr int BOARD_MIN_SIZE = 2;
    static constexpr int BOARD_MAX_SIZE = 15;
    static constexpr int GAME_RESULT_WIN = 0;
    static constexpr int GAME_RESULT_DRAW = 1;
    static constexpr int GAME_RESULT_LOST = 2;
    // Declared for the scene's tuning; the computer's wait is AI_MOVE_WAIT.
    static constexpr float PIECE_MOVE_DURATION = 0.2f;
    static constexpr float FAST_PIECE_MOVE_DURATION = 0.05f;
    static constexpr float AI_DELAY = 1.0f;
    static constexpr float FAST_AI_DELAY = 0.2f;
    static constexpr float AI_MOVE_WAIT = 0.25f;
    static constexpr float INTERSTITIAL_DELAY = 5.2f;

    static GameController* Instance();
    // The controller of the piece's own world, whichever world is current.
    static GameController* Of(const engine::Component& piece);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // Fields the scene fills.
    engine::GameObject* mGamePanel = nullptr;
    engine::GameObject* mDotsPanel = nullptr;
    engine::GameObject* mSidesPanel = nullptr;
    engine::GameObject* mBoxesPanel = nullptr;
    engine::Prefab mDotTemplate, mSideTemplate, mBoxTemplate;
    engine::AudioClipMaker mSideClip;
    std::array<engine::AudioClipMaker, 2> mBoxFilledClip;
    std::array<engine::AudioClipMaker, 3> mResultClip;
    FireworkSpawner* mFireworkSpawner = nullptr;
    // The glow under the side drawn last (a sprite of the board, never a side itself).
    engine::GameObject* mLastMoveMark = nullptr;

    // Game state.
    GameState gameState = GameState::Menu;
    GameType gameType = GameType::Singleplayer;
    int& currentPlayer = mBoard.turn;  // whose turn it is, the board's own record
    std::array<engine::Color, 2> playersColor{};
    std::array<int, 2>& mPlayerFilledBoxesCount = mBoard.score;
    bool firstMove = true;
    bool aiStarts = false;
    StartSide AIStartSide = StartSide::TopLeft;
    bool ignoreInput = false;
    bool AIActive = false;
    // How the computer plays; Classic unless the setup screen or the harness chose another.
    OpponentLevel opponentLevel = OpponentLevel::Classic;

    bool sound() const { return mSound; }
    void SetSound(bool on);
    // The last side's glow and the owners' initials in the boxes, so the board reads
    // without telling the colours apart; stored, on unless switched off.
    bool boardMarks() const { return mBoardMarks; }
    void SetBoardMarks(bool on);
    // A box shown as held by `owner` (Board::kNobody: open): its colour and its initial.
    void PaintBox(Box& box, int owner);
    // The letter a box of this player shows.
    const std::string& initial(int player) const { return mInitials[static_cast<std::size_t>(player)]; }
    // The match tally: games won by each player since the players came from the menu.
    const std::array<int, 2>& tally() const { return mTally; }
    int boardSize() const { return mBoardSize; }
    void SetBoardSize(int n);
    int mRows = 5, mCols = 5, mBoardSize = 5;

    // The rules of the game on screen.
    const Board& board() const { return mBoard; }
    // A move on the board; the side that was drawn shows it (Side::SetClicked).
    Board::Outcome ApplySide(int sideId);

    // The board's pieces in the scene: boxes row by row, sides in id order.
    Box* box(int row, int col) const { return mBoxes[static_cast<std::size_t>(row * mCols + col)]; }
    Side* side(int id) const;
    int sideCount() const { return 2 * mRows * mCols + mRows + mCols; }

    // What the screens choose before a game; they change the game's state only through these.
    void ChooseGameType(GameType t) { gameType = t; }
    // Back at the menu: the match (and its tally) is over.
    void ReturnToMenu();
    void SetIgnoreInput(bool v) { ignoreInput = v; }
    void SetAIActive(bool on) { AIActive = on; }
    void SetPlayerColor(int player, engine::Color c) { playersColor[static_cast<std::size_t>(player - 1)] = c; }

    // Operations.
    // Starts a one-device game: the setup screen's Play, the command line and the harness
    // all come here. The computer switch and opponentLevel are stored, so the setup
    // screen shows them next time. Returns false (and starts nothing) when size is outside the board limits.
    bool StartSingleplayerGame(int size, bool ai, bool computerStarts, const std::array<engine::Color, 2>& colors);
    void StartGame() { BeginGame(nullptr, nullptr); }
    void Rematch();
    void Clear();
    void OpponentSideClick(int sideId);
    // Shows the next box the last move closed: the score climbs one box at a time, and
    // the game's end shows with its last box.
    void IncreaseFilledBoxesCount();
    void Init();
    void CreateBoxes();
    void InitCamera();
    static float BannerNow();
    // Draws the side nearest the ray among those it passes through; false when it passes
    // through none.
    bool CheckSideClick(const engine::Ray& ray);
    // The side CheckSideClick would draw, or nullptr. Only the sides whose hit areas can
    // reach the ray's point on the board are tried, so a touch costs the same on any board.
    Side* SideAt(const engine::Ray& ray) const;
    // A tap on the board at a screen pixel: draws the side there, as a player on this
    // device. False when the tap found no side (or the board takes no input now).
    bool TapAt(engine::Vec2 screenPixel);

    // One-device games: takes back the last side (against the computer, the person's last
    // side and every computer side after it). False, changing nothing, when there is
    // nothing to take back or the game is networked, over or paused under a dialog.
    bool Undo();
    bool CanUndo() const;
    // The sides drawn in this game, in order.
    const std::vector<int>& moves() const { return mMoves; }

    // Records (core/GameRecord.h). This game as a record so far.
    GameRecord CurrentRecord() const;
    // The finished games and the saved game in progress, in this world's data folder.
    GameStore Store() const;
    // The hint was shown once more; the record counts it.
    void CountHint();
    // The record of the last game that finished here, for the result panel's Replay.
    const std::optional<GameRecord>& lastRecord() const { return mLastRecord; }

    // "Continue": the one-device game saved after its last side, if there is one.
    bool CanContinue() const;
    // Goes on with it exactly where it was; false (an error raised for a damaged file)
    // when there is none to continue.
    bool ContinueGame();

    // Replays: the record's game is set up on the board, and steps through its sides as
    // the game drew them (the same side, box, score and result events); nothing is kept,
    // counted or sent. Any other game started ends the replay.
    static constexpr float REPLAY_STEP_WAIT = 0.5f;
    void StartReplay(const GameRecord& record);
    bool replaying() const { return mReplay.has_value(); }
    // Sides of the replay shown so far, and of the whole game.
    std::size_t replayShown() const { return mReplayShown; }
    std::size_t replayLength() const { return mReplay ? mReplay->moves.size() : 0; }
    // One side on; false at the end (or when not replaying).
    bool ReplayForward();
    // One side back; false at the start.
    bool ReplayBack();
    // Plays the rest a side every REPLAY_STEP_WAIT seconds, or stops doing so.
    void ReplayPlay(bool on);
    bool replayPlaying() const;

    // Hub handlers.
    void HandleSideClicked(int id);
    void HandleBoxFilled();
    void HandleNextPlayer();

    // The computer opponent. Classic chooses on the spot; Hard and Expert choose on a
    // thread of their own during the wait, and the side lands when the wait ends, or for
    // a long search the first frame after its work allowance covers it.
    void AI();
    // The side the computer would draw now at its level (the hint asks it too).
    int LevelMove(OpponentLevel level, const Board& board);
    engine::Co ExecAI();
    Side* GetSideToClick() const;
    Side* FirstUndrawnSide() const;
    static Side* FindFillTwoBoxes(const Box* b, const std::vector<Side*>& notClicked);
    static Side* FindFillBox(const Box* b, const std::vector<Side*>& notClicked);
    static Side* FindFillOneSide(const Box* b, const std::vector<Side*>& notClicked);
    static Side* FindFillTwoSides(const Box* b, const std::vector<Side*>& notClicked);
    bool aiMovePending() const;

    // Half the width (and height) of a board of n boxes a side, with room beside its
    // outermost dots, in board units.
    static float HalfBoardExtent(int n);

private:
    void RefreshTurnText();
    void RefreshScore();
    int LocalPlayer() const;
    // Two people take turns on this device (the computer is off).
    bool TwoOnThisDevice() const;
    void PlayClip(const engine::AudioClipMaker& clip);
    void SetText(engine::GameObject* parent, const char* path, const std::string& text);
    void StopAI();
    // How many of the drawn sides an undo keeps, and who drew side i of the game.
    std::size_t UndoKeeps() const;
    int MovePlayer(std::size_t i) const;
    // Colours every side and box as the board says.
    void Repaint();
    // The pieces on screen are those of a board of the current size, so a new game can keep them.
    bool PiecesFitBoard() const;
    void DestroyPieces();
    // Puts the glow under the last side drawn (or hides it).
    void ShowLastMove();
    void ChooseInitials();
    void ShowTally();
    // Lays the moves onto an empty board, each for the player who drew it, and repaints.
    void Rebuild(const std::vector<GameRecord::Move>& moves);
    // A copy: a rebuild from it must not read the moves it clears.
    std::vector<GameRecord::Move> MovesWithPlayers() const { return mMovesWithPlayers; }
    // The only ways the moves change, so both lists always hold the same sides.
    void PushMove(int sideId);
    void ClearMoves();
    // A new game of any kind; the record, when given, is the saved game to go on with or
    // the game to replay.
    void BeginGame(const GameRecord* continuing, const GameRecord* replay);
    // The one-device game as it stands is saved for "Continue" (or cleared when over).
    void SaveProgress();
    // The finished game is kept among the records.
    void KeepRecord();
    // The record's fields but the moves (CurrentRecord is this with the moves).
    GameRecord CurrentHead() const;
    // The top bar's texts the controller writes or reads, found once: the panel's objects
    // live as long as it.
    enum class BarText { Player1Name, Player2Name, Turn, Score };
    static BarText NameText(int player) { return player == 0 ? BarText::Player1Name : BarText::Player2Name; }
    engine::Text* BarTextOf(BarText which) const;
    mutable std::array<engine::Text*, 4> mBarTexts{};
    mutable const engine::GameObject* mBarTextsPanel = nullptr;  // what mBarTexts were found under
    engine::Co PlayReplay();

    bool mSound = true;
    bool mBoardMarks = true;
    std::array<std::string, 2> mInitials{"1", "2"};
    std::array<int, 2> mTally{0, 0};
    int mTallyGames = 0;  // games finished in this match
    std::vector<Box*> mBoxes;
    std::vector<Side*> mSides;
    int mPiecesRows = 0, mPiecesCols = 0;  // the size the pieces were built for; 0: none
    // How far a side's hit area reaches from its centre, in half-steps between dots.
    float mSideReach = 0;
    engine::AudioSource* mAudio = nullptr;
    int mCameraScreenWidth = 0, mCameraScreenHeight = 0;  // screen the camera was placed for
    float mCameraBanner = 0;                              // and the banner's height then (0: none)
    // Owner token of the computer's pending moves, so they can be stopped on their own.
    char mAIOwner = 0;
    // Boxes of the last move that the board has credited and the screen not yet shown.
    int mUnshownBoxes = 0;
    std::vector<int> mMoves;
    std::vector<GameRecord::Move> mMovesWithPlayers;  // the same sides with who drew each, for the record
    int mHints = 0;
    std::optional<GameRecord> mReplay;  // the game being replayed
    std::size_t mReplayShown = 0;
    char mReplayOwner = 0;  // owner token of the replay's playing sequence
    std::optional<GameRecord> mLastRecord;
    RecordText mProgressText;  // the game in progress as last saved
    // How an undrawn side and an open box look, taken from the templates.
    engine::Color mOpenSideColor{}, mOpenBoxColor{};
    // Expert's table lives as long as the controller; the job that may be using it is
    // declared after it, so it is stopped first.
    ExpertOpponent mExpert;
    engine::BackgroundJob mAIJob;
};

}  // namespace quenlit
