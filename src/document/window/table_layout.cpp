/*
 * Moves the document window's geometry, split panes and table settings to and from a stored
 * DocumentLayout. restore releases the locked size, applies the table settings, sizes the panes
 * once the event loop runs, and sets a window frame converted from stored bottom-up coordinates
 * and fitted to the screen; currentLayout gathers the same values back. placeLocked and
 * shrinkToLocked hold the window at kLockedWidth by kLockedHeight until releaseLockedSize frees
 * it. Each geometry change made here passes through m_applyingGeometry and m_requestedSize, so
 * isOwnResize can tell it from a resize by the user.
 */
#include "document/window/table_layout.h"

#include "document/window/screen_geometry.h"
#include "document/window/table_management.h"
#include "toolkit/splitview/qxcollapsibledetailpane.h"
#include "toolkit/splitview/qxvsplitview.h"
#include "toolkit/splitview/qxvsplitviewdelegate.h"

#include <QApplication>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

TableLayout::TableLayout(QWidget* window, TableManagement* table, QSplitter* split, QToolBar* toolbar,
                         QObject* parent)
    : QObject(parent), m_window(window), m_table(table), m_split(split), m_toolbar(toolbar),
      m_ruledSplit(qobject_cast<QXVSplitView*>(split))
{
    // Only a QXVSplitView gets the rules and the collapsible detail pane; a plain QSplitter keeps
    // just setSizes in restore.
    if (!m_ruledSplit)
        return;
    m_splitRules = new QXVSplitViewDelegate(this);
    m_splitRules->awakeFromNib();
    // The left pane is kept at least 260 wide and the right at least 530, and only the right one
    // may collapse.
    m_splitRules->minHSizeLeft = 260;
    m_splitRules->maxHSizeLeft = 9999;
    m_splitRules->minHSizeRight = 530;
    m_splitRules->maxHSizeRight = 9999;
    m_splitRules->growingRule = 2;
    m_splitRules->canCollapseLeft = false;
    m_splitRules->canCollapseRight = true;
    m_ruledSplit->setDelegate(m_splitRules);
    m_detailPane = new QXCollapsibleDetailPane(m_ruledSplit, m_splitRules, this);
    // Each resize of the split view is passed on, so the detail pane can follow its collapsed or
    // expanded state.
    connect(m_ruledSplit, &QXVSplitView::subviewsResized, m_detailPane,
            &QXCollapsibleDetailPane::splitViewDidResizeSubviews);
}

void TableLayout::toggleCollapseExpandMainView()
{
    if (m_detailPane)
        m_detailPane->toggleCollapseExpandMainView();
}

void TableLayout::expandDetailPaneToMinimum()
{
    if (m_ruledSplit && m_splitRules)
        m_splitRules->expandToMinRightView(*m_ruledSplit);
}

QRect TableLayout::windowRectFromStored(const Rect& stored)
{
    const QRect area = screen_geometry::availableArea();
    const int width = screen_geometry::clampedLength(stored.width, kLockedWidth, area.width());
    const int height = screen_geometry::clampedLength(stored.height, kLockedHeight, area.height());
    // A non-finite length clamps to 0 and fails here, and a non-positive stored size is refused
    // even though the clamp would have raised it to the minimum.
    if (width <= 0 || height <= 0 || stored.width <= 0 || stored.height <= 0)
        return QRect();
    // Stored frames count y upwards from the bottom of the screen to the window's bottom.
    const double top = double(screen_geometry::screenHeight()) - (stored.y + stored.height);
    // With an area from 0 to 1919 and width 800, x is kept within 0..1120; a window wider than the
    // area has a range that collapses to its left edge.
    const int x = screen_geometry::clampedLength(stored.x, area.left(), area.right() - width + 1);
    const int y = screen_geometry::clampedLength(top, area.top(), area.bottom() - height + 1);
    return QRect(x, y, width, height);
}

Rect TableLayout::storedRectFromWindow(const QRect& frame)
{
    Rect r;
    r.x = frame.x();
    r.width = frame.width();
    r.height = frame.height();
    // The inverse of windowRectFromStored: top 380 and height 600 on a 1080 screen store y = 100,
    // so a round trip gives the same frame.
    r.y = double(screen_geometry::screenHeight()) - (double(frame.y()) + frame.height());
    return r;
}

DocumentLayout TableLayout::currentLayout(const DocumentLayout& base, bool locked) const
{
    DocumentLayout layout = base;
    // Any widget gone leaves the layout exactly as base.
    if (!m_window || !m_table || !m_split || !m_toolbar)
        return layout;
    layout.windowFrame = storedRectFromWindow(m_window->geometry());
    layout.columnSizes = m_table->getColumnSize();
    layout.columnVisibilities = m_table->getColumnVisibility();
    // Pane frames are in the split view's coordinates; a missing pane stores a default Rect.
    auto paneRect = [this](int i) {
        Rect r;
        if (QWidget* pane = m_split->widget(i)) {
            r.x = pane->x();
            r.y = pane->y();
            r.width = pane->width();
            r.height = pane->height();
        }
        return r;
    };
    layout.splitLeftFrame = paneRect(0);
    layout.splitRightFrame = paneRect(1);
    // While locked, base's toolbar flag is kept instead of the window's current one.
    layout.toolbarVisible = locked ? base.toolbarVisible : !m_toolbar->isHidden();
    layout.customTableSettings = m_table->customTableSettings();
    layout.latestOrderedColumn = m_table->latestOrderedColumn();
    layout.latestOrderedColumnAscending = m_table->latestOrderedColumnAscending();
    return layout;
}

void TableLayout::restore(const DocumentLayout& stored, bool useFrame)
{
    if (!m_window || !m_table)
        return;
    // The locked size is freed first; otherwise the fixed locked bounds would limit the geometry
    // set below.
    releaseLockedSize();
    m_table->applyColumnSize(stored.columnSizes);
    // The compact visibility is applied first and the stored visibilities then over it, so stored
    // choices win where they say something.
    m_table->applyColumnVisibilityCompactPlusCMA();
    m_table->applyColumnVisibility(stored.columnVisibilities);
    m_table->setCustomTableSettings(stored.customTableSettings);
    m_table->setLatestOrderedColumn(stored.latestOrderedColumn, stored.latestOrderedColumnAscending);

    const Rect left = stored.splitLeftFrame;
    const Rect right = stored.splitRightFrame;
    // A non-finite or non-positive left width counts as no stored panes.
    if (!(std::isfinite(left.width) && left.width > 0)) {
        // No stored panes: the detail pane shows at its default width, once the window has its
        // size (the locked window is too narrow for both panes).
        QTimer::singleShot(0, this, [this] {
            if (m_ruledSplit && m_ruledSplit->isSubviewCollapsed(1))
                expandDetailPaneToMinimum();
        });
    } else {
        // Pane sizes are applied on the event loop, after the window geometry set below has taken
        // effect.
        QTimer::singleShot(0, this, [this, left, right] {
            if (!m_split)
                return;
            const int widest = screen_geometry::availableArea().width();
            const bool horizontal = m_split->orientation() == Qt::Horizontal;
            // The stored width or height is used according to the split's orientation, each held
            // within 0..screen width.
            const int a = screen_geometry::clampedLength(horizontal ? left.width : left.height, 0, widest);
            const int b = screen_geometry::clampedLength(horizontal ? right.width : right.height, 0, widest);
            if (m_ruledSplit) {
                // The stored panes, within the split view's rules.
                const double h = m_ruledSplit->height();
                const double d = m_ruledSplit->dividerThickness();
                m_ruledSplit->setPaneFrame(0, QRectF(0, 0, a, h));
                // The right pane starts after the divider: a = 300 and a divider of 1 place it at
                // x = 301; adjustSubviews then applies the split view's rules to both.
                m_ruledSplit->setPaneFrame(1, QRectF(a + d, 0, b, h));
                m_ruledSplit->adjustSubviews();
                return;
            }
            m_split->setSizes({a, b});
        });
    }

    // Without useFrame, or with a stored frame refused, the window keeps its position and takes
    // the locked height.
    const QRect frame = useFrame ? fittedToScreen(windowRectFromStored(stored.windowFrame)) : QRect();
    if (frame.isValid()) {
        setGeometry(frame);
    } else {
        QRect current = m_window->geometry();
        current.setHeight(kLockedHeight);
        setGeometry(current);
    }
}

QMargins TableLayout::frameMargins() const
{
    // Before the window is shown its frame is unknown, so zero margins are returned.
    if (!m_window || !m_window->isVisible())
        return {};
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QRect TableLayout::fitInside(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum)
{
    if (!client.isValid())
        return client;
    // The whole window, title bar and borders included, lies inside the free area.
    const int width = std::max(minimum.width(), std::min(client.width(), area.width() - frame.left() - frame.right()));
    const int height =
        std::max(minimum.height(), std::min(client.height(), area.height() - frame.top() - frame.bottom()));
    // Each upper bound is raised to the lower one when the window is too large, so std::clamp
    // keeps a valid range and the window sits at the area's left or top edge.
    const int x = std::clamp(client.x(), area.left() + frame.left(),
                             std::max(area.left() + frame.left(), area.right() + 1 - frame.right() - width));
    // A title bar of 30 on an area starting at 0 keeps y at 30 or more, so the title bar stays on
    // the screen.
    const int y = std::clamp(client.y(), area.top() + frame.top(),
                             std::max(area.top() + frame.top(), area.bottom() + 1 - frame.bottom() - height));
    return QRect(x, y, width, height);
}

QRect TableLayout::fittedToScreen(const QRect& client) const
{
    QRect area = screen_geometry::availableArea();
    // The window's own screen is preferred to the primary one when it has one.
    if (m_window && m_window->screen())
        area = m_window->screen()->availableGeometry();
    return fitInside(client, frameMargins(), area, QSize(kLockedWidth, kLockedHeight));
}

void TableLayout::placeNew(const QSize& wanted)
{
    if (!m_window)
        return;
    QRect area = screen_geometry::availableArea();
    if (m_window->screen())
        area = m_window->screen()->availableGeometry();
    // Before the window is shown its frame is unknown: room is kept for a title bar.
    QMargins frame = frameMargins();
    // isNull means all four margins are zero, the case before the window is first shown.
    if (frame.isNull()) {
        const int title = m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_window);
        frame = QMargins(0, std::max(title, 0), 0, 0);
    }
    QRect client(QPoint(), wanted);
    client = fitInside(client, frame, area, QSize(kLockedWidth, kLockedHeight));
    // The window is centred in the free area before any cascading.
    client.moveCenter(area.center());
    // Past the windows already there, as long as the window still fits.
    constexpr int kStep = 24;
    const auto taken = [this](const QPoint& topLeft) {
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != m_window && other->isVisible() && other->geometry().topLeft() == topLeft)
                return true;
        }
        return false;
    };
    // Up to 32 steps of 24 pixels move the window off a spot where another visible top-level
    // window already has its top-left corner.
    for (int i = 0; i < 32 && taken(client.topLeft()); ++i)
        client.translate(kStep, kStep);
    // Fitting again pulls back a window that cascading moved past the free area.
    setGeometry(fitInside(client, frame, area, QSize(kLockedWidth, kLockedHeight)));
}

bool TableLayout::isOwnResize(const QSize& size)
{
    // setGeometry can deliver resize events synchronously; those come while this flag is raised.
    if (m_applyingGeometry)
        return true;
    // The window manager confirms a size we asked for later, as its own event.
    if (m_requestedSize && *m_requestedSize == size) {
        // A requested size is matched once; a later event with the same size counts as the user's.
        m_requestedSize.reset();
        return true;
    }
    return false;
}

void TableLayout::setGeometry(const QRect& frame)
{
    m_applyingGeometry = true;
    // The size is recorded before the call, so a confirmation arriving during or after it is
    // recognised.
    m_requestedSize = frame.size();
    m_window->setGeometry(frame);
    m_applyingGeometry = false;
}

void TableLayout::releaseLockedSize()
{
    if (!m_window)
        return;
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Only the maximum is freed; the locked size stays the smallest the window can be.
    m_window->setMinimumSize(kLockedWidth, kLockedHeight);
}

void TableLayout::placeLocked(bool deferred)
{
    if (!m_window)
        return;
    const QRect area = screen_geometry::availableArea();
    // The origin centres a locked-size window in the primary screen's free area.
    const QPoint origin(area.x() + (area.width() - kLockedWidth) / 2, area.y() + (area.height() - kLockedHeight) / 2);
    auto place = [this, origin] {
        if (!m_window)
            return;
        m_applyingGeometry = true;
        m_requestedSize = QSize(kLockedWidth, kLockedHeight);
        m_window->setMinimumSize(kLockedWidth, kLockedHeight);
        m_window->setMaximumSize(kLockedWidth, kLockedHeight);
        m_window->setGeometry(QRect(origin, QSize(kLockedWidth, kLockedHeight)));
        m_applyingGeometry = false;
        emit placedLocked();
    };
    if (deferred) {
        // The fixed size takes effect at once; the move and placedLocked follow when the event
        // loop runs.
        m_window->setFixedSize(kLockedWidth, kLockedHeight);
        QTimer::singleShot(0, this, place);
    } else {
        place();
    }
}

void TableLayout::shrinkToLocked()
{
    if (!m_window)
        return;
    const QRect old = m_window->geometry();
    m_applyingGeometry = true;
    m_requestedSize = QSize(kLockedWidth, kLockedHeight);
    // The minimum is set before the geometry and the maximum after it, with the flags raised, so
    // each resize these cause counts as the window's own.
    m_window->setMinimumSize(kLockedWidth, kLockedHeight);
    // The top edge stays where it was.
    m_window->setGeometry(QRect(old.x(), old.y(), kLockedWidth, kLockedHeight));
    m_window->setMaximumSize(kLockedWidth, kLockedHeight);
    m_applyingGeometry = false;
}
