/*
 * Builds the floating copy notice and shows it: openHud sets the label text, sizes and centres the
 * window, shows it, then hands a hide to the scheduler after an interval read from the user
 * defaults at that moment. The scheduler starts as a single-shot timer tied to this window, and
 * setScheduler can replace it.
 */
#include "toolkit/notice/copy_notice_window.h"

#include "platform/defaults/user_defaults.h"

#include <QGuiApplication>
#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kTimerKey = QStringLiteral("notifyHudTimer");
constexpr qint64 kShortestTenths = 3;
constexpr qint64 kLongestTenths = 30;
} // namespace

CopyNoticeWindow::CopyNoticeWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("hud"));
    setStyleSheet(QStringLiteral("#hud { background: rgba(30, 30, 30, 215); border-radius: 10px; }"
                                 "QLabel { color: white; font-weight: bold; }"));

    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->addWidget(m_label);
    setAttribute(Qt::WA_StyledBackground);

    // With this window as the timer's context, a pending hide is dropped if the window is
    // destroyed before it fires.
    m_scheduler = [this](int ms, std::function<void()> action) {
        QTimer::singleShot(ms, this, std::move(action));
    };
}

CopyNoticeWindow::~CopyNoticeWindow() = default;

int CopyNoticeWindow::hudIntervalMs(qint64 tenths)
{
    // Out-of-range settings are pulled to the ends: 0 becomes 3, so 300 ms; 50 becomes 30, so 3000
    // ms; 12 stays 12, so 1200 ms.
    const qint64 t = std::clamp(tenths, kShortestTenths, kLongestTenths);
    return static_cast<int>(t * 100);
}

void CopyNoticeWindow::openHud(const QString& word)
{
    m_hudStr = QStringLiteral("%1 copied").arg(word);
    m_label->setText(m_hudStr);
    // Sizing to the new text must come before centring, which uses width() and height(); otherwise
    // the previous notice's size would be centred.
    adjustSize();
    centreOnScreen();
    show();
    raise();

    const int ms = hudIntervalMs(UserDefaults::standard()->integerForKey(kTimerKey));
    // A replaced scheduler may run the action after the window is gone; the QPointer is then null
    // and the hide is skipped.
    QPointer<CopyNoticeWindow> self(this);
    m_scheduler(ms, [self] {
        if (self)
            self->hide();
    });
}

void CopyNoticeWindow::centreOnScreen()
{
    QScreen* screen = nullptr;
    if (QWidget* owner = parentWidget())
        screen = owner->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the window is shown where it already is.
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // For example, an area centred at (960, 540) and a 200 by 50 window move it to (860, 515).
    move(area.center() - QPoint(width() / 2, height() / 2));
}
