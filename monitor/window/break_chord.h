#pragma once
// The window's second chord for Ctrl+Break, for keyboards without a Pause/Break key; the
// launcher's help names it, without the window's libraries.

namespace pq {

inline constexpr const char* kSecondBreakChord = "Ctrl+Shift+B";

}  // namespace pq
