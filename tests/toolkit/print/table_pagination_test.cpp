// Pages of whole rows: page height, width, count and rectangles, and the inputs that leave
// no page at all.

#include "toolkit/print/table_pagination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The first two values are the paper width and height; the cases below take the third and fourth
// from the width and the fifth and sixth from the height: 595 - 72 - 72 = 451 wide and 842 - 72 -
// 72 = 698 high.
constexpr PaperGeometry kA4Inch{595, 842, 72, 72, 72, 72};

TEST(TablePaginationTest, GeometryCases)
{
    struct Case {
        const char* what;
        PaperGeometry paper;
        double rowStep;
        float pageHeight;
        float pageWidth;
        qint64 rowsPerPage;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Print height is the rows that fit times the row step: 698 / 19 gives 36 rows, so 684. A
    // height of 700 holds exactly 35 rows of 20. 792 - 72 = 720 holds 36 rows of 19.5, so 702. A
    // row taller than the page makes the height the row step itself. A non-positive or NaN size or
    // step gives zeros.
    const Case cases[] = {
        {"A4 with inch margins, rows of 17 + 2", kA4Inch, 19, 684, 451, 36},
        {"row step that divides the height", {595, 842, 72, 72, 71, 71}, 20, 700, 451, 35},
        {"fractional row step", {612, 792, 36, 36, 36, 36}, 19.5, 702, 540, 36},
        {"row step taller than the printable height: one row a page", kA4Inch, 800, 800, 451, 1},
        {"row step equal to the printable height", kA4Inch, 698, 698, 451, 1},
        {"margins eat the whole height", {595, 842, 72, 72, 421, 421}, 19, 0, 0, 0},
        {"margins larger than the paper", {595, 842, 300, 300, 72, 72}, 19, 0, 0, 0},
        {"zero paper", {0, 0, 0, 0, 0, 0}, 19, 0, 0, 0},
        {"paper size not a number", {nan, 842, 0, 0, 0, 0}, 19, 0, 0, 0},
        {"zero row step", kA4Inch, 0, 0, 0, 0},
        {"negative row step", kA4Inch, -19, 0, 0, 0},
        {"row step not a number", kA4Inch, nan, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TablePagination p(c.paper, c.rowStep);
        EXPECT_FLOAT_EQ(p.calculatePrintHeight(), c.pageHeight);
        EXPECT_FLOAT_EQ(p.calculatePrintWidth(), c.pageWidth);
        EXPECT_EQ(p.rowsPerPage(), c.rowsPerPage);
        // hasPrintableArea must agree exactly with a positive number of rows per page.
        EXPECT_EQ(p.hasPrintableArea(), c.rowsPerPage > 0);
        if (!p.hasPrintableArea()) {
            // Without an area every count is 0 and every page rect is null, even for a tall table.
            EXPECT_EQ(p.pageCount(10000), 0);
            EXPECT_EQ(p.pageCountForRows(100), 0);
            EXPECT_TRUE(p.rectForPage(1).isNull());
        }
    }
}

TEST(TablePaginationTest, PageCountsForTableHeights)
{
    const TablePagination p(kA4Inch, 19); // P = 684
    // Pages are the height over 684, rounded up. 1400 gives 3, 685 gives 2, and exactly 1368 gives
    // 2. 200 * 19 = 3800 gives 6. Zero, negative and infinite heights give no pages.
    const std::pair<double, qint64> cases[] = {
        {1400, 3}, {2 * 684.0, 2}, {684, 1}, {685, 2}, {19, 1}, {0.5, 1}, {0, 0}, {-5, 0},
        {200 * 19.0, 6}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [height, pages] : cases)
        EXPECT_EQ(p.pageCount(height), pages) << height;
    // Heights summed from a fractional row step land on whole pages despite rounding.
    const TablePagination fractional({612, 792, 36, 36, 36, 36}, 19.3);
    const qint64 perPage = fractional.rowsPerPage();
    // 792 - 72 = 720 high over 19.3 gives 37 rows a page (714.1 points). So 74 rows fill two pages
    // exactly, and 75 need a third.
    EXPECT_EQ(fractional.pageCount(double(2 * perPage) * 19.3), 2);
    EXPECT_EQ(fractional.pageCountForRows(2 * perPage), 2);
    EXPECT_EQ(fractional.pageCountForRows(2 * perPage + 1), 3);
}

TEST(TablePaginationTest, PagesStartAtRowBoundaries)
{
    const TablePagination p(kA4Inch, 19);
    // Page n starts (n - 1) * 684 down the table, so page 3 starts at 1368. Pages count from 1,
    // which makes page 0 null.
    EXPECT_EQ(p.rectForPage(1), QRectF(0, 0, 451, 684));
    EXPECT_EQ(p.rectForPage(3), QRectF(0, 1368, 451, 684));
    EXPECT_TRUE(p.rectForPage(0).isNull());
    // 200 rows: five full pages of 36, the sixth with the remaining 20.
    EXPECT_EQ(p.pageCountForRows(200), 6);
    for (qint64 page = 1; page <= 5; ++page) {
        EXPECT_EQ(p.firstRowOfPage(page), (page - 1) * 36);
        EXPECT_EQ(p.rowCountOfPage(page, 200), 36);
    }
    EXPECT_EQ(p.firstRowOfPage(6), 180);
    EXPECT_EQ(p.rowCountOfPage(6, 200), 20);
    // A page past the last one holds no rows.
    EXPECT_EQ(p.rowCountOfPage(7, 200), 0);
    // One row a page when the row is taller than the page.
    const TablePagination tall(kA4Inch, 1000);
    EXPECT_EQ(tall.pageCountForRows(3), 3);
    // 3000 / 1000 gives 3 pages, each holding one 1000-point row.
    EXPECT_EQ(tall.pageCount(3000), 3);
    EXPECT_EQ(tall.rowCountOfPage(2, 3), 1);
}

} // namespace
