/*
 * Checks QXVSplitViewDelegate driving a two-pane QXVSplitView. The delegate holds minimum and
 * maximum pane widths, which sides may collapse, and a growing rule that shares a change of the
 * view's width between the panes. The fixture builds the view in a shown window, initialises the
 * delegate with awakeFromNib and then overrides its limits before attaching it. Tests resize the
 * view, set the divider directly or drag its handle with sent mouse events, and collapse and
 * expand panes. A 1-point divider lies between the panes, so left + right = width - 1.
 */
#include "toolkit/splitview/qxvsplitviewdelegate.h"

#include "toolkit/splitview/qxcollapsibledetailpane.h"
#include "toolkit/splitview/qxvsplitview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QWidget>

namespace {

// A split view of two empty panes inside a shown window, with the document window's limits
// (left 260..9999 and not collapsible, right 530..9999 and collapsible, rule 2).
class SplitViewTest : public ::testing::Test {
protected:
    SplitViewTest()
    {
        window.resize(1600, 500);
        view = new QXVSplitView(&window);
        view->addWidget(new QWidget);
        view->addWidget(new QWidget);
        // awakeFromNib installs defaults of its own (the last-but-one test shows them), so the
        // limits below must be set after it.
        delegate.awakeFromNib();
        delegate.minHSizeLeft = 260;
        delegate.maxHSizeLeft = 9999;
        delegate.minHSizeRight = 530;
        delegate.maxHSizeRight = 9999;
        delegate.growingRule = 2;
        delegate.canCollapseLeft = false;
        delegate.canCollapseRight = true;
        view->setDelegate(&delegate);
        window.show();
    }

    // The view at width w with the divider at x.
    void layOut(int w, double x)
    {
        view->setGeometry(0, 0, w, 400);
        // The requested position is subject to the delegate's limits and collapse rules.
        view->setPosition(x);
    }

    double left() const { return view->paneFrame(0).width(); }
    double right() const { return view->paneFrame(1).width(); }

    QWidget window;
    QXVSplitView* view = nullptr;
    QXVSplitViewDelegate delegate;
};

TEST_F(SplitViewTest, GrowingRulesShareAChangeOfWidth)
{
    struct Case {
        const char* label;
        qint32 rule;
        int from, to;
        double left, right, rightX;
    };
    // Rule 2 from 901 to 1002 spreads 101 points as 50.5 each: 350.5 and 650.5, with the right
    // pane at 351.5. Rule 0 at 700 keeps the right pane at its 530 minimum and leaves 700 - 1 -
    // 530 = 169 on the left. Rule 1 keeps the right at 600, so the left gets 1101 - 1 - 600 = 500.
    // Rule 3 leaves 300 and 600 at 1200.
    const Case cases[] = {
        {"rule 2 halves the change", 2, 901, 1002, 350.5, 650.5, 351.5},
        {"rule 0: the right pane is raised to its minimum, the left goes below its own", 0, 901,
         700, 169, 530, 170},
        {"rule 1: the right pane keeps its width", 1, 901, 1101, 500, 600, 501},
        {"rule 3: no width changes", 3, 901, 1200, 300, 600, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from the same layout under rule 2, and only the resize uses the rule
        // being tested.
        delegate.growingRule = 2;
        layOut(c.from, 300);
        ASSERT_EQ(left(), 300);
        ASSERT_EQ(right(), c.from - 301);
        delegate.growingRule = c.rule;
        view->resize(c.to, 380);
        EXPECT_EQ(left(), c.left);
        EXPECT_EQ(right(), c.right);
        EXPECT_EQ(view->paneFrame(1).x(), c.rightX);
        EXPECT_EQ(view->paneFrame(0).height(), 380);
        EXPECT_EQ(view->paneFrame(1).height(), 380);
        // The widgets show the frames rounded.
        EXPECT_EQ(view->sizes().value(0), int(std::lround(std::min(c.left, c.to - 1.0))));
    }
}

TEST_F(SplitViewTest, CollapsedRightPaneLeavesTheWholeWidthToTheLeft)
{
    layOut(1000, 400);
    QRectF frame;
    delegate.collapseRightView(*view, &frame);
    ASSERT_TRUE(view->isSubviewCollapsed(1));
    for (int w : {700, 1500, 300}) {
        view->resize(w, 400);
        // With the right pane collapsed, the left takes width - 1 at every size, for example 299
        // at a width of 300.
        EXPECT_EQ(left(), w - 1);
        EXPECT_TRUE(view->isSubviewCollapsed(1));
    }
}

TEST_F(SplitViewTest, DividerLimits)
{
    view->setGeometry(0, 0, 1000, 400);
    // At a width of 1000 the divider can go no further than 1000 - 1 - 530 = 469, the right pane's
    // minimum. It can come no nearer than the left minimum of 260.
    EXPECT_EQ(delegate.splitViewConstrainMaxCoordinate(*view, 12345, 0), 469);
    EXPECT_EQ(delegate.splitViewConstrainMinCoordinate(*view, 5, 0), 260);
    delegate.maxHSizeLeft = 400;
    // A left maximum of 400 is tighter than 469, so it wins.
    EXPECT_EQ(delegate.splitViewConstrainMaxCoordinate(*view, 0, 0), 400);

    // A divider asked to go past a limit stops at it; past the middle of the right pane's
    // minimum zone the collapsible right pane collapses; the left pane never does.
    delegate.maxHSizeLeft = 9999;
    view->setPosition(100);
    EXPECT_EQ(left(), 260);
    view->setPosition(0);
    EXPECT_EQ(left(), 260);
    view->setPosition(600);
    EXPECT_EQ(left(), 469);
    EXPECT_FALSE(view->isSubviewCollapsed(1));
    // 736 is past 1000 - 265 = 735, which is half of the 530 minimum into the right pane's zone.
    // The right pane collapses and the left takes 999.
    view->setPosition(1000 - 265 + 1);
    EXPECT_TRUE(view->isSubviewCollapsed(1));
    EXPECT_EQ(left(), 999);
}

TEST_F(SplitViewTest, DraggingTheDividerFollowsTheRules)
{
    layOut(1000, 400);
    QSplitterHandle* divider = view->handle(1);
    ASSERT_TRUE(divider);
    // Press, move and release go straight to the handle. The press uses handle coordinates, and
    // the move and release use a target given in view coordinates.
    auto drag = [&](int toX) {
        const QPointF press(0, 10);
        QMouseEvent down(QEvent::MouseButtonPress, press, divider->mapToGlobal(press),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &down);
        const QPointF target = view->mapToGlobal(QPointF(toX, 10));
        QMouseEvent move(QEvent::MouseMove, divider->mapFromGlobal(target), target, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, divider->mapFromGlobal(target), target,
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &up);
    };
    drag(350);
    EXPECT_EQ(left(), 350);
    drag(20);
    // Dragging to 20 stops at the left minimum.
    EXPECT_EQ(left(), 260);
    drag(990);
    // 990 is past the collapse point, so the right pane collapses rather than stopping at 469.
    EXPECT_TRUE(view->isSubviewCollapsed(1));
    drag(400);
    EXPECT_EQ(left(), 400);
    // Dragging out of the collapse opens the right pane again: 1000 - 1 - 400 = 599.
    EXPECT_EQ(right(), 599);
}

TEST_F(SplitViewTest, ExpansionAsksForTheRememberedWidthWithinTheLeftMinimum)
{
    layOut(800, 300);
    QRectF frame;
    delegate.collapseRightView(*view, &frame);
    ASSERT_TRUE(view->isSubviewCollapsed(1));
    // A right pane of 600 at a width of 800 would leave the left under its 260 minimum. The
    // expected return is the smaller 539, with the left at 261.
    EXPECT_EQ(delegate.expandRightView(*view, 600, frame), 539);
    EXPECT_EQ(left(), 261);
    // The frame argument comes back set to the view's frame.
    EXPECT_EQ(frame, view->frame());
}

TEST_F(SplitViewTest, DetailPaneTogglesBackToItsWidthAfterAWindowResize)
{
    QXCollapsibleDetailPane pane(view, &delegate);
    layOut(1200, 400);
    EXPECT_FALSE(pane.detailViewCollapsed());
    // The remembered width is the right pane's: 1200 - 1 - 400 = 799.
    EXPECT_EQ(pane.bufferedDetailViewLength(), 799);

    pane.toggleCollapseExpandMainView();
    EXPECT_TRUE(pane.detailViewCollapsed());
    EXPECT_EQ(pane.bufferedDetailViewLength(), 799);

    view->resize(1300, 400); // while collapsed: the width is still remembered
    EXPECT_EQ(pane.bufferedDetailViewLength(), 799);
    EXPECT_EQ(left(), 1299);

    pane.toggleCollapseExpandMainView();
    EXPECT_FALSE(pane.detailViewCollapsed());
    // 799 plus half of the 100 points the view grew by; the divider goes to 1300 - 849.
    EXPECT_EQ(pane.bufferedDetailViewLength(), 849);
    EXPECT_EQ(left(), 451);
}

TEST(QXVSplitViewDelegate, UnloadedDelegateDoesNotClamp)
{
    QXVSplitViewDelegate made;
    // Before awakeFromNib all limits are 0, and the clamping functions return their input
    // unchanged, even -3.
    EXPECT_FALSE(made.isAwaked());
    EXPECT_EQ(made.minHSizeLeft, 0);
    EXPECT_EQ(made.maxHSizeRight, 0);
    EXPECT_EQ(made.leftFrameInsideLimits(5000), 5000);
    EXPECT_EQ(made.rightFrameInsideLimits(-3), -3);

    made.awakeFromNib();
    EXPECT_EQ(made.leftFrameInsideLimits(5000), 5000);
    // After awakeFromNib the defaults raise 100 to 200 on the left and cap 100000 at 99999 on the
    // right, while 5000 is already within the left's range.
    EXPECT_EQ(made.leftFrameInsideLimits(100), 200);
    EXPECT_EQ(made.rightFrameInsideLimits(100000), 99999);
    EXPECT_EQ(made.growingRule, 2);
    EXPECT_TRUE(made.canCollapseLeft && made.canCollapseRight);
    made.minHSizeLeft = 500;
    made.maxHSizeLeft = 300; // the minimum is tested first and wins
    EXPECT_EQ(made.leftFrameInsideLimits(400), 500);
}

TEST_F(SplitViewTest, LeftPaneCollapsesAndExpandsWhenAllowed)
{
    delegate.canCollapseLeft = true;
    layOut(1000, 400);
    delegate.toggleCollapseLeftView(*view);
    EXPECT_TRUE(view->isSubviewCollapsed(0));
    // With the left pane collapsed the right takes width - 1 = 999.
    EXPECT_EQ(right(), 999);
    delegate.toggleCollapseLeftView(*view);
    EXPECT_FALSE(view->isSubviewCollapsed(0));
    // Expanding brings the left pane back at its 260 minimum, not at the 400 it had before
    // collapsing.
    EXPECT_EQ(left(), 260);
    // The right pane is narrowed to its 530 minimum. The expected return, 739, equals 1000 - 1 -
    // 260.
    EXPECT_EQ(delegate.expandToMinRightView(*view), 739);
    EXPECT_EQ(right(), 530);
}

} // namespace
