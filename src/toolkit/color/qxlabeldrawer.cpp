/*
 * Computes the geometry of category labels and paints them with QPainter. Each drawing entry point
 * first rejects a non-positive size. It then asks a geometry function for the body shapes, a text
 * rectangle and a fit width, and fills the shape with the back colour. Last it calls drawTitle,
 * which shortens the title to the fit width and draws it in the attributes' font and colour. Sizes
 * above kMaxLabelExtent are capped before any arithmetic, and save and restore bracket each
 * drawing so that pen, brush, font and antialiasing changes do not reach the caller.
 */
#include "toolkit/color/qxlabeldrawer.h"

#include "toolkit/print/printed_text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Only the upper end is limited; a negative value passes through unchanged.
qint32 capped(qint32 v)
{
    return std::min(v, kMaxLabelExtent);
}

// Truncates a width to an integer for fitting, within 32 bits.
qint32 truncated(double v)
{
    // Clamping before the cast keeps a huge or infinite width from overflowing qint32. For
    // example, 37.9 fits as 37 and -5.2 as -5.
    return qint32(std::clamp(std::trunc(v), -double(kMaxLabelExtent), double(kMaxLabelExtent)));
}

// The labels' text box is placed the way it always was: one point up from the label's
// bottom edge, as tall as the label, so its top edge is one point above the label's.
QRectF textBox(double x, double width, qint32 h)
{
    // A negative width is raised to 0 so the rectangle is never inverted.
    return QRectF(x, -1.0, std::max(0.0, width), h);
}

void drawTitle(QPainter& painter, const QString& title, const QXTextAttributes& attrs,
               const QXLabelGeometry& g, const QXTextMeasurer* measurer)
{
    // This fallback is built on every call but is used only when no measurer is passed.
    const QXFontTextMeasurer fontMeasurer(attrs.font, painter.device());
    const QString text =
        QXStringUtils::trimStringToFit(title, g.fitWidth, measurer ? *measurer : fontMeasurer);
    painter.setFont(attrs.font);
    painter.setPen(attrs.foreground);
    PrintedText::drawLine(painter, g.textRect, Qt::AlignLeft | Qt::AlignTop, text);
}

bool drawable(qint32 w, qint32 h) { return w > 0 && h > 0; }

// With w=100, h=20 and pointsLeft, half is 10 and the outline runs (1,10), (7,0), (97,0), (91,10),
// (97,20), (7,20) in top-down coordinates: a tip at the left and a notch at the right.
QXLabelGeometry arrowGeometry(qint32 width, qint32 height, bool pointsLeft)
{
    const qint32 w = capped(width), h = capped(height);
    const double half = h / 2.0;
    QXLabelGeometry g;
    // Points as (x, height above the bottom edge), turned into top-down coordinates.
    auto at = [h](double x, double up) { return QPointF(x, h - up); };
    if (pointsLeft)
        g.arrow << at(1, half) << at(7, h) << at(w - 3, h) << at(w - 9, half) << at(w - 3, 0)
                << at(7, 0);
    else
        g.arrow << at(7, half) << at(1, h) << at(w - 9, h) << at(w - 3, half) << at(w - 9, 0)
                << at(1, 0);
    // Both the fit width and the text box leave 8 points at each end, so for w=100 the text starts
    // at x=8 and is 84 wide. Below w=16 fitWidth goes negative while the box width is floored at
    // 0.
    g.fitWidth = w - 16;
    g.textRect = textBox(8, double(w) - 16, h);
    return g;
}

void drawArrow(QPainter& painter, const QString& title, const QXTextAttributes& attrs, qint32 w,
               qint32 h, const QColor& back, const QColor& fore, const QXTextMeasurer* measurer,
               bool pointsLeft)
{
    if (!drawable(w, h))
        return;
    const QXLabelGeometry g = arrowGeometry(w, h, pointsLeft);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    painter.drawPolygon(g.arrow);
    // The fore brush is set only after the polygon is filled, so the shape keeps the back colour.
    painter.setBrush(fore);
    drawTitle(painter, title, attrs, g, measurer);
    painter.restore();
}

} // namespace

// A 100 x 20 cell gives a 98 x 18 image, and a column of 2 or less gives no size. Capping in 64
// bits before the int cast keeps a huge column width from wrapping to a negative int.
std::optional<QSize> QXLabelDrawerExt::labelImageSize(qint64 columnWidth, qint64 rowHeight)
{
    if (columnWidth <= 2 || rowHeight <= 2)
        return std::nullopt;
    const qint64 w = columnWidth - 2, h = rowHeight - 2;
    return QSize(int(std::min<qint64>(w, kMaxLabelExtent)), int(std::min<qint64>(h, kMaxLabelExtent)));
}

QXLabelGeometry QXLabelDrawerExt::roundedLabelGeometry(qint32 width, qint32 height)
{
    const qint32 w = capped(width), h = capped(height);
    // Integer halving: an odd height of 21 gives radius 10, not 10.5.
    const qint32 r = h / 2;
    QXLabelGeometry g;
    g.body = QRectF(1, 0, std::max(0, w - 3), h);
    g.radius = r;
    // For w=100 and h=20: r is 10, the body spans x 1 to 98, the text starts at x=7 and is 86
    // wide, and fitWidth is 86.
    const double textWidth = double(w) - 1.2 * r - 2;
    g.textRect = textBox(0.6 * r + 1, textWidth, h);
    g.fitWidth = truncated(textWidth);
    return g;
}

QXLabelGeometry QXLabelDrawerExt::leftArrowGeometry(qint32 w, qint32 h)
{
    return arrowGeometry(w, h, true);
}

QXLabelGeometry QXLabelDrawerExt::rightArrowGeometry(qint32 w, qint32 h)
{
    return arrowGeometry(w, h, false);
}

void QXLabelDrawerExt::drawString(QPainter& painter, const QString& title,
                                  const QXTextAttributes& attrs, qint32 w, qint32 h,
                                  const QColor& back, const QColor& /*fore*/,
                                  const QXTextMeasurer* measurer)
{
    if (!drawable(w, h))
        return;
    const QXLabelGeometry g = roundedLabelGeometry(w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    // The radius is half the height, so the short ends come out fully round.
    painter.drawRoundedRect(g.body, g.radius, g.radius);
    drawTitle(painter, title, attrs, g, measurer);
    painter.restore();
}

void QXLabelDrawerExt::drawLeftArrowString(QPainter& painter, const QString& title,
                                           const QXTextAttributes& attrs, qint32 w, qint32 h,
                                           const QColor& back, const QColor& fore,
                                           const QXTextMeasurer* measurer)
{
    drawArrow(painter, title, attrs, w, h, back, fore, measurer, true);
}

void QXLabelDrawerExt::drawRightArrowString(QPainter& painter, const QString& title,
                                            const QXTextAttributes& attrs, qint32 w, qint32 h,
                                            const QColor& back, const QColor& fore,
                                            const QXTextMeasurer* measurer)
{
    drawArrow(painter, title, attrs, w, h, back, fore, measurer, false);
}

QXLabelGeometry QXLabelDrawer::capsuleGeometry(qint32 width, qint32 height)
{
    const qint32 w = capped(width), h = capped(height);
    const qint32 r = h / 2;
    QXLabelGeometry g;
    g.body = QRectF(r + 1, 0, std::max(0, w - h), h);
    g.leftCircle = QRectF(1, 0, h, h);
    g.rightCircle = QRectF(w - h - 2, 0, h, h);
    // For w=100 and h=20: the middle spans x 11 to 91, the end circles cover x 1 to 21 and 78 to
    // 98, and the text starts at 7 with 86 points to fill.
    const double textWidth = double(w) - 1.2 * r - 2;
    g.textRect = textBox(0.6 * r + 1, textWidth, h);
    g.fitWidth = truncated(textWidth);
    return g;
}

void QXLabelDrawer::drawString(QPainter& painter, const QString& title,
                               const QXTextAttributes& attrs, qint32 w, qint32 h,
                               const QColor& back, const QColor& /*fore*/,
                               const QXTextMeasurer* measurer)
{
    if (!drawable(w, h))
        return;
    const QXLabelGeometry g = capsuleGeometry(w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    // The rectangle and both circles use the same brush and no pen, so they read as one shape.
    painter.drawRect(g.body);
    painter.drawEllipse(g.leftCircle);
    painter.drawEllipse(g.rightCircle);
    drawTitle(painter, title, attrs, g, measurer);
    painter.restore();
}
