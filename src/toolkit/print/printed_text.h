#pragma once

// PrintedText: one line of text drawn the same way on the screen and on paper.
//
// A PDF or printer device keeps text as text, in the fonts that drew it; a colour font
// (emoji: bitmap or layered glyphs) has no outlines there, so its glyphs would vanish from
// the page. On such a device the glyphs of colour fonts are drawn as images of the glyph
// (each image made once and shared, so that a PDF holds it once); every other glyph stays
// text. On any other device the text is drawn as QPainter::drawText draws it.
//
// The line is laid out once in the painter's font on the painter's device, shortened with
// "…" when it is wider than the rectangle and the elide mode asks for it, and placed in the
// rectangle by the alignment (left, right or centred; top, bottom or centred). Line breaks
// count as spaces. Nothing is drawn for an empty text. Main thread only.

#include <QRectF>
#include <QString>

class QPainter;

class PrintedText {
public:
    PrintedText() = delete;

    static void drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
                         Qt::TextElideMode elide = Qt::ElideNone);

    // Whether the painter keeps text as text (a PDF or a printer).
    static bool keepsTextAsText(const QPainter& painter);
};
