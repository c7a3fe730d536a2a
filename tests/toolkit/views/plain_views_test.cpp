#include "toolkit/views/qxdarkgrayview.h"
#include "toolkit/views/qxgrayview.h"
#include "toolkit/views/qxwhiteview.h"
#include "toolkit/views/qxwhiteviewnoframe.h"
#include "toolkit/views/whiteview.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace {

// The colours each plain view leaves at a corner and in the middle of a red background.
TEST(PlainViews, DrawWhatTheirNamesSay)
{
    struct Case {
        const char* label;
        std::unique_ptr<QWidget> view;
        QColor corner, middle;
    };
    Case cases[] = {
        {"WhiteView", std::make_unique<WhiteView>(), Qt::white, Qt::white},
        {"QXWhiteViewNoFrame", std::make_unique<QXWhiteViewNoFrame>(), Qt::white, Qt::white},
        {"QXWhiteView", std::make_unique<QXWhiteView>(), Qt::gray, Qt::white},
        {"QXDarkGrayView", std::make_unique<QXDarkGrayView>(), Qt::red, Qt::red},
        {"QXGrayView", std::make_unique<QXGrayView>(), Qt::red, Qt::red},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.view->resize(20, 10);
        QImage image(c.view->size(), QImage::Format_ARGB32);
        image.fill(Qt::red);
        c.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(image.pixelColor(0, 0), c.corner);
        EXPECT_EQ(image.pixelColor(10, 5), c.middle);
    }
    EXPECT_TRUE(QXDarkGrayView().testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(QXGrayView().testAttribute(Qt::WA_OpaquePaintEvent));
}

} // namespace
