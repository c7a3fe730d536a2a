#include "toolkit/print/table_pagination.h"

#include <algorithm>
#include <cmath>

namespace {

// A table height counted in row steps may differ from a whole multiple of P by a rounding
// error of single precision; so little is never a page of its own.
constexpr double kRelativeTolerance = 1e-6;

} // namespace

TablePagination::TablePagination(const PaperGeometry& paper, double rowStep)
{
    const float printableHeight = float(paper.paperHeight - paper.topMargin - paper.bottomMargin);
    const float printableWidth = float(paper.paperWidth - paper.leftMargin - paper.rightMargin);
    const float step = float(rowStep);
    if (!(printableHeight > 0) || !(printableWidth > 0) || !std::isfinite(printableHeight) ||
        !std::isfinite(printableWidth) || !(step > 0) || !std::isfinite(step))
        return;
    m_rowStep = step;
    m_pageWidth = printableWidth;
    const double wholeRows = std::trunc(double(printableHeight) / double(step));
    // No whole row fits: one row a page, cut at the bottom of the printable area.
    m_rowsPerPage = wholeRows >= 1 ? qint64(std::min(wholeRows, 1e15)) : 1;
    m_pageHeight = float(double(m_rowsPerPage) * double(step));
}

qint64 TablePagination::pageCount(double tableHeight) const
{
    if (!hasPrintableArea() || !(tableHeight > 0) || !std::isfinite(tableHeight))
        return 0;
    const double pages = tableHeight / double(m_pageHeight);
    return qint64(std::ceil(pages * (1.0 - kRelativeTolerance)));
}

qint64 TablePagination::pageCountForRows(qint64 rowCount) const
{
    if (!hasPrintableArea() || rowCount <= 0)
        return 0;
    return (rowCount + m_rowsPerPage - 1) / m_rowsPerPage;
}

QRectF TablePagination::rectForPage(qint64 n) const
{
    if (!hasPrintableArea() || n < 1)
        return {};
    return QRectF(0, double(float(double(n - 1) * double(m_pageHeight))), m_pageWidth, m_pageHeight);
}

qint64 TablePagination::firstRowOfPage(qint64 n) const
{
    return hasPrintableArea() && n >= 1 ? (n - 1) * m_rowsPerPage : 0;
}

qint64 TablePagination::rowCountOfPage(qint64 n, qint64 rowCount) const
{
    if (!hasPrintableArea() || n < 1)
        return 0;
    const qint64 first = firstRowOfPage(n);
    return std::clamp<qint64>(rowCount - first, 0, m_rowsPerPage);
}
