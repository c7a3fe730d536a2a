#pragma once

// Delivers a QTimer's timeout at once, as if its time had run out, so that tests of timed
// behaviour never wait on the clock. The timer's connections run directly.

#include <QMetaObject>
#include <QTimer>

inline void fireTimer(QTimer* timer)
{
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}
