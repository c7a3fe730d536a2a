#pragma once

// The short floating notice that says what was just copied ("password copied").
//
// openHud(word) shows "<word> copied" in a small frameless window centred on the screen
// (the screen of the parent's window when there is one), above the normal windows, for
// `notifyHudTimer` tenths of a second (read at that moment, clamped to 3..30, so 0.3 to
// 3.0 seconds). Each notice schedules its own one-shot hide; an earlier one is not
// cancelled, and the first to fire hides the window.
//
// The notice never takes the keyboard focus and is shown without being activated: the
// user keeps typing where they were. Whether a copy shows a notice at all is the caller's
// choice (`useHudNotifyForCopy`). Main thread only.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

class CopyNoticeWindow : public QWidget {
    Q_OBJECT
public:
    // Runs `action` once after `milliseconds` (QTimer::singleShot with this window as
    // context by default; tests record it instead).
    using Scheduler = std::function<void(int milliseconds, std::function<void()> action)>;

    explicit CopyNoticeWindow(QWidget* parent = nullptr);
    ~CopyNoticeWindow() override;

    void openHud(const QString& word);

    QString hudStr() const { return m_hudStr; }
    void setScheduler(Scheduler scheduler) { m_scheduler = std::move(scheduler); }

    // How long a notice stays, in milliseconds, for `notifyHudTimer` tenths of a second.
    static int hudIntervalMs(qint64 tenths);

private:
    QLabel* m_label = nullptr;
    QString m_hudStr;
    Scheduler m_scheduler;

    void centreOnScreen();
};
