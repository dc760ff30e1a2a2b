// The rules of one game as a value: the board's size, who drew each side, who holds each
// box, the scores, whose turn it is and whether the game is over. ApplySide is the one
// move; it keeps every field consistent. A copy is a plain memory copy (fixed storage, no
// heap), so a search can try moves on copies and an undo can keep earlier ones.
//
// Sides carry the ids the screen and the wire use: line by line from the top, left to
// right within a line, so horizontal side (r, c) is r*(2C+1) + c and vertical side m of
// box row r is r*(2C+1) + C + m. Boxes are numbered row * cols + col. Players are 0 and 1.
#pragma once

#include <array>
#include <cstdint>

namespace quenlit {

struct Board {
    static constexpr int kMaxSize = 15;
    static constexpr int kMaxSides = 2 * kMaxSize * kMaxSize + 2 * kMaxSize;
    static constexpr int kMaxBoxes = kMaxSize * kMaxSize;
    static constexpr int kNobody = -1;
    static constexpr int kNoBox = -1;

    // What one side did.
    struct Outcome {
        bool applied = false;                    // false: off the board or already drawn; nothing changed
        int closedCount = 0;                     // 0, 1 or 2
        std::array<int, 2> closed{kNoBox, kNoBox};  // the boxes it closed, in BoxesOf order
        bool turnPassed = false;                 // no box closed: the other player moves
        bool gameOver = false;                   // the last box went
    };

    // The boxes of a side, first and second as the board builder attaches them (the box
    // above or to the right first); kNoBox on the board's edge.
    using SideBoxes = std::array<int, 2>;
    // Sides of a box in the order top, left, right, bottom.
    using BoxSides = std::array<int, 4>;

    Board() : Board(5, 5) {}
    // Each dimension is kept within 1 .. kMaxSize, the storage's bounds.
    Board(int rowCount, int colCount);

    int sideCount() const { return 2 * rows * cols + rows + cols; }
    int boxCount() const { return rows * cols; }
    bool drawn(int side) const { return sideOwner[static_cast<std::size_t>(side)] != kNobody; }
    int drawnAround(int box) const { return drawnCount[static_cast<std::size_t>(box)]; }
    int owner(int box) const { return boxOwner[static_cast<std::size_t>(box)]; }
    int box(int row, int col) const { return row * cols + col; }

    SideBoxes BoxesOf(int side) const;
    BoxSides SidesOf(int box) const;

    // Draws the side for the player to move, credits every box it closes to that player,
    // passes the turn when it closed none and marks the game over on the last box.
    Outcome ApplySide(int side);

    bool operator==(const Board&) const = default;

    int rows = 5;
    int cols = 5;
    int turn = 0;
    std::array<int, 2> score{0, 0};
    bool finished = false;
    std::array<std::int8_t, kMaxSides> sideOwner;   // kNobody until drawn
    std::array<std::int8_t, kMaxBoxes> boxOwner;    // kNobody while open
    std::array<std::uint8_t, kMaxBoxes> drawnCount;  // drawn sides around each box
};

}  // namespace quenlit
