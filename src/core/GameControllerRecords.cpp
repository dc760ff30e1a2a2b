// The game as a record: kept when it ends, saved after every side of a one-device game so
// "Continue" can go on with it after a crash, and replayed side by side. The board is a
// value, so going on or stepping back lays the sides kept onto an empty board and repaints
// the pieces from it.
#include <algorithm>

#include "core/GameController.h"
#include "core/Side.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "util/Error.h"

namespace quenlit {

GameStore GameController::Store() const { return GameStore(world().files()); }

void GameController::PushMove(int sideId) {
    mMoves.push_back(sideId);
    mMovesWithPlayers.push_back({sideId, mBoard.sideOwner[static_cast<std::size_t>(sideId)]});
}

void GameController::ClearMoves() {
    mMoves.clear();
    mMovesWithPlayers.clear();
}

engine::Text* GameController::BarTextOf(BarText which) const {
    if (mBarTextsPanel != mGamePanel) {
        mBarTextsPanel = mGamePanel;
        engine::GameObject* bar = mGamePanel ? mGamePanel->Find("Panel") : nullptr;
        const char* paths[] = {"Player1Name", "Player2Name", "PlayerTurnText", "Score"};
        for (std::size_t i = 0; i < mBarTexts.size(); ++i) {
            engine::GameObject* go = bar ? bar->Find(paths[i]) : nullptr;
            mBarTexts[i] = go ? go->GetComponent<engine::Text>() : nullptr;
        }
    }
    return mBarTexts[static_cast<std::size_t>(which)];
}

GameRecord GameController::CurrentHead() const {
    GameRecord r;
    r.size = mBoardSize;
    r.networked = gameType == GameType::Multiplayer;
    r.local = std::clamp(LocalPlayer(), 0, 1);
    r.ai = !r.networked && AIActive;
    r.level = opponentLevel;
    // The names as the top bar shows them: the players' own on networked games.
    for (int p = 0; p < 2; ++p)
        if (const engine::Text* t = BarTextOf(NameText(p))) r.names[static_cast<std::size_t>(p)] = t->text;
    r.colors = playersColor;
    r.hints = mHints;
    r.aiStarts = aiStarts && r.ai;
    r.aiStartSide = static_cast<int>(AIStartSide);
    r.firstMove = firstMove;
    return r;
}

GameRecord GameController::CurrentRecord() const {
    GameRecord r = CurrentHead();
    r.moves = mMovesWithPlayers;
    return r;
}

void GameController::Rebuild(const std::vector<GameRecord::Move>& moves) {
    mBoard = Board(mRows, mCols);
    ClearMoves();
    for (const GameRecord::Move& m : moves) {
        // Each side goes to whoever drew it, as the record says.
        mBoard.turn = m.player;
        if (mBoard.ApplySide(m.side).applied) PushMove(m.side);
    }
    mUnshownBoxes = 0;
    Repaint();
}

void GameController::CountHint() {
    ++mHints;
    SaveProgress();
}

void GameController::SaveProgress() {
    if (gameType != GameType::Singleplayer || mReplay || gameState != GameState::Running) return;
    GameStore store = Store();
    if (mBoard.finished) {
        store.ClearInProgress();
        return;
    }
    // The moves are read where they are kept, not copied into the record first.
    if (std::optional<std::string> why = store.SaveInProgress(CurrentHead(), mMovesWithPlayers, mProgressText)) {
        std::fprintf(stderr, "quenlit: the game in progress could not be saved: %s\n", why->c_str());
        Error("GameController", "SaveProgress", "game-not-saved");
    }
}

void GameController::KeepRecord() {
    mLastRecord = CurrentRecord();
    if (std::optional<std::string> why = Store().Keep(*mLastRecord)) {
        std::fprintf(stderr, "quenlit: the game's record could not be kept: %s\n", why->c_str());
        Error("GameController", "KeepRecord", "record-not-kept");
    }
}

bool GameController::CanContinue() const {
    std::string error;
    return Store().InProgress(error).has_value();
}

bool GameController::ContinueGame() {
    std::string error;
    std::optional<GameRecord> saved = Store().InProgress(error);
    if (!saved) {
        if (!error.empty()) {
            std::fprintf(stderr, "quenlit: the saved game cannot be continued: %s\n", error.c_str());
            Error("GameController", "ContinueGame", "saved-game-unreadable");
            Store().ClearInProgress();
        }
        return false;
    }
    gameType = GameType::Singleplayer;
    SetBoardSize(saved->size);
    AIActive = saved->ai;
    opponentLevel = saved->level;
    aiStarts = saved->aiStarts;
    playersColor = saved->colors;
    BeginGame(&*saved, nullptr);
    return true;
}

void GameController::StartReplay(const GameRecord& record) {
    gameType = GameType::Singleplayer;
    SetBoardSize(record.size);
    AIActive = record.ai;
    opponentLevel = record.level;
    aiStarts = record.aiStarts;
    playersColor = record.colors;
    BeginGame(nullptr, &record);
}

bool GameController::ReplayForward() {
    if (!mReplay || mReplayShown >= mReplay->moves.size() || gameState != GameState::Running) return false;
    Side* s = side(mReplay->moves[mReplayShown].side);
    if (!s) return false;
    ++mReplayShown;
    s->SetClicked(true);
    PlayClip(mSideClip);
    return true;
}

bool GameController::ReplayBack() {
    if (!mReplay || mReplayShown == 0) return false;
    ReplayPlay(false);
    --mReplayShown;
    std::vector<GameRecord::Move> shown(mReplay->moves.begin(), mReplay->moves.begin() + static_cast<std::ptrdiff_t>(mReplayShown));
    Rebuild(shown);
    if (shown.empty() && mReplay->aiStarts) mBoard.turn = 1;
    if (gameState == GameState::Ended) {
        gameState = GameState::Running;
        if (engine::GameObject* rp = mGamePanel ? mGamePanel->Find("ResultPanel") : nullptr) rp->SetActive(false);
    }
    RefreshTurnText();
    RefreshScore();
    return true;
}

void GameController::ReplayPlay(bool on) {
    if (engine::World* w = engine::World::CurrentOrNull()) w->scheduler().StopAll(&mReplayOwner);
    if (on && mReplay) world().scheduler().Start(&mReplayOwner, PlayReplay());
}

// Only a replay plays: a game waiting for a move does not walk the timed sequences.
bool GameController::replayPlaying() const { return mReplay && world().scheduler().Count(&mReplayOwner) > 0; }

engine::Co GameController::PlayReplay() {
    while (true) {
        co_await engine::WaitSeconds{REPLAY_STEP_WAIT};
        if (!ReplayForward()) co_return;
    }
}

}  // namespace quenlit
