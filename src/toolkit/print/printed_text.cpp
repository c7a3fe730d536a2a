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
#include <memory>
#include <unordered_map>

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

// A line laid out in a font on a device, shortened to its width when asked.
struct LaidOutLine {
    QTextLayout layout;
    double width = 0;
    double height = 0;
    bool colourCandidate = false;
};

std::shared_ptr<const LaidOutLine> layOut(const QString& text, const QFont& font, QPaintDevice* device,
                                          double room, Qt::TextElideMode elide)
{
    auto line = std::make_shared<LaidOutLine>();
    QTextLayout& layout = line->layout;
    layout.setText(text);
    layout.setFont(QFont(font, device));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Keeps the shaped glyphs for drawing, which would otherwise shape the line again.
    layout.setCacheEnabled(true);
    const auto layOutOnce = [&layout] {
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (first.isValid())
            first.setLeadingIncluded(false);
        layout.endLayout();
        return first;
    };
    QTextLine first = layOutOnce();
    if (!first.isValid())
        return nullptr;
    QString shown = text;
    if (elide != Qt::ElideNone && first.naturalTextWidth() > room) {
        // Cut where the line itself reaches the room left beside the ellipsis, whole
        // characters only, and lay the shortened line out again.
        const QString ellipsis(QChar(0x2026));
        const double left = room - QFontMetricsF(font, device).horizontalAdvance(ellipsis);
        int cut = left > 0 ? first.xToCursor(left, QTextLine::CursorBetweenCharacters) : 0;
        while (cut > 0 && first.cursorToX(cut) > left)
            cut = layout.previousCursorPosition(cut);
        if (cut <= 0)
            return nullptr;
        shown = text.left(cut) + ellipsis;
        layout.setText(shown);
        first = layOutOnce();
        if (!first.isValid())
            return nullptr;
    }
    line->width = first.naturalTextWidth();
    line->height = first.height();
    line->colourCandidate = mayHoldColourGlyphs(shown);
    return line;
}

// The lines laid out last, for the same texts in the next rows (a printed column repeats
// many of its values). Kept for one font on one device; the store starts over past its size.
constexpr int kMaxLaidOutLines = 512;

std::shared_ptr<const LaidOutLine> laidOutLine(QPainter& painter, const QString& text, double room,
                                               Qt::TextElideMode elide)
{
    struct Key {
        QString text;
        qint64 room; // in 1/64 points, when the line is shortened to it
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHash(key.text) ^ size_t(key.room); }
    };
    static QFont font;
    static const QPaintDevice* device = nullptr;
    static int dpi = 0;
    static std::unordered_map<Key, std::shared_ptr<const LaidOutLine>, KeyHash> lines;
    QPaintDevice* target = painter.device();
    if (painter.font() != font || target != device || target->logicalDpiY() != dpi) {
        lines.clear();
        font = painter.font();
        device = target;
        dpi = target->logicalDpiY();
    }
    const Key key{text, elide == Qt::ElideNone ? -1 : qint64(std::llround(room * 64))};
    const auto found = lines.find(key);
    if (found != lines.end())
        return found->second;
    if (lines.size() >= kMaxLaidOutLines)
        lines.clear();
    std::shared_ptr<const LaidOutLine> line = layOut(text, font, target, room, elide);
    lines.emplace(key, line);
    return line;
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

    const std::shared_ptr<const LaidOutLine> laidOut = laidOutLine(painter, line, rect.width(), elide);
    if (!laidOut)
        return;
    double x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - laidOut->width;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - laidOut->width) / 2;
    double y = rect.top();
    if (alignment & Qt::AlignBottom)
        y = rect.bottom() - laidOut->height;
    else if (alignment & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - laidOut->height) / 2;
    if (laidOut->colourCandidate)
        drawRuns(painter, QPointF(x, y), laidOut->layout.glyphRuns());
    else
        laidOut->layout.draw(&painter, QPointF(x, y));
}
