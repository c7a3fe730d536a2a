/*
 * Holds the split view's rules: the limits the view asks for during a drag, the growing-rule
 * layout after a resize, and the collapse and expand operations. These operations ask setPosition
 * for a divider position just past or just before its collapse threshold, so the view itself
 * decides whether the pane collapses. The right-pane operations also record the view's frame, so a
 * later expand can allow for a change of width.
 */
#include "toolkit/splitview/qxvsplitviewdelegate.h"

#include "toolkit/splitview/qxvsplitview.h"

void QXVSplitViewDelegate::awakeFromNib()
{
    minHSizeLeft = 200;
    maxHSizeLeft = 99999;
    minHSizeRight = 200;
    maxHSizeRight = 99999;
    growingRule = 2;
    canCollapseLeft = true;
    canCollapseRight = true;
    m_awaked = true;
}

double QXVSplitViewDelegate::splitViewConstrainMinCoordinate(const QXVSplitView&, double,
                                                             qint64) const
{
    return double(minHSizeLeft);
}

double QXVSplitViewDelegate::splitViewConstrainMaxCoordinate(const QXVSplitView& view, double,
                                                             qint64) const
{
    // Example: a view 800 wide, minHSizeRight 200 and divider 1 give 599, which is below
    // maxHSizeLeft 99999.
    const double m = view.frame().width() - double(minHSizeRight) - view.dividerThickness();
    return double(maxHSizeLeft) > m ? m : double(maxHSizeLeft);
}

bool QXVSplitViewDelegate::splitViewCanCollapseSubview(const QXVSplitView&, int paneIndex) const
{
    return paneIndex == 0 ? canCollapseLeft : canCollapseRight;
}

namespace {

// The minimum is tested first, so with a minimum above the maximum the minimum wins.
double insideLimits(double width, qint32 minimum, qint32 maximum)
{
    if (double(minimum) > width)
        return double(minimum);
    if (width > double(maximum))
        return double(maximum);
    return width;
}

} // namespace

double QXVSplitViewDelegate::leftFrameInsideLimits(double width) const
{
    // Before awakeFromNib every limit is 0, and clamping would pin positive widths to 0.
    return m_awaked ? insideLimits(width, minHSizeLeft, maxHSizeLeft) : width;
}

double QXVSplitViewDelegate::rightFrameInsideLimits(double width) const
{
    return m_awaked ? insideLimits(width, minHSizeRight, maxHSizeRight) : width;
}

void QXVSplitViewDelegate::splitViewResizeSubviewsWithOldSize(QXVSplitView& view, const QSizeF&) const
{
    const double W = view.frame().width();
    const double H = view.frame().height();
    const double d = view.dividerThickness();
    QRectF L = view.paneFrame(0);
    QRectF R = view.paneFrame(1);
    L.setHeight(H);
    R.setHeight(H);
    auto setRightX = [&](double x) { R.moveLeft(x); };
    // With a pane collapsed, the other pane takes the whole width less the divider.
    if (view.isSubviewCollapsed(1)) {
        L.setWidth(W - d);
    } else if (view.isSubviewCollapsed(0)) {
        R.setWidth(W - d);
    } else {
        switch (growingRule) {
        case 0:
            R.setWidth(rightFrameInsideLimits(W - L.width() - d));
            L.setWidth(W - R.width() - d);
            setRightX(L.width() + d);
            break;
        case 1:
            L.setWidth(leftFrameInsideLimits(W - R.width() - d));
            R.setWidth(W - L.width() - d);
            setRightX(L.width() + d);
            break;
        case 2:
            // Example for rule 2: L 300, R 499, d 1, new W 900 gives L = (900 − 499 − 1 + 300) / 2
            // = 350 and R = 549, so each pane grows by 50.
            L.setWidth(leftFrameInsideLimits((W - R.width() - d + L.width()) * 0.5));
            R.setWidth(rightFrameInsideLimits(W - L.width() - d));
            // The left width is recomputed from the clamped right width so that the two widths
            // plus the divider fill W exactly.
            L.setWidth(W - R.width() - d);
            setRightX(L.width() + d);
            break;
        default:
            break;
        }
    }
    view.setPaneFrame(0, L);
    view.setPaneFrame(1, R);
    view.adjustSubviews();
}

bool QXVSplitViewDelegate::collapseLeftView(QXVSplitView& view) const
{
    // The collapse threshold is minHSizeLeft / 2. With 200, a position of 99 collapses the pane,
    // and expandToMinLeftView's 101 is clamped to 200.
    view.setPosition(double(minHSizeLeft) * 0.5 - 1.0);
    return true;
}

bool QXVSplitViewDelegate::expandToMinLeftView(QXVSplitView& view) const
{
    view.setPosition(double(minHSizeLeft) * 0.5 + 1.0);
    return true;
}

bool QXVSplitViewDelegate::toggleCollapseLeftView(QXVSplitView& view) const
{
    if (view.isSubviewCollapsed(0))
        expandToMinLeftView(view);
    else
        collapseLeftView(view);
    return true;
}

double QXVSplitViewDelegate::expandToMinRightView(QXVSplitView& view, QRectF* previousFrame) const
{
    const double r0 = view.paneFrame(1).width();
    // The right collapse threshold is W − minHSizeRight / 2. With W 800 and a minimum of 200 it is
    // 700. Asking for 699 clamps the divider to 599 (when maxHSizeLeft does not bind), which opens
    // the right pane at 200. The collapse call's 701 collapses it.
    view.setPosition(view.frame().width() - double(minHSizeRight) * 0.5 - 1.0);
    if (previousFrame)
        *previousFrame = view.frame();
    return r0;
}

double QXVSplitViewDelegate::collapseRightView(QXVSplitView& view, QRectF* previousFrame) const
{
    const double r0 = view.paneFrame(1).width();
    view.setPosition(view.frame().width() - double(minHSizeRight) * 0.5 + 1.0);
    if (previousFrame)
        *previousFrame = view.frame();
    return r0;
}

double QXVSplitViewDelegate::expandRightView(QXVSplitView& view, double width,
                                             QRectF& previousFrame) const
{
    const double W = view.frame().width();
    const double d = view.dividerThickness();
    double t = width;
    if (growingRule == 2)
        t = t + ((W - d) - (previousFrame.width() - d)) * 0.5;
    t = rightFrameInsideLimits(t);
    // The left pane's minimum wins over the right pane's limits.
    if (double(minHSizeLeft) > W - t - d)
        t = W - double(minHSizeLeft) - d;
    // setPosition may still clamp or collapse, so the pane's real width can differ from the
    // returned t.
    view.setPosition(W - t);
    previousFrame = view.frame();
    return t;
}

bool QXVSplitViewDelegate::toggleCollapseExpandRightView(QXVSplitView& view) const
{
    QRectF scratch;
    if (view.isSubviewCollapsed(1))
        expandToMinRightView(view, &scratch);
    else
        collapseRightView(view, &scratch);
    return true;
}

double QXVSplitViewDelegate::toggleCollapseExpandRightView(QXVSplitView& view, double width,
                                                           QRectF& previousFrame) const
{
    if (view.isSubviewCollapsed(1))
        return expandRightView(view, width, previousFrame);
    return collapseRightView(view, &previousFrame);
}
