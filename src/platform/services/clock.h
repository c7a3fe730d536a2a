#pragma once

// The time of day: what "now" is. Code that compares dates with now (the daily update
// check) asks Clock::shared(), so that tests can install a clock of their own.

#include <QDateTime>

class Clock {
public:
    virtual ~Clock();

    // The current time (UTC).
    virtual QDateTime now() const = 0;

    // The clock in use: the one installed by setShared, else the system's.
    static Clock* shared();
    // Installs a clock (not owned; nullptr goes back to the system's) and returns the one
    // installed before.
    static Clock* setShared(Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
};
