#pragma once

// The rules of a two-pane split view (QXVSplitView): each pane's width stays between a
// minimum and a maximum while the divider moves; a change of the view's width is shared by
// the growing rule; a pane may collapse when allowed; and operations collapse a pane or
// bring it back, the right pane to a remembered width.
//
// - Until awakeFromNib() (the window's set-up) every limit is 0 and the two clamping
//   operations pass widths through unchanged. awakeFromNib() sets 200 / 99999 for both
//   panes, growing rule 2 and both panes collapsible; the owner may change any limit later.
// - growingRule: 0 the left pane keeps its width, 1 the right pane keeps its width, 2 each
//   pane takes half of the change; any other value changes no width.
// - Limits are not checked against each other or the view's size: the pane clamped last
//   decides, and the other pane takes what is left, even below its own minimum.
//
// Failure rules: no operation fails. The divider positions asked for are those of a drag
// (QXVSplitView::setPosition clamps them and collapses a collapsible pane beyond the middle
// of its minimum zone).

#include <QObject>
#include <QRectF>
#include <QSizeF>

class QXVSplitView;

class QXVSplitViewDelegate : public QObject {
    Q_OBJECT

public:
    explicit QXVSplitViewDelegate(QObject* parent = nullptr) : QObject(parent) {}

    // The defaults a loaded window gets.
    void awakeFromNib();
    bool isAwaked() const { return m_awaked; }

    bool canCollapseLeft = false;
    bool canCollapseRight = false;
    qint32 minHSizeLeft = 0;
    qint32 maxHSizeLeft = 0;
    qint32 minHSizeRight = 0;
    qint32 maxHSizeRight = 0;
    qint32 growingRule = 0;

    // ---- asked by the split view
    // Smallest divider position: minHSizeLeft (the proposal is ignored).
    double splitViewConstrainMinCoordinate(const QXVSplitView& view, double proposed, qint64 dividerIndex) const;
    // Largest divider position: the smaller of maxHSizeLeft and W - minHSizeRight - d.
    double splitViewConstrainMaxCoordinate(const QXVSplitView& view, double proposed, qint64 dividerIndex) const;
    // Lays the two panes out after the view's size changed.
    void splitViewResizeSubviewsWithOldSize(QXVSplitView& view, const QSizeF& oldSize) const;
    bool splitViewCanCollapseSubview(const QXVSplitView& view, int paneIndex) const;

    // ---- own operations
    double leftFrameInsideLimits(double width) const;
    double rightFrameInsideLimits(double width) const;

    bool collapseLeftView(QXVSplitView& view) const;
    bool expandToMinLeftView(QXVSplitView& view) const;
    bool toggleCollapseLeftView(QXVSplitView& view) const;

    // Each gives the right pane's width before the call; the frame, when asked for, is the
    // view's frame read after the move.
    double expandToMinRightView(QXVSplitView& view, QRectF* previousFrame = nullptr) const;
    double collapseRightView(QXVSplitView& view, QRectF* previousFrame) const;
    // Brings the right pane back to `width` (plus half the change of the view's width since
    // previousFrame under rule 2), clamped; gives the width asked for after the adjustments.
    double expandRightView(QXVSplitView& view, double width, QRectF& previousFrame) const;
    bool toggleCollapseExpandRightView(QXVSplitView& view) const;
    double toggleCollapseExpandRightView(QXVSplitView& view, double width, QRectF& previousFrame) const;

private:
    bool m_awaked = false;
};
