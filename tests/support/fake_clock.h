#pragma once

// A clock for tests that says whatever time it is told. It installs itself as
// Clock::shared() for its lifetime (putting the previous one back when destroyed).

#include "platform/services/clock.h"

class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime time = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC))
        : time(std::move(time)), m_previous(Clock::setShared(this))
    {
    }
    ~FakeClock() override { Clock::setShared(m_previous); }

    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    QDateTime now() const override { return time; }

    QDateTime time;

private:
    Clock* m_previous = nullptr;
};
