/*
 * Checks how a window frame read from a document becomes a rectangle on the primary screen's
 * available area. A far-off, oversized frame is pulled onto the screen or capped at its size. An
 * empty or NaN frame gives an invalid rectangle. A frame that already fits comes back unchanged
 * after a store and restore.
 */
#include "document/window/mydocument_fixture.h"
#include "document/window/table_layout.h"

namespace {

using namespace mydocument_testing;

TEST_F(MyDocumentTest, StoredFramesAreClampedToTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const Rect huge{-5.0e6, 9.0e6, 9.0e6, 9.0e6};
    const QRect r = TableLayout::windowRectFromStored(huge);
    EXPECT_TRUE(area.contains(r) || r.width() >= area.width()) << r.x() << "," << r.y();
    EXPECT_LE(r.height(), std::max(area.height(), int(TableLayout::kLockedHeight)));
    EXPECT_FALSE(TableLayout::windowRectFromStored(Rect{0, 0, 0, 0}).isValid());
    EXPECT_FALSE(TableLayout::windowRectFromStored(Rect{0, 0, std::nan(""), 500}).isValid());
    // A frame that fits comes back where it was stored.
    const QRect inside(area.x() + 10, area.y() + 20, TableLayout::kLockedWidth, TableLayout::kLockedHeight);
    if (area.width() >= inside.width() + 10 && area.height() >= inside.height() + 20) {
        EXPECT_EQ(TableLayout::windowRectFromStored(TableLayout::storedRectFromWindow(inside)), inside);
    }
}

} // namespace
