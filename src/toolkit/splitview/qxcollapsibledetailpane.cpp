/*
 * Keeps the detail pane's remembered state in step with the split view. The constructor subscribes
 * to subviewsResized and reads the current layout once. The toggle hands the remembered width and
 * frame to the delegate and stores the width the delegate returns.
 */
#include "toolkit/splitview/qxcollapsibledetailpane.h"

#include "toolkit/splitview/qxvsplitview.h"
#include "toolkit/splitview/qxvsplitviewdelegate.h"

QXCollapsibleDetailPane::QXCollapsibleDetailPane(QXVSplitView* view,
                                                 QXVSplitViewDelegate* delegate, QObject* parent)
    : QObject(parent), m_view(view), m_delegate(delegate)
{
    if (m_view) {
        connect(m_view, &QXVSplitView::subviewsResized, this,
                &QXCollapsibleDetailPane::splitViewDidResizeSubviews);
        splitViewDidResizeSubviews();
    }
}

void QXCollapsibleDetailPane::splitViewDidResizeSubviews()
{
    if (!m_view)
        return;
    m_detailViewCollapsed = m_view->isSubviewCollapsed(1);
    if (!m_detailViewCollapsed)
        m_bufferedDetailViewLength = m_view->paneFrame(1).width();
}

void QXCollapsibleDetailPane::toggleCollapseExpandMainView()
{
    if (!m_view || !m_delegate)
        return;
    // The frame is taken here only while none is stored. After that the delegate overwrites it
    // through the reference on each toggle.
    if (m_bufferedMainSplitViewFrame.isNull())
        m_bufferedMainSplitViewFrame = m_view->frame();
    m_bufferedDetailViewLength = m_delegate->toggleCollapseExpandRightView(
        *m_view, m_bufferedDetailViewLength, m_bufferedMainSplitViewFrame);
}
