#pragma once

// Category labels: a title on a coloured shape, the title shortened with ".." to fit.
//
// QXLabelDrawerExt draws the rounded label of the record table and the category editor,
// and two arrow-shaped labels; QXLabelDrawer draws the capsule of the category view. They
// paint with (0, 0) at the top-left corner of a w x h label area. A non-positive width or
// height draws nothing; sizes above kMaxLabelExtent are capped.

#include "toolkit/strings/qxstringutils.h"

#include <QColor>
#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

// What a label's text is drawn with.
struct QXTextAttributes {
    QFont font;
    QColor foreground; // the text colour
};

// Where a label's parts go, in the label's coordinates.
struct QXLabelGeometry {
    QRectF body;         // the rounded rectangle, or the capsule's middle
    double radius = 0.0; // corner radius of the rounded rectangle
    QRectF leftCircle;   // capsule ends (the bounding squares)
    QRectF rightCircle;
    QPolygonF arrow;     // arrow labels
    QRectF textRect;
    qint32 fitWidth = 0; // the width the title is fitted to
};

inline constexpr qint32 kMaxLabelExtent = 8192;

class QXLabelDrawerExt {
public:
    QXLabelDrawerExt() = delete;

    // The label image of a table cell: the column width and row height less 2 points,
    // computed in 64 bits and capped at kMaxLabelExtent; no size when it has no area.
    static std::optional<QSize> labelImageSize(qint64 columnWidth, qint64 rowHeight);

    static QXLabelGeometry roundedLabelGeometry(qint32 w, qint32 h);
    static QXLabelGeometry leftArrowGeometry(qint32 w, qint32 h);
    static QXLabelGeometry rightArrowGeometry(qint32 w, qint32 h);

    // The rounded label; `fore` is not used (the text colour is the attributes').
    // `measurer` measures the text; by default the attributes' font on the painter's device.
    static void drawString(QPainter& painter, const QString& title, const QXTextAttributes& attrs,
                           qint32 w, qint32 h, const QColor& back, const QColor& fore,
                           const QXTextMeasurer* measurer = nullptr);
    static void drawLeftArrowString(QPainter& painter, const QString& title,
                                    const QXTextAttributes& attrs, qint32 w, qint32 h,
                                    const QColor& back, const QColor& fore,
                                    const QXTextMeasurer* measurer = nullptr);
    static void drawRightArrowString(QPainter& painter, const QString& title,
                                     const QXTextAttributes& attrs, qint32 w, qint32 h,
                                     const QColor& back, const QColor& fore,
                                     const QXTextMeasurer* measurer = nullptr);
};

class QXLabelDrawer {
public:
    QXLabelDrawer() = delete;

    static QXLabelGeometry capsuleGeometry(qint32 w, qint32 h);

    // The capsule label; `fore` is not used.
    static void drawString(QPainter& painter, const QString& title, const QXTextAttributes& attrs,
                           qint32 w, qint32 h, const QColor& back, const QColor& fore,
                           const QXTextMeasurer* measurer = nullptr);
};
