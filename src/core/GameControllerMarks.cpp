// What the board and the bar show beyond the colours: a glow under the side drawn last,
// the owner's initial in every claimed box (the board reads without telling colours
// apart), and the tally of the match's games beside the score.
#include "core/Box.h"
#include "core/GameController.h"
#include "core/Side.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "util/Prefs.h"

namespace quenlit {

namespace {

// The first character of a name (whole, in UTF-8), a plain letter in capitals.
std::string FirstCharacter(const std::string& name) {
    if (name.empty()) return "";
    const auto lead = static_cast<unsigned char>(name[0]);
    const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (n == 0 || n > name.size()) return "";
    std::string out = name.substr(0, n);
    if (n == 1 && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

}  // namespace

void GameController::SetBoardMarks(bool on) {
    mBoardMarks = on;
    Prefs::Save(PREF_BOARD_MARKS, on);
    if (gameState != GameState::Menu) Repaint();
}

void GameController::ReturnToMenu() {
    gameState = GameState::Menu;
    mTally = {0, 0};
    mTallyGames = 0;
    ShowLastMove();
}

void GameController::ChooseInitials() {
    std::array<std::string, 2> first;
    for (int p = 0; p < 2; ++p)
        if (const engine::Text* t = BarTextOf(NameText(p))) first[static_cast<std::size_t>(p)] = FirstCharacter(t->text);
    // "Player 1" and "Player 2" (or two Annas) would look alike: their numbers instead.
    mInitials = first[0].empty() || first[1].empty() || first[0] == first[1] ? std::array<std::string, 2>{"1", "2"} : first;
}

void GameController::PaintBox(Box& b, int owner) {
    if (!b.sprite) return;
    const bool held = owner != Board::kNobody;
    const engine::Color fill = held ? playersColor[static_cast<std::size_t>(owner)] : mOpenBoxColor;
    b.sprite->color = fill;
    b.sprite->label = held && mBoardMarks ? mInitials[static_cast<std::size_t>(owner)] : "";
    b.sprite->labelHeight = b.sprite->size->y * 0.5f;
    // Dark on a light fill, white on a dark one.
    const float light = 0.2126f * fill.r + 0.7152f * fill.g + 0.0722f * fill.b;
    b.sprite->labelColor = light > 0.55f ? engine::Color{0.1f, 0.1f, 0.12f, 0.85f} : engine::Color{1, 1, 1, 0.92f};
}

void GameController::ShowLastMove() {
    if (!mLastMoveMark) return;
    Side* s = mMoves.empty() ? nullptr : side(mMoves.back());
    const bool on = mBoardMarks && s && gameState != GameState::Menu;
    mLastMoveMark->SetActive(on);
    if (!on) return;
    mLastMoveMark->SetWorldPosition(s->gameObject().WorldPosition());
    mLastMoveMark->transform.localRotationZ = s->gameObject().transform.localRotationZ;
    if (auto* glow = mLastMoveMark->GetComponent<engine::SpriteRenderer>()) {
        engine::Color c = playersColor[static_cast<std::size_t>(mBoard.sideOwner[static_cast<std::size_t>(mMoves.back())])];
        c.a = 0.5f;
        glow->color = c;
    }
}

void GameController::ShowTally() {
    // Shown once a game of the match has ended; the first game has nothing to tell.
    SetText(mGamePanel ? mGamePanel->Find("Panel") : nullptr, "Tally", mTallyGames > 0 ? std::to_string(mTally[0]) + " - " + std::to_string(mTally[1]) : "");
}

}  // namespace quenlit
