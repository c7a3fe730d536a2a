#pragma once

// What a printed table shows: the rows of an item model, chosen columns in their shown order
// and widths, the font and the row geometry. The cells show the model's display text (so
// that secret columns are masked or in clear exactly as the model shows them on screen),
// its background and text colours and its alignment.
//
// fromTableView takes all of that from a table view as it is on screen: its model, its
// visible columns in visual order with their widths, its font, its locale and its row height.
// Lengths are in the view's units, printed as points.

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
