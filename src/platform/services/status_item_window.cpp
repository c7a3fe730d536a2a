/*
 * Builds and places the fallback status window. It is a frameless, always-on-top tool window
 * holding one auto-raising tool button, and the button's clicks are forwarded as the window's
 * clicked signal. setImage only changes the button's icon. showInCorner sizes the window to its
 * layout, then moves and shows it at the primary screen's top right corner.
 */
#include "platform/services/status_item_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>

namespace {
constexpr int kImageSide = 22;
constexpr int kMargin = 8;
} // namespace

StatusItemWindow::StatusItemWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Keymora"));

    m_button = new QToolButton(this);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    m_button->setIconSize(QSize(kImageSide, kImageSide));
    m_button->setToolTip(QStringLiteral("Click to copy the password"));
    connect(m_button, &QToolButton::clicked, this, &StatusItemWindow::clicked);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_button);
}

StatusItemWindow::~StatusItemWindow() = default;

void StatusItemWindow::setImage(const QIcon& image)
{
    m_button->setIcon(image);
}

void StatusItemWindow::showInCorner()
{
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Example: with an available area whose right edge is x 1919 and a window 30 wide, x =
        // 1919 − 30 − 8 = 1881, so a kMargin gap is left on the right and at the top.
        move(area.right() - width() - kMargin, area.top() + kMargin);
    }
    show();
    raise();
}
