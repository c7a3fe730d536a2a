#pragma once

// How a table of equal rows is cut into printed pages: each page holds a whole number of
// rows, so that no row is cut between two pages, and is as wide as the paper's printable
// width; columns beyond that width are left out.
//
// All lengths are in points (1/72 inch), y growing downward through the rows.
//   printable height H = paper height - top margin - bottom margin
//   row step S         = row height + the spacing between rows
//   page height P      = trunc(H / S) * S   (calculatePrintHeight)
//   page width W       = paper width - left margin - right margin   (calculatePrintWidth)
//   pages              = ceil(table height / P), page n showing (0, (n - 1) * P, W, P)
//
// Failure rules, so that no input gives an endless or undefined print:
// - A row step taller than the printable height gives one row per page (P = S); the part
//   of the row below the printable area is cut.
// - Paper and margins that leave no printable area (H or W zero, negative or not a
//   number), or a row step that is not a positive number, give no page at all
//   (hasPrintableArea() false, pageCount() 0): nothing is printed.

#include <QRectF>

struct PaperGeometry {
    double paperWidth = 0;
    double paperHeight = 0;
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
};

class TablePagination {
public:
    TablePagination(const PaperGeometry& paper, double rowStep);

    // P and W as above (P is 0 when there is no printable area).
    float calculatePrintHeight() const { return m_pageHeight; }
    float calculatePrintWidth() const { return m_pageWidth; }
    bool hasPrintableArea() const { return m_rowsPerPage > 0; }
    // Whole rows on one page (0 without a printable area).
    qint64 rowsPerPage() const { return m_rowsPerPage; }

    // Pages needed for a table of this height (points) or this many rows.
    qint64 pageCount(double tableHeight) const;
    qint64 pageCountForRows(qint64 rowCount) const;
    // The part of the table that page n (from 1) shows.
    QRectF rectForPage(qint64 n) const;
    // The rows of page n (from 1): first row and count, for a table of rowCount rows.
    qint64 firstRowOfPage(qint64 n) const;
    qint64 rowCountOfPage(qint64 n, qint64 rowCount) const;

private:
    float m_pageHeight = 0;
    float m_pageWidth = 0;
    float m_rowStep = 0;
    qint64 m_rowsPerPage = 0;
};
