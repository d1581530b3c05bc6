#pragma once
// Code page 437's double-line box-drawing characters, of which the programs build their frames.

namespace pq::box_drawing {

inline constexpr int kTopLeft = 201;
inline constexpr int kTopRight = 187;
inline constexpr int kBottomLeft = 200;
inline constexpr int kBottomRight = 188;
inline constexpr int kHorizontal = 205;
inline constexpr int kVertical = 186;

}  // namespace pq::box_drawing
