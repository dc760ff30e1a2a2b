// One unit square of the board, as a piece of the scene, enclosed by four sides it knows.
// It records nothing of its own: how many of its sides are drawn and who holds it are the
// controller's board's (core/Board.h); the box shows its claim.
#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {
class SpriteRenderer;
}

namespace quenlit {

class Side;

class Box : public engine::Component {
public:
    void SetTopSide(Side* o);
    void SetLeftSide(Side* o);
    void SetRightSide(Side* o);
    void SetBottomSide(Side* o);
    Side* topSide() const { return mTopSide; }
    Side* leftSide() const { return mLeftSide; }
    Side* rightSide() const { return mRightSide; }
    Side* bottomSide() const { return mBottomSide; }

    bool isFilled() const;
    int sidesClicked() const;
    // Shows the box claimed by the current player when all four sides are drawn.
    bool CheckFilled();
    // The undrawn sides, always in the order top, left, right, bottom.
    std::vector<Side*> GetNotClickedSides() const;

    engine::SpriteRenderer* sprite = nullptr;
    // Where the board builder put the box; for the event log.
    int row = 0;
    int col = 0;

private:
    Side* mTopSide = nullptr;
    Side* mLeftSide = nullptr;
    Side* mRightSide = nullptr;
    Side* mBottomSide = nullptr;
};

}  // namespace quenlit
