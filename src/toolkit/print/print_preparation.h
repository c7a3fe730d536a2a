#pragma once

// PrintPreparation: what a cell delegate may offer a print (TablePrintJob) to get rows ready
// before it paints them, so that laying their text out runs on worker threads while earlier
// pages are drawn (PrintedText::prepare). The print calls it with the painter and the style
// option it paints those rows with, for rows not painted yet; it paints them as usual
// afterwards. Preparing changes nothing that is drawn. When the print ends (done, stopped or
// failed) the delegate lets go of what it kept for it (the texts may be secret).

#include <QList>

class QAbstractItemModel;
class QPainter;
class QStyleOptionViewItem;

class PrintPreparation {
public:
    struct Column {
        int section = 0;
        int width = 0;
    };

    virtual ~PrintPreparation() = default;
    virtual void preparePrintedRows(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QAbstractItemModel& model, int firstRow, int rowCount,
                                    const QList<Column>& columns) const = 0;
    virtual void endPrintedRows() const = 0;
};
