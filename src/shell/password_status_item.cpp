/*
 * Keeps a pushed password behind a status item until a click copies it or a single-shot timer
 * removes it. startPullPasswordPhase stores the password, ties the phase to the destroyed signal
 * of the window it came from, and calls installPullPasswordStatusMenu, which shows the item and
 * starts the timer from the disposePasswordIconAfter default. Every way a phase can end (click,
 * timeout, that window being destroyed, withdrawFrom) goes through removePullPasswordStatusMenu.
 * That method wipes the password, drops the window link and removes the item, so each of these
 * ends leaves the same state behind.
 */
#include "shell/password_status_item.h"

#include "platform/crypto/secure_bytes.h"
#include "platform/defaults/timer_interval.h"
#include "platform/defaults/user_defaults.h"
#include "platform/services/pasteboard.h"
#include "platform/services/system_status_item.h"

namespace {
const QString kDisposeKey = QStringLiteral("disposePasswordIconAfter");
} // namespace

const char* const PasswordStatusItem::kPushPullImage = ":/images/pushpull.png";

namespace {
QIcon pushPullImage()
{
    QIcon image(QString::fromLatin1(PasswordStatusItem::kPushPullImage));
    image.setIsMask(true); // drawn in the status area's own colour where the desktop can
    return image;
}
} // namespace

PasswordStatusItem::PasswordStatusItem(std::unique_ptr<StatusItem> item, const QIcon& image,
                                       QObject* parent)
    : QObject(parent), m_statusItem(item ? std::move(item) : std::make_unique<SystemStatusItem>()),
      m_pwMenuIcon(image.isNull() ? pushPullImage() : image)
{
    m_removeTimer.setSingleShot(true);
    connect(&m_removeTimer, &QTimer::timeout, this, &PasswordStatusItem::timerFireMethod);
    connect(m_statusItem.get(), &StatusItem::activated, this, &PasswordStatusItem::copyPassword);
}

PasswordStatusItem::~PasswordStatusItem()
{
    m_removeTimer.stop();
    // Wiped even when no phase is shown; the item is removed whether or not it was installed.
    crypto::secureWipe(m_passwordToPull);
    m_statusItem->remove();
}

int PasswordStatusItem::removalIntervalMs(qint64 seconds)
{
    return timerIntervalMs(static_cast<double>(seconds));
}

void PasswordStatusItem::startPullPasswordPhase(const QString& password, const QObject* from)
{
    // Ending the old phase first disconnects its destroyed link, so closing the earlier window
    // cannot end the new phase.
    if (m_pullMenuIsOn)
        endPullPasswordPhase();
    m_passwordToPull = password;
    // With no window behind `from`, m_pushedFrom stays null, as the last removal left it, and only
    // a click or the timer can end this phase.
    if (const QObject* window = Pasteboard::windowOf(from)) {
        m_pushedFrom = window;
        m_pushedFromGone = connect(window, &QObject::destroyed, this, &PasswordStatusItem::endPullPasswordPhase);
    }
    installPullPasswordStatusMenu();
}

void PasswordStatusItem::withdrawFrom(const QObject* from)
{
    const QObject* window = Pasteboard::windowOf(from);
    // A null window never matches, so a withdrawal that names no window ends nothing.
    if (m_pullMenuIsOn && window && m_pushedFrom == window)
        endPullPasswordPhase();
}

void PasswordStatusItem::installPullPasswordStatusMenu()
{
    m_statusItem->install(m_pwMenuIcon);
    const qint64 seconds = UserDefaults::standard()->integerForKey(kDisposeKey);
    // The default is read at each push; timerIntervalMs turns the seconds into milliseconds, so a
    // changed setting applies to the next push.
    m_removeTimer.start(removalIntervalMs(seconds));
    m_pullMenuIsOn = true;
}

void PasswordStatusItem::timerFireMethod()
{
    removePullPasswordStatusMenu();
}

void PasswordStatusItem::removePullPasswordStatusMenu()
{
    // Also when the timeout is delivered by hand: the phase is over.
    m_removeTimer.stop();
    crypto::secureWipe(m_passwordToPull);
    disconnect(m_pushedFromGone);
    m_pushedFrom = nullptr;
    m_statusItem->remove();
    m_pullMenuIsOn = false;
}

void PasswordStatusItem::endPullPasswordPhase()
{
    m_removeTimer.stop();
    removePullPasswordStatusMenu();
}

void PasswordStatusItem::copyPassword()
{
    if (!m_pullMenuIsOn)
        return;
    // The window goes with the password so the pasteboard can tie the copy to that document;
    // ending the phase right after wipes the kept copy.
    Pasteboard::shared()->setSecretString(m_passwordToPull, m_pushedFrom.data());
    endPullPasswordPhase();
}
