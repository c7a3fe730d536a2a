#include "toolkit/print/printed_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace {

// Colour glyph images are drawn this many times finer than the font's pixel size.
constexpr double kGlyphImageScale = 4.0;
// Glyph images kept at most; the store starts over past it.
constexpr int kMaxGlyphImages = 512;

// Whether a text has characters that colour fonts draw: those beyond the basic plane, the
// symbols, arrows and dingbats, and the emoji presentation selector. Other texts are drawn
// whole, without looking at their glyphs one font at a time.
bool mayHoldColourGlyphs(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSurrogate() || (u >= 0x2190 && u <= 0x2BFF) || u == 0xFE0F)
            return true;
    }
    return false;
}

QString fontKey(const QRawFont& font)
{
    return font.familyName() + QLatin1Char('\n') + font.styleName();
}

// Colour fonts carry their glyphs as bitmaps (CBDT/CBLC, sbix) or as layers (COLR).
bool isColourFont(const QRawFont& font)
{
    static QHash<QString, bool> known;
    const QString key = fontKey(font);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const bool colour = !font.fontTable("CBLC").isEmpty() || !font.fontTable("COLR").isEmpty()
                        || !font.fontTable("sbix").isEmpty();
    known.insert(key, colour);
    return colour;
}

QImage colourGlyphImage(const QRawFont& font, quint32 glyph)
{
    static QHash<QString, QImage> images;
    const QString key = fontKey(font) + QLatin1Char('\n') + QString::number(font.pixelSize())
                        + QLatin1Char('\n') + QString::number(glyph);
    const auto found = images.constFind(key);
    if (found != images.constEnd())
        return *found;
    if (images.size() >= kMaxGlyphImages)
        images.clear();
    const QImage image = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing,
                                               QTransform::fromScale(kGlyphImageScale, kGlyphImageScale));
    images.insert(key, image);
    return image;
}

void drawRuns(QPainter& painter, const QPointF& origin, const QList<QGlyphRun>& runs)
{
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        if (!isColourFont(font)) {
            painter.drawGlyphRun(origin, run);
            continue;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QImage image = colourGlyphImage(font, glyphs[i]);
            const QRectF box = font.boundingRect(glyphs[i]);
            if (!image.isNull() && !box.isEmpty())
                painter.drawImage(QRectF(origin + positions[i] + box.topLeft(), box.size()), image);
        }
    }
}

} // namespace

bool PrintedText::keepsTextAsText(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;
}

void PrintedText::drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment,
                           const QString& text, Qt::TextElideMode elide)
{
    if (text.isEmpty())
        return;
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!keepsTextAsText(painter)) {
        if (elide != Qt::ElideNone)
            line = QFontMetricsF(painter.font(), painter.device()).elidedText(line, elide, rect.width());
        painter.drawText(rect, int(alignment) | Qt::TextSingleLine, line);
        return;
    }

    QTextLayout layout(line, painter.font(), painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    const auto layOut = [&layout] {
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (first.isValid())
            first.setLeadingIncluded(false);
        layout.endLayout();
        return first;
    };
    QTextLine laidOut = layOut();
    if (!laidOut.isValid())
        return;
    if (elide != Qt::ElideNone && laidOut.naturalTextWidth() > rect.width()) {
        // Cut where the line itself reaches the room left beside the ellipsis, whole
        // characters only, and lay the shortened line out again.
        const QString ellipsis(QChar(0x2026));
        const double room =
            rect.width() - QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(ellipsis);
        int cut = room > 0 ? laidOut.xToCursor(room, QTextLine::CursorBetweenCharacters) : 0;
        while (cut > 0 && laidOut.cursorToX(cut) > room)
            cut = layout.previousCursorPosition(cut);
        line = cut > 0 ? line.left(cut) + ellipsis : QString();
        if (line.isEmpty())
            return;
        layout.setText(line);
        laidOut = layOut();
        if (!laidOut.isValid())
            return;
    }

    const double width = laidOut.naturalTextWidth();
    const double height = laidOut.height();
    double x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    double y = rect.top();
    if (alignment & Qt::AlignBottom)
        y = rect.bottom() - height;
    else if (alignment & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - height) / 2;
    if (mayHoldColourGlyphs(line))
        drawRuns(painter, QPointF(x, y), layout.glyphRuns());
    else
        layout.draw(&painter, QPointF(x, y));
}
