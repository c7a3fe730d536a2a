#include "toolkit/views/qxdragdropview.h"

#include "support/drag_events.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace drag_events;

TEST(QXDragDropView, PublishesEveryPathInTurn)
{
    QXDragDropView view;
    view.setTreatsCopyOnlyAsLink(false);
    QSignalSpy published(&view, &QXDragDropView::myFilePathDroppedChanged);
    const auto three = drag_events::files({"/tmp/one.txt", "/tmp/two.txt", "/tmp/three.txt"});

    EXPECT_FALSE(enter(&view, three.get(), Qt::CopyAction).accepted);
    const auto web = uriList("http://example.com/\r\n");
    EXPECT_FALSE(enter(&view, web.get(), Qt::LinkAction).accepted);

    ASSERT_TRUE(enter(&view, three.get(), Qt::LinkAction).accepted);
    EXPECT_TRUE(view.hilited());
    EXPECT_TRUE(drop(&view, three.get(), Qt::LinkAction).accepted);
    EXPECT_FALSE(view.hilited());
    ASSERT_EQ(published.count(), 3);
    EXPECT_EQ(published.at(0).at(0).toString(), "/tmp/one.txt");
    EXPECT_EQ(published.at(1).at(0).toString(), "/tmp/two.txt");
    EXPECT_EQ(view.myFilePathDropped(), "/tmp/three.txt");
}

} // namespace
