#pragma once

// A split view with exactly two panes side by side (pane 0 on the left, pane 1 on the
// right) and one vertical divider, whose layout follows a QXVSplitViewDelegate.
//
// - The panes' frames are kept in double precision (halves stay fractional) and shown
//   rounded to whole pixels. A collapsed pane has width 0; the other pane then takes the
//   whole width less the divider.
// - setPosition() moves the divider as a drag does: the delegate's constraints clamp the
//   position, and a position beyond the middle of a collapsible pane's minimum zone
//   collapses that pane. Dragging the divider goes through setPosition().
// - A change of the view's own width is shared between the panes by the delegate's
//   splitViewResizeSubviewsWithOldSize (its growing rule).
// - subviewsResized() is emitted after every layout (drag, setPosition, resize).
//
// Failure rules: without a delegate there are no limits and no pane collapses; a pane
// index other than 0 or 1 reads as an empty frame and is ignored when set.

#include <QRectF>
#include <QSplitter>

#include <array>

class QXVSplitViewDelegate;

class QXVSplitView : public QSplitter {
    Q_OBJECT

public:
    explicit QXVSplitView(QWidget* parent = nullptr);

    void setDelegate(QXVSplitViewDelegate* delegate) { m_delegate = delegate; }
    QXVSplitViewDelegate* delegate() const { return m_delegate; }

    // The view's frame (origin and size in the parent) and the divider's thickness.
    QRectF frame() const { return QRectF(geometry()); }
    double dividerThickness() const { return double(handleWidth()); }

    // The pane frames in the view's coordinates.
    QRectF paneFrame(int index) const;
    void setPaneFrame(int index, const QRectF& frame);
    bool isSubviewCollapsed(int index) const;

    // Moves divider 0 to x (the left pane's width) as a drag would, then lays out.
    void setPosition(double x);
    // Shows the pane frames (rounded) and reports the new layout.
    void adjustSubviews();

signals:
    void subviewsResized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    QSplitterHandle* createHandle() override;

private:
    void takeFramesFromWidgets();

    QXVSplitViewDelegate* m_delegate = nullptr;
    std::array<QRectF, 2> m_panes;
    bool m_hasFrames = false;
};
