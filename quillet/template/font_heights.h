// The font heights, in points, that format records and preferences hold: what the font size box
// accepts, and what a stored file may give.
#pragma once

inline constexpr int kSmallestFontHeight = 1;
inline constexpr int kLargestFontHeight = 1638;
