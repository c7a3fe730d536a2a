/*
 * Builds the two-pane split view on top of QSplitter. Pane frames are kept as doubles in m_panes
 * and filled from the splitter's sizes on first use. setPosition (driven by the custom handle's
 * drags) or the delegate on resize changes them. adjustSubviews pushes them to the widgets and
 * emits subviewsResized.
 */
#include "toolkit/splitview/qxvsplitview.h"

#include "toolkit/splitview/qxvsplitviewdelegate.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitterHandle>

#include <algorithm>
#include <cmath>

namespace {

// The divider: a drag moves it through the split view's rules, not QSplitter's own.
class RuledSplitterHandle : public QSplitterHandle {
public:
    RuledSplitterHandle(QXVSplitView* parent) : QSplitterHandle(Qt::Horizontal, parent), m_view(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressOffset = event->position().x();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const double x = m_view->mapFromGlobal(event->globalPosition()).x() - m_pressOffset;
        m_view->setPosition(x);
    }
    // Left empty so the base handle's own release handling does not run.
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    QXVSplitView* m_view;
    double m_pressOffset = 0.0;
};

} // namespace

QXVSplitView::QXVSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setChildrenCollapsible(true);
    setHandleWidth(1);
}

QSplitterHandle* QXVSplitView::createHandle()
{
    return new RuledSplitterHandle(this);
}

QRectF QXVSplitView::paneFrame(int index) const
{
    if (index < 0 || index > 1)
        return {};
    // paneFrame is const but fills the frames on first read, hence the const_cast.
    if (!m_hasFrames)
        const_cast<QXVSplitView*>(this)->takeFramesFromWidgets();
    return m_panes[std::size_t(index)];
}

void QXVSplitView::setPaneFrame(int index, const QRectF& frame)
{
    if (index < 0 || index > 1)
        return;
    if (!m_hasFrames)
        takeFramesFromWidgets();
    m_panes[std::size_t(index)] = frame;
}

bool QXVSplitView::isSubviewCollapsed(int index) const
{
    return index >= 0 && index <= 1 && paneFrame(index).width() <= 0.0;
}

void QXVSplitView::takeFramesFromWidgets()
{
    const QList<int> s = sizes();
    const double w = s.size() > 0 ? double(s[0]) : 0.0;
    const double h = double(height());
    m_panes[0] = QRectF(0, 0, w, h);
    // The right pane starts after the left width plus the divider. A missing widget size reads as
    // 0.
    m_panes[1] = QRectF(w + dividerThickness(), 0, s.size() > 1 ? double(s[1]) : 0.0, h);
    m_hasFrames = true;
}

void QXVSplitView::setPosition(double x)
{
    const double W = double(width());
    const double H = double(height());
    const double d = dividerThickness();
    QRectF left = paneFrame(0), right = paneFrame(1);
    left.setHeight(H);
    right.setHeight(H);
    if (m_delegate) {
        const double minPos = m_delegate->splitViewConstrainMinCoordinate(*this, x, 0);
        const double maxPos = m_delegate->splitViewConstrainMaxCoordinate(*this, x, 0);
        // Past the middle of a pane's minimum zone, a collapsible pane collapses.
        const bool collapseLeft = m_delegate->splitViewCanCollapseSubview(*this, 0) && x < minPos * 0.5;
        // Example: with W 800, d 1 and maxPos 600, the right pane collapses once x passes (800 + 1
        // + 600) / 2 = 700.5.
        const bool collapseRight = m_delegate->splitViewCanCollapseSubview(*this, 1) &&
                                   x > (W + d + maxPos) * 0.5;
        if (collapseLeft) {
            left.setWidth(0);
            right.setLeft(d);
            right.setWidth(W - d);
        } else if (collapseRight) {
            left.setWidth(W - d);
            right.setLeft(W);
            right.setWidth(0);
        } else {
            x = std::max(std::min(x, maxPos), minPos); // the minimum wins over the maximum
        }
        // A collapse skips the final clamp, since the frames are already set.
        if (collapseLeft || collapseRight) {
            m_panes = {left, right};
            adjustSubviews();
            return;
        }
    }
    // Without a delegate only the view's bounds apply. The max(0, …) keeps the upper bound at 0 or
    // more when the view is narrower than the divider.
    x = std::clamp(x, 0.0, std::max(0.0, W - d));
    left.setWidth(x);
    right.setLeft(x + d);
    right.setWidth(W - x - d);
    m_panes = {left, right};
    adjustSubviews();
}

void QXVSplitView::adjustSubviews()
{
    if (count() >= 2) {
        const int available = std::max(0, width() - handleWidth());
        int leftWidth = int(std::lround(std::max(0.0, m_panes[0].width())));
        // A right pane of width 0 gives the left all the available space, so it stays collapsed
        // after rounding.
        if (m_panes[1].width() <= 0.0)
            leftWidth = available;
        leftWidth = std::clamp(leftWidth, 0, available);
        setSizes({leftWidth, available - leftWidth});
    }
    m_hasFrames = true;
    emit subviewsResized();
}

void QXVSplitView::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // Until frames exist, or with no delegate, the sizes QSplitter just set become the frames.
    // Otherwise the delegate lays the panes out, and its adjustSubviews emits the signal.
    if (!m_hasFrames || !m_delegate) {
        takeFramesFromWidgets();
        emit subviewsResized();
        return;
    }
    m_delegate->splitViewResizeSubviewsWithOldSize(*this, QSizeF(event->oldSize()));
}
