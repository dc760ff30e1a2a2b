// The scene's look in one place: colours and sizes of the board pieces and panels.
#pragma once

#include "engine/Math.h"

namespace quenlit::style {

inline constexpr engine::Color kBackground{0.965f, 0.957f, 0.93f, 1};
inline constexpr engine::Color kInk{0.16f, 0.17f, 0.2f, 1};
inline constexpr engine::Color kMutedInk{0.42f, 0.44f, 0.48f, 1};
inline constexpr engine::Color kDot{0.2f, 0.21f, 0.24f, 1};
inline constexpr engine::Color kOpenSide{0.86f, 0.85f, 0.82f, 1};
inline constexpr engine::Color kBar{1, 1, 1, 0.92f};
inline constexpr engine::Color kPanel{1, 1, 1, 0.97f};
inline constexpr engine::Color kButton{0.2f, 0.55f, 0.95f, 1};
inline constexpr engine::Color kShade{0, 0, 0, 0.12f};
inline constexpr engine::Color kDialogShade{0, 0, 0, 0.45f};
inline constexpr engine::Color kSecondary{0.9f, 0.91f, 0.93f, 1};
inline constexpr engine::Color kDanger{0.86f, 0.26f, 0.26f, 1};
inline constexpr engine::Color kField{1, 1, 1, 1};
inline constexpr engine::Color kFieldBorder{0.78f, 0.79f, 0.82f, 1};
inline constexpr engine::Color kTrack{0.85f, 0.86f, 0.88f, 1};

// Canvas units of the reference resolution.
inline constexpr float kButtonHeight = 140;
inline constexpr float kButtonRadius = 40;
inline constexpr float kCardRadius = 36;

// Board units: dots 7.875 apart.
inline constexpr float kDotDiameter = 1.7f;
inline constexpr float kSideLength = 6.4f;
inline constexpr float kSideThickness = 1.0f;
inline constexpr float kBoxSize = 6.6f;
inline constexpr float kBoxCornerRadius = 0.9f;
// Generous hit area so a finger finds the side; neighbours overlap near the dots and
// the nearest side wins.
inline constexpr float kSideHitLength = 7.875f;
inline constexpr float kSideHitThickness = 3.6f;

}  // namespace quenlit::style
