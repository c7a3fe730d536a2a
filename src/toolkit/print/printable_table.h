#pragma once

// What a printed table shows: the rows of an item model, chosen columns in their shown order
// and widths, the font and the row geometry, and the delegate that paints the cells.
//
// The table prints as it looks on screen, a pixel of the view being a point on paper: rows
// and columns keep their sizes, and the font its size on screen. With a delegate, every cell
// is painted by it, as the view has it paint them (labels, masks, colours), with no view
// behind the style option (its widget is null) and the option's font the one to print in.
// Without one, a cell shows the model's display text (so that secret columns are masked or
// in clear exactly as the model shows them), its background and text colours and its
// alignment.
//
// fromTableView takes all of that from a table view as it is on screen: its model, its
// delegate, its visible columns in visual order with their widths, its font, its locale and
// its row height.

#include <QAbstractItemDelegate>
#include <QFont>
#include <QLocale>
#include <QPointer>

#include <vector>

class QAbstractItemModel;
class QTableView;

struct PrintableTable {
    struct Column {
        int section = 0;    // the model's column
        double width = 0;   // points
    };

    QPointer<const QAbstractItemModel> model;
    QPointer<QAbstractItemDelegate> delegate; // none: the model's text as it is
    std::vector<Column> columns;
    QFont font;
    QLocale locale; // of the dates and numbers shown
    double rowHeight = 17;
    double rowSpacing = 2; // between two rows
    double columnSpacing = 3;

    double rowStep() const { return rowHeight + rowSpacing; }
    int rowCount() const;

    static PrintableTable fromTableView(const QTableView& view);
};
