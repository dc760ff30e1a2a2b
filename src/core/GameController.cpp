#include "core/GameController.h"

#include <algorithm>
#include <cmath>

#include "core/Achievements.h"
#include "core/Box.h"
#include "core/CameraController.h"
#include "core/CameraStart.h"
#include "core/EventHandler.h"
#include "core/Leaderboard.h"
#include "core/Side.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/Narrow.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "multiplayer/MultiplayerCommunication.h"
#include "multiplayer/MultiplayerMessage.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "util/Error.h"
#include "util/FireworkSpawner.h"
#include "util/Prefs.h"
#include "util/ScreenNavigator.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {
// Half the distance between neighbouring dots.
constexpr float kU = 3.9375f;
// A distance of n half-steps; board coordinates are small, so exact in a float.
float Units(int n) { return engine::Narrow<float>(n) * kU; }
// Room left beside the outermost dots when the view must widen to fit the board.
constexpr float kBoardMargin = 2.5f;
}  // namespace

GameController* GameController::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<GameController>() : nullptr;
}

GameController* GameController::Of(const engine::Component& piece) { return piece.world().Instance<GameController>(); }

void GameController::Awake() {
    world().RegisterInstance(this);
    mSound = Prefs::Load(PREF_SOUND, PREF_SOUND_DEFAULT);
    mBoardMarks = Prefs::Load(PREF_BOARD_MARKS, PREF_BOARD_MARKS_DEFAULT);
    SetBoardSize(5);
    currentPlayer = 0;
    mPlayerFilledBoxesCount = {0, 0};
    aiStarts = false;
    playersColor = {engine::Color{0, 0, 0, 0}, engine::Color{0, 0, 0, 0}};
    mAudio = gameObject().GetComponent<engine::AudioSource>();
    if (!mAudio) mAudio = gameObject().AddComponent<engine::AudioSource>();
}

void GameController::OnEnable() {
    EventHandler::onSideClicked().Subscribe(Bind<&GameController::HandleSideClicked>(this));
    EventHandler::onBoxFilled().Subscribe(Bind<&GameController::HandleBoxFilled>(this));
    EventHandler::onNextPlayer().Subscribe(Bind<&GameController::HandleNextPlayer>(this));
}

void GameController::OnDisable() {
    EventHandler::onSideClicked().Unsubscribe(Bind<&GameController::HandleSideClicked>(this));
    EventHandler::onBoxFilled().Unsubscribe(Bind<&GameController::HandleBoxFilled>(this));
    EventHandler::onNextPlayer().Unsubscribe(Bind<&GameController::HandleNextPlayer>(this));
    StopAI();
}

void GameController::OnDestroy() { world().UnregisterInstance(this); }

void GameController::SetSound(bool on) {
    mSound = on;
    Prefs::Save(PREF_SOUND, on);
}

// Kept within the limits so that every board the builder makes fits the rules' storage.
void GameController::SetBoardSize(int n) { mRows = mCols = mBoardSize = std::clamp(n, BOARD_MIN_SIZE, BOARD_MAX_SIZE); }

Board::Outcome GameController::ApplySide(int sideId) {
    Board::Outcome o = mBoard.ApplySide(sideId);
    mUnshownBoxes = o.closedCount;
    if (o.applied) {
        PushMove(sideId);
        ShowLastMove();
        SaveProgress();
    }
    return o;
}

Side* GameController::side(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= mSides.size()) return nullptr;
    return mSides[static_cast<std::size_t>(id)];
}

void GameController::Update() {
    // A resized window gets the camera placed anew, so the board stays whole and centred; so
    // does a banner that comes or goes (after a turn it comes back a moment later, reloaded).
    if (gameState != GameState::Menu && (ScreenUtil::width() != mCameraScreenWidth || ScreenUtil::height() != mCameraScreenHeight ||
                                         BannerNow() != mCameraBanner))
        InitCamera();
}

bool GameController::TapAt(engine::Vec2 screenPixel) {
    engine::Camera* cam = engine::Camera::main();
    if (gameState != GameState::Running || ignoreInput || !cam) return false;
    return CheckSideClick(cam->ScreenPointToRay(screenPixel));
}

bool GameController::CheckSideClick(const engine::Ray& ray) {
    Side* best = SideAt(ray);
    if (best) best->OnClick();
    return best != nullptr;
}

Side* GameController::SideAt(const engine::Ray& ray) const {
    if (mSides.empty() || !mSidesPanel || ray.direction.z == 0) return nullptr;
    // Where the ray meets the board, on the lattice of dots and sides: x = k and y = a
    // half-steps from the top left dot, horizontal sides at odd k and even a, vertical
    // ones at even k and odd a.
    const float t = (mSidesPanel->WorldPosition().z - ray.origin.z) / ray.direction.z;
    const engine::Vec2 local = mSidesPanel->WorldToLocal({ray.origin.x + ray.direction.x * t, ray.origin.y + ray.direction.y * t});
    const float k = local.x / kU + static_cast<float>(mCols), a = static_cast<float>(mRows) - local.y / kU;
    const int k0 = std::max(0, static_cast<int>(std::floor(k - mSideReach))), k1 = std::min(2 * mCols, static_cast<int>(std::ceil(k + mSideReach)));
    const int a0 = std::max(0, static_cast<int>(std::floor(a - mSideReach))), a1 = std::min(2 * mRows, static_cast<int>(std::ceil(a + mSideReach)));
    const int stride = 2 * mCols + 1;
    Side* best = nullptr;
    float bestDistance = 0;
    // Rows first, then columns: ascending ids, so ties go to the lower id as they always did.
    for (int ai = a0; ai <= a1; ++ai) {
        for (int ki = k0; ki <= k1; ++ki) {
            if ((ai + ki) % 2 == 0) continue;  // a dot or a box centre
            const int id = ai % 2 == 0 ? (ai / 2) * stride + (ki - 1) / 2 : ((ai - 1) / 2) * stride + mCols + ki / 2;
            Side* s = side(id);
            if (!s) continue;
            const engine::Collider* c = s->collider;
            engine::Vec3 point;
            if (!c || !c->isActiveAndEnabled() || !c->Raycast(ray, point)) continue;
            const float d = (s->gameObject().WorldPosition() - ray.origin).Length();
            if (!best || d < bestDistance) {
                best = s;
                bestDistance = d;
            }
        }
    }
    return best;
}

bool GameController::StartSingleplayerGame(int size, bool ai, bool computerStarts, const std::array<engine::Color, 2>& colors) {
    if (size < BOARD_MIN_SIZE || size > BOARD_MAX_SIZE) return false;
    gameType = GameType::Singleplayer;
    SetBoardSize(size);
    AIActive = ai;
    aiStarts = computerStarts;
    playersColor = colors;
    Prefs::Save(PREF_AI_TOGGLE_IS_ON, ai ? 1 : 0);
    Prefs::Save(PREF_OPPONENT_LEVEL, static_cast<int>(opponentLevel));
    StartGame();
    return true;
}

void GameController::BeginGame(const GameRecord* continuing, const GameRecord* replay) {
    // Copied first: the record given may be the replay now on the board.
    std::optional<GameRecord> replayed = replay ? std::optional<GameRecord>(*replay) : std::nullopt;
    ReplayPlay(false);
    mReplay = std::move(replayed);
    mReplayShown = 0;
    world().Log("game", {{"size", mBoardSize},
                         {"type", gameType == GameType::Singleplayer ? "Singleplayer" : "Multiplayer"},
                         {"ai", AIActive},
                         {"aistarts", aiStarts}});
    if (auto* cc = CameraController::Instance()) cc->SetEnabled(true);
    if (ScreenNavigator* nav = ScreenNavigator::Instance()) nav->ShowGameScreen();
    Multiplayer* mp = Multiplayer::Instance();
    if (gameType == GameType::Multiplayer && mp) {
        if (MultiplayerParticipant* me = mp->myParticipantOrNull()) {
            me->readyToPlay = false;
            mp->LogParticipant(*me);
        }
        for (auto& p : mp->participants()) {
            p.readyToPlay = false;
            mp->LogParticipant(p);
        }
    }
    Init();
    // A new one-device game replaces the one saved for "Continue".
    if (gameType == GameType::Singleplayer && !continuing && !mReplay) Store().ClearInProgress();
    if (gameType == GameType::Multiplayer) {
        if (!mp || mp->connectedParticipantsCount() <= 0 || !mp->myParticipantOrNull() || mp->participants().empty()) {
            Error("GameController", "StartGame", "Multiplayer-connected-participants-count-zero");
            if (mp) mp->LeaveMatch();
            return;
        }
        const MultiplayerParticipant& me = *mp->myParticipantOrNull();
        const MultiplayerParticipant& other = mp->participants().front();
        // Names are chosen on the devices, so they are shown as typed, never as markup.
        auto setName = [this](int player, const std::string& name) {
            if (engine::Text* t = BarTextOf(NameText(player))) {
                t->richText = false;
                t->text = Multiplayer::ShownName(name);
            }
        };
        // The score reads player 1's boxes first, so player 1's name stands on the left
        // on every device, the joining one included.
        bool meFirst = me.selectedPlayerId != 2 && other.selectedPlayerId != 1;
        setName(0, meFirst ? me.name : other.name);
        setName(1, meFirst ? other.name : me.name);
        if (me.selectedPlayerId >= 1 && me.selectedPlayerId <= 2) playersColor[static_cast<std::size_t>(me.selectedPlayerId - 1)] = me.color;
        if (other.selectedPlayerId >= 1 && other.selectedPlayerId <= 2)
            playersColor[static_cast<std::size_t>(other.selectedPlayerId - 1)] = other.color;
    } else if (mReplay) {
        // Recorded names may have come from other devices: shown as typed, never as markup.
        for (int p = 0; p < 2; ++p)
            if (engine::Text* t = BarTextOf(NameText(p))) {
                t->richText = false;
                t->text = mReplay->names[static_cast<std::size_t>(p)];
            }
    } else {
        if (engine::Text* t = BarTextOf(BarText::Player1Name)) t->text = AIActive ? "You" : "Player 1";
        if (engine::Text* t = BarTextOf(BarText::Player2Name)) t->text = AIActive ? "AI" : "Player 2";
    }
    ChooseInitials();
    ShowTally();
    if (continuing) {
        Rebuild(continuing->moves);
        firstMove = continuing->firstMove;
        AIStartSide = static_cast<StartSide>(continuing->aiStartSide);
        mHints = continuing->hints;
        RefreshTurnText();
        RefreshScore();
        if (AIActive && currentPlayer == 1) AI();
    } else if (aiStarts && gameType == GameType::Singleplayer && AIActive) {
        currentPlayer = 1;
        RefreshTurnText();
        AI();
    }
    if (!mReplay) Ads::LoadInterstitial();
}

void GameController::Init() {
    StopAI();
    InitCamera();
    ignoreInput = false;
    // A new board the size of the one on screen (a rematch, a new game, a replay) keeps
    // its pieces: they only hold their place, and their looks come from the board below.
    const bool reuse = PiecesFitBoard();
    if (!reuse) {
        DestroyPieces();
        CreateBoxes();
    }
    mBoard = Board(mRows, mCols);  // empty counters, player 0 to move
    mUnshownBoxes = 0;
    ClearMoves();
    // Every mark of the last game goes: colours, initials and the last side's glow.
    if (reuse) Repaint();
    ShowLastMove();
    mHints = 0;
    firstMove = true;
    gameState = GameState::Running;
    RefreshTurnText();
    RefreshScore();
}

void GameController::CreateBoxes() {
    const int R = mRows, C = mCols;
    mBoxes.assign(static_cast<std::size_t>(R * C), nullptr);
    mSides.reserve(static_cast<std::size_t>(sideCount()));
    for (int i = 0; i < R; ++i) {
        for (int j = 0; j < C; ++j) {
            engine::GameObject* go = mBoxTemplate.Instantiate(*mBoxesPanel);
            go->transform.localPosition = {Units(2 * j - (C - 1)), Units((R - 1) - 2 * i), 0};
            Box* b = go->GetComponent<Box>();
            b->row = i;
            b->col = j;
            if (b->sprite) mOpenBoxColor = b->sprite->color;
            mBoxes[static_cast<std::size_t>(i * C + j)] = b;
        }
    }
    int id = 0;
    for (int a = 0; a <= 2 * R; ++a) {
        float y = Units(R - a);
        if (a % 2 == 0) {
            int r = a / 2;
            for (int k = 0; k <= 2 * C; ++k) {
                float x = Units(k - C);
                if (k % 2 == 0) {
                    if (mDotsPanel && mDotTemplate) mDotTemplate.Instantiate(*mDotsPanel)->SetWorldPosition({x, y, 0});
                    continue;
                }
                engine::GameObject* go = mSideTemplate.Instantiate(*mSidesPanel);
                Side* s = go->GetComponent<Side>();
                s->id = id++;
                s->row = r;
                s->col = (k - 1) / 2;
                if (s->sprite) mOpenSideColor = s->sprite->color;
                go->transform.localRotationZ = 0;
                go->SetWorldPosition({x, y, 0});
                if (r > 0) box(r - 1, s->col)->SetBottomSide(s);
                if (r < R) box(r, s->col)->SetTopSide(s);
                mSides.push_back(s);
            }
        } else {
            int r = (a - 1) / 2;
            for (int m = 0; m <= C; ++m) {
                engine::GameObject* go = mSideTemplate.Instantiate(*mSidesPanel);
                Side* s = go->GetComponent<Side>();
                s->id = id++;
                s->row = r;
                s->col = m > 0 ? m - 1 : 0;
                go->transform.localRotationZ = 90;
                go->SetWorldPosition({Units(2 * m - C), y, 0});
                if (m == 0) {
                    box(r, 0)->SetLeftSide(s);
                } else if (m < C) {
                    box(r, m)->SetLeftSide(s);
                    box(r, m - 1)->SetRightSide(s);
                } else {
                    box(r, C - 1)->SetRightSide(s);
                }
                mSides.push_back(s);
            }
        }
    }
    // Every side is made from one template: the first one's hit area (its half diagonal,
    // with the side's scale) bounds how far the hit test must look around a point.
    mSideReach = 0;
    if (!mSides.empty()) {
        const engine::GameObject& go = mSides.front()->gameObject();
        if (const auto* c = go.GetComponent<engine::Collider>()) {
            const engine::Vec2 scale = go.WorldScale();
            const float w = std::fabs(c->size.x * scale.x), h = std::fabs(c->size.y * scale.y);
            const float off = std::hypot(c->center.x * scale.x, c->center.y * scale.y);
            mSideReach = (std::hypot(w, h) / 2 + off) / kU;
        }
    }
    mPiecesRows = R;
    mPiecesCols = C;
}

float GameController::BannerNow() { return Ads::BannerVisible() ? Ads::BannerHeight() : 0.0f; }

float GameController::HalfBoardExtent(int n) { return Units(n) + kBoardMargin; }

void GameController::InitCamera() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // The board fills the screen below the top bar (and above a banner), as big as the
    // narrower of the two directions allows, centred in that space.
    float W = static_cast<float>(std::max(1, ScreenUtil::width()));
    float H = static_cast<float>(std::max(1, ScreenUtil::height()));
    float top = 0;
    if (engine::GameObject* bar = mGamePanel ? mGamePanel->Find("Panel") : nullptr; bar && bar->rect) {
        engine::Rect r = engine::ScreenRectOf(*bar);
        top = std::clamp(r.y + r.h, 0.0f, H / 2);
    }
    float bottom = H;
    if (Ads::BannerVisible()) bottom = std::max(top + H / 4, H - static_cast<float>(Ads::BannerHeight()));
    // The one-device tool bar (undo) or a replay's bar takes its strip off the bottom too.
    for (const char* name : {"ToolBar", "ReplayBar"})
        if (engine::GameObject* tools = mGamePanel ? mGamePanel->Find(name) : nullptr; tools && tools->activeSelf() && tools->rect)
            bottom = std::min(bottom, std::max(top + H / 4, engine::ScreenRectOf(*tools).y));
    float areaH = bottom - top;
    float board = 2 * HalfBoardExtent(mBoardSize);
    float unitsPerPixel = std::max(board / W, board / areaH);
    // Some air around the outer dots however many boxes share the space: on a big board
    // the margin alone shrinks to a few pixels.
    float air = 0.02f * std::min(W, areaH);
    if (kBoardMargin / unitsPerPixel < air) {
        float inner = board - 2 * kBoardMargin;
        unitsPerPixel = std::max(inner / (W - 2 * air), inner / (areaH - 2 * air));
    }
    mCameraScreenWidth = ScreenUtil::width();
    mCameraScreenHeight = ScreenUtil::height();
    mCameraBanner = BannerNow();
    engine::GameObject& go = cam->gameObject();
    // The board's centre (0, 0) shows at the middle of that space.
    go.transform.localPosition = {0, ((top + bottom) / 2 - H / 2) * unitsPerPixel, -100};
    cam->orthographicSize = H * unitsPerPixel / 2;
    if (CameraStart* gm = CameraStart::Instance()) {
        gm->cameraStartOrthographicSize = cam->orthographicSize;
        gm->cameraOffset = {go.transform.localPosition->x, go.transform.localPosition->y};
    }
    if (auto* cc = CameraController::Instance()) cc->Reset();
}

void GameController::Clear() {
    StopAI();
    ReplayPlay(false);
    // Leaving a one-device game for the menu abandons it.
    if (gameType == GameType::Singleplayer && !mReplay) Store().ClearInProgress();
    mReplay.reset();
    ReturnToMenu();
    DestroyPieces();
}

void GameController::DestroyPieces() {
    for (engine::GameObject* container : {mDotsPanel, mSidesPanel, mBoxesPanel}) {
        if (!container) continue;
        for (std::size_t i = container->childCount(); i-- > 0;) engine::Destroy(container->GetChild(i));
    }
    mBoxes.clear();
    mSides.clear();
    mPiecesRows = mPiecesCols = 0;
}

bool GameController::PiecesFitBoard() const {
    const auto sides = static_cast<std::size_t>(sideCount()), boxes = static_cast<std::size_t>(mRows * mCols);
    const auto dots = static_cast<std::size_t>((mRows + 1) * (mCols + 1));
    return mPiecesRows == mRows && mPiecesCols == mCols && mSides.size() == sides && mBoxes.size() == boxes && mSidesPanel &&
           mSidesPanel->childCount() == sides && mBoxesPanel && mBoxesPanel->childCount() == boxes &&
           (!mDotsPanel || !mDotTemplate || mDotsPanel->childCount() == dots);
}

bool GameController::TwoOnThisDevice() const {
    if (mReplay) return !mReplay->networked && !mReplay->ai;
    return gameType == GameType::Singleplayer && !AIActive;
}

int GameController::LocalPlayer() const {
    if (mReplay) return mReplay->local;
    if (gameType == GameType::Multiplayer) {
        Multiplayer* mp = Multiplayer::Instance();
        const MultiplayerParticipant* me = mp ? mp->myParticipantOrNull() : nullptr;
        return me ? me->selectedPlayerId - 1 : 0;
    }
    return 0;
}

void GameController::SetText(engine::GameObject* parent, const char* path, const std::string& text) {
    engine::GameObject* go = parent ? parent->Find(path) : nullptr;
    if (!go) return;
    if (auto* t = go->GetComponent<engine::Text>()) t->text = text;
}

void GameController::RefreshTurnText() {
    std::string line;
    if (TwoOnThisDevice())
        line = std::string(currentPlayer == 0 ? "Player 1" : "Player 2") + "'s turn";
    else
        line = currentPlayer == LocalPlayer() ? "Your turn" : "Opponent's turn";
    if (engine::Text* t = BarTextOf(BarText::Turn)) t->text = line;
    world().Log("turn", {{"player", currentPlayer}});
}

void GameController::RefreshScore() {
    std::array<int, 2> shown = mBoard.score;
    shown[static_cast<std::size_t>(currentPlayer)] -= mUnshownBoxes;
    if (engine::Text* t = BarTextOf(BarText::Score)) t->text = std::to_string(shown[0]) + " | " + std::to_string(shown[1]);
    world().Log("score", {{"p0", shown[0]}, {"p1", shown[1]}});
}

void GameController::PlayClip(const engine::AudioClipMaker& clip) {
    if (!mSound || !mAudio || !clip) return;
    if (engine::AudioClipRef made = clip()) mAudio->PlayOneShot(made);
}

void GameController::HandleSideClicked(int id) {
    if (gameType == GameType::Multiplayer)
        if (auto* mc = MultiplayerCommunication::Instance()) mc->SendMessageToAll(MultiplayerMessage::TYPE_SIDE_CLICKED, {{MultiplayerMessage::SIDE_CLICKED_ID, std::to_string(id)}});
    PlayClip(mSideClip);
}

void GameController::HandleBoxFilled() {
    int entry;
    if (gameType == GameType::Singleplayer) {
        entry = currentPlayer == 0 ? 0 : 1;
    } else {
        Multiplayer* mp = Multiplayer::Instance();
        const MultiplayerParticipant* me = mp ? mp->myParticipantOrNull() : nullptr;
        entry = me && me->selectedPlayerId == currentPlayer + 1 ? 0 : 1;
    }
    PlayClip(mBoxFilledClip[static_cast<std::size_t>(entry)]);
    if (gameType == GameType::Singleplayer && gameState == GameState::Running && AIActive && currentPlayer == 1) AI();
}

void GameController::HandleNextPlayer() {
    // The board passed the turn with the move; this shows it.
    RefreshTurnText();
    if (currentPlayer == 1 && gameType == GameType::Singleplayer && AIActive) AI();
}

void GameController::IncreaseFilledBoxesCount() {
    if (mUnshownBoxes > 0) --mUnshownBoxes;
    RefreshScore();
    if (mUnshownBoxes > 0 || !mBoard.finished) return;
    gameState = GameState::Ended;
    int P = LocalPlayer();
    int Q = P == 0 ? 1 : 0;
    if (P < 0 || P > 1) P = 0, Q = 1;  // no player chosen: read the board as player 0's
    if (engine::Text* t = BarTextOf(BarText::Turn)) t->text = "";
    engine::GameObject* rp = mGamePanel ? mGamePanel->Find("ResultPanel") : nullptr;
    if (rp) {
        rp->SetActive(true);
        if (engine::GameObject* b = rp->Find("RematchButton"))
            if (auto* button = b->GetComponent<engine::Button>()) button->interactable = true;
        if (engine::GameObject* w = rp->Find("WaitingText")) w->SetActive(false);
    }
    int mine = mPlayerFilledBoxesCount[static_cast<std::size_t>(P)];
    int theirs = mPlayerFilledBoxesCount[static_cast<std::size_t>(Q)];
    const char* text;
    int result;
    if (mine > theirs) {
        text = "You Won!";
        result = GAME_RESULT_WIN;
    } else if (mine < theirs) {
        text = "You Lost";
        result = GAME_RESULT_LOST;
    } else {
        text = "Draw!";
        result = GAME_RESULT_DRAW;
    }
    // Two people sharing the device are told who won; the result kept and played is
    // still read from player 1's side, as before.
    if (TwoOnThisDevice() && result != GAME_RESULT_DRAW) text = mine > theirs ? "Player 1 won!" : "Player 2 won!";
    SetText(rp, "GameResult", text);
    world().Log("result", {{"text", text}});
    PlayClip(mResultClip[static_cast<std::size_t>(result)]);
    // A replay only shows again what was counted when it was played.
    if (mReplay) return;
    KeepRecord();
    if (mBoard.score[0] != mBoard.score[1]) ++mTally[mBoard.score[0] > mBoard.score[1] ? 0 : 1];
    ++mTallyGames;
    ShowTally();
    world().Log("tally", {{"p0", mTally[0]}, {"p1", mTally[1]}});
    Achievements::UpdateAchievements(result);
    if (result != GAME_RESULT_LOST) Leaderboard::UpdateLeaderboard(result);
    StartCoroutine(Ads::ShowInterstitialAd(INTERSTITIAL_DELAY));
    Prefs::SaveToDisk();
}

void GameController::OpponentSideClick(int sideId) {
    // The peer's id is outside input: check it before it touches the board.
    if (sideId < 0 || sideId >= static_cast<int>(mSides.size()) || !mSidesPanel ||
        static_cast<std::size_t>(sideId) >= mSidesPanel->childCount()) {
        Error("GameController", "OpponentSideClick", "side-id-out-of-range");
        return;
    }
    Side* s = mSidesPanel->GetChild(static_cast<std::size_t>(sideId))->GetComponent<Side>();
    if (!s) {
        Error("GameController", "OpponentSideClick", "side-null");
        return;
    }
    if (s->clicked()) {
        Error("GameController", "OpponentSideClick", "side-already-clicked");
        return;
    }
    s->SetClicked(true);
}

void GameController::Rematch() {
    if (mFireworkSpawner && mFireworkSpawner->running()) mFireworkSpawner->StopFirework();
    if (engine::GameObject* rp = mGamePanel ? mGamePanel->Find("ResultPanel") : nullptr) rp->SetActive(false);
    StartGame();
    Analytics::LogEvent(gameType == GameType::Singleplayer ? "Singleplayer" : "Multiplayer", "Rematch", "");
}

}  // namespace quenlit
