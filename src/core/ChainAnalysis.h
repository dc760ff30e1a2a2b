// What the stronger opponents know about a board beyond single boxes: which sides are
// safe (hand nobody a box), which take one, and how the boxes that are left fall into
// chains and loops once no safe side remains. Plain functions of a Board; nothing here
// remembers anything between calls.
#pragma once

#include <vector>

#include "core/Board.h"

namespace quenlit {

// Drawing the undrawn side s leaves every box beside it with at most two drawn sides.
bool IsSafeSide(const Board& board, int s);
// Drawing the undrawn side s closes at least one box.
bool TakesBox(const Board& board, int s);
bool AnySafeSide(const Board& board);
// The undrawn side of box b (the last one found), or -1.
int LastSideOf(const Board& board, int b);
// The box across side s from box b, or kNoBox on the edge.
int BoxAcross(const Board& board, int s, int b);

// The player to move takes every box on offer, one side at a time, including boxes a
// take hands on; returns how many. Stops when the game ends.
int TakeAll(Board& board);

// A run of boxes with two drawn sides joined through their undrawn sides: a chain ends on
// the board's edge or at a box with fewer drawn sides; a loop closes on itself.
struct Component {
    int length = 0;
    bool loop = false;
    bool operator<(const Component& o) const { return loop != o.loop ? loop < o.loop : length < o.length; }
    bool operator==(const Component&) const = default;
};

// The chains and loops of a board; boxes with three drawn sides should be taken first.
// boxComponent, when given, gets each box's index into the result or -1.
std::vector<Component> Components(const Board& board, std::vector<int>* boxComponent = nullptr);

// What the player in control wins, net, when the other player must open one of these
// components after another and both play them well: the controller takes a whole chain
// or declines its last two boxes (a loop's last four) to keep control. Long lists are
// estimated rather than solved.
int ControlledValue(std::vector<Component> components);

}  // namespace quenlit
