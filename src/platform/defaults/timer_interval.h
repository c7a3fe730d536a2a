#pragma once

// Timer intervals that come from the user's defaults are clamped before they become
// milliseconds: a huge, negative or NaN number of seconds must not overflow QTimer's int
// milliseconds, and must not turn into an immediate or a never-firing timer by accident.

#include <cmath>

// The longest interval a timer of this program runs: 23 days, well inside QTimer's range.
inline constexpr double kMaxTimerIntervalSeconds = 2000000.0;

// `seconds` clamped to [minSeconds, maxSeconds] (NaN counts as minSeconds) and converted
// to whole milliseconds. maxSeconds is itself limited to kMaxTimerIntervalSeconds.
inline int timerIntervalMs(double seconds, double minSeconds = 0.0,
                           double maxSeconds = kMaxTimerIntervalSeconds)
{
    if (!(maxSeconds <= kMaxTimerIntervalSeconds))
        maxSeconds = kMaxTimerIntervalSeconds;
    if (!(minSeconds >= 0.0))
        minSeconds = 0.0;
    if (minSeconds > maxSeconds)
        minSeconds = maxSeconds;
    double s = std::isnan(seconds) ? minSeconds : seconds;
    if (s < minSeconds)
        s = minSeconds;
    if (s > maxSeconds)
        s = maxSeconds;
    return static_cast<int>(std::llround(s * 1000.0));
}
