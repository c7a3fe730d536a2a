/*
 * Hands out the clock in use: one installed through setShared, held unowned in a global, or else a
 * system clock made on the first call.
 */
#include "platform/services/clock.h"

namespace {

Clock* g_installed = nullptr;

} // namespace

Clock::~Clock() = default;

Clock* Clock::shared()
{
    if (g_installed)
        return g_installed;
    static SystemClock systemClock;
    return &systemClock;
}

Clock* Clock::setShared(Clock* clock)
{
    Clock* previous = g_installed;
    g_installed = clock;
    return previous;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}
