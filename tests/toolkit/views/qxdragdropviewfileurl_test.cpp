#include "toolkit/views/qxdragdropviewfileurl.h"

#include "support/drag_events.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

namespace {

using namespace drag_events;

constexpr Qt::DropActions kAll = Qt::CopyAction | Qt::LinkAction;

class DragDropViewFileUrlTest : public ::testing::Test {
protected:
    DragDropViewFileUrlTest()
    {
        view.setTreatsCopyOnlyAsLink(false);
        view.resize(60, 40);
    }

    QImage rendered()
    {
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
        return image;
    }

    QXDragDropViewFileUrl view;
    QSignalSpy files{&view, &QXDragDropViewFileUrl::myFilePathDroppedChanged};
    QSignalSpy urls{&view, &QXDragDropViewFileUrl::myUrlPathDroppedChanged};
};

TEST_F(DragDropViewFileUrlTest, ThreeFilesPublishOnlyTheFirstPath)
{
    const auto three = drag_events::files({"/tmp/one.txt", "/tmp/two.txt", "/tmp/three.txt"});
    ASSERT_TRUE(enter(&view, three.get(), kAll).accepted);
    EXPECT_TRUE(view.hilited());
    EXPECT_TRUE(drop(&view, three.get(), kAll).accepted);
    EXPECT_FALSE(view.hilited());
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(view.myFilePathDropped(), "/tmp/one.txt");
    EXPECT_EQ(urls.count(), 0);
}

TEST_F(DragDropViewFileUrlTest, AnySchemeIsAcceptedButAnAddressNeedsOne)
{
    const auto ftp = uriList("ftp://files.example.com/pub\r\n");
    ASSERT_TRUE(enter(&view, ftp.get(), kAll).accepted);
    drop(&view, ftp.get(), kAll);
    EXPECT_EQ(view.myUrlPathDropped(), "ftp://files.example.com/pub");

    // Checked again at the drop: an address without a scheme is not published.
    const auto changed = uriList("http://example.com/\r\n");
    ASSERT_TRUE(enter(&view, changed.get(), kAll).accepted);
    changed->setUrls({QUrl("just-a-name")});
    drop(&view, changed.get(), kAll);
    EXPECT_EQ(urls.count(), 1);
    EXPECT_EQ(view.myUrlPathDropped(), "ftp://files.example.com/pub");
}

TEST_F(DragDropViewFileUrlTest, CopyOnlySourceIsRefused)
{
    const auto one = drag_events::files({"/tmp/one.txt"});
    EXPECT_FALSE(enter(&view, one.get(), Qt::CopyAction).accepted);
    EXPECT_EQ(files.count(), 0);
    const auto plain = text("http://example.com/");
    EXPECT_FALSE(enter(&view, plain.get(), kAll).accepted);
}

TEST_F(DragDropViewFileUrlTest, GrayFrameInsideTheBoundsOnlyWhileHighlighted)
{
    EXPECT_EQ(rendered().pixelColor(3, 3), QColor(Qt::white));
    const auto one = drag_events::files({"/tmp/one.txt"});
    enter(&view, one.get(), kAll);
    const QImage frame = rendered();
    EXPECT_EQ(frame.pixelColor(3, 3), QColor(Qt::gray));
    EXPECT_EQ(frame.pixelColor(3, 20), QColor(Qt::gray));
    EXPECT_EQ(frame.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(30, 20), QColor(Qt::white));
    leave(&view);
    EXPECT_EQ(rendered().pixelColor(3, 3), QColor(Qt::white));
}

} // namespace
