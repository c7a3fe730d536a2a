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
//
// On a PDF or printer, the lines laid out are kept for the next ones with the same text,
// in the same font on the same device (a printed column repeats many of its values), and
// prepare() lays the lines of rows still to come out on worker threads meanwhile, so that
// drawing them only draws; a line asked for before its worker is done waits for it.

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

class PrintedText {
public:
    PrintedText() = delete;

    static void drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
                         Qt::TextElideMode elide = Qt::ElideNone);

    // A line that drawLine will be asked for: its text, the width of its rectangle, and
    // its elide mode.
    struct Line {
        QString text;
        double room = 0;
        Qt::TextElideMode elide = Qt::ElideNone;
    };
    // Lays these lines out ahead, in the painter's font on its device (nothing on others).
    static void prepare(QPainter& painter, const QList<Line>& lines);
    // Lets go of every line kept (a print has ended: what it printed may be secret), once the
    // workers are done with them.
    static void release();
};
