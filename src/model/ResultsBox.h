#pragma once
// The most lines the results box holds: the window's box and the command
// line's output alike, so that a trace ends at the same iteration in both.

#include <cstdint>

inline constexpr std::int64_t kResultsBoxLines = 3'000'000;
