#pragma once

// The window's memory of its detail pane (the right pane of the main split view): whether it
// is collapsed, the width it had before it collapsed, and the split view's frame at that
// moment, so that toggleCollapseExpandMainView() collapses the pane or brings it back to
// that width (plus half of any change of the view's width, under growing rule 2).
//
// - splitViewDidResizeSubviews() follows every layout of the split view: detailViewCollapsed
//   is whether the right pane is collapsed, bufferedDetailViewLength its width. While the
//   pane is collapsed its width (0) is not remembered, so a window resized meanwhile still
//   brings the pane back to the width it had.
// - Before anything was remembered the split view's current frame stands for the
//   remembered one.
//
// Failure rules: without a split view or a delegate the toggle does nothing.

#include <QObject>
#include <QPointer>
#include <QRectF>

class QXVSplitView;
class QXVSplitViewDelegate;

class QXCollapsibleDetailPane : public QObject {
    Q_OBJECT

public:
    QXCollapsibleDetailPane(QXVSplitView* view, QXVSplitViewDelegate* delegate,
                            QObject* parent = nullptr);

    bool detailViewCollapsed() const { return m_detailViewCollapsed; }
    double bufferedDetailViewLength() const { return m_bufferedDetailViewLength; }
    QRectF bufferedMainSplitViewFrame() const { return m_bufferedMainSplitViewFrame; }

public slots:
    void toggleCollapseExpandMainView();
    void splitViewDidResizeSubviews();

private:
    QPointer<QXVSplitView> m_view;
    QPointer<QXVSplitViewDelegate> m_delegate;
    bool m_detailViewCollapsed = false;
    double m_bufferedDetailViewLength = 0.0;
    QRectF m_bufferedMainSplitViewFrame;
};
