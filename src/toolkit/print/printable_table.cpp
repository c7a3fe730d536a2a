/*
 * Copies from a table view what a print needs: its model, delegate, font, locale, visible columns
 * with their widths and its row geometry.
 */
#include "toolkit/print/printable_table.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

int PrintableTable::rowCount() const
{
    return model ? model->rowCount() : 0;
}

PrintableTable PrintableTable::fromTableView(const QTableView& view)
{
    PrintableTable table;
    table.model = view.model();
    table.delegate = view.itemDelegate();
    table.font = view.font();
    table.locale = view.locale();
    const QHeaderView* header = view.horizontalHeader();
    const int count = header ? header->count() : 0;
    // Walking visual positions keeps the on-screen column order; hidden columns are skipped.
    for (int visual = 0; visual < count; ++visual) {
        const int section = header->logicalIndex(visual);
        if (section < 0 || view.isColumnHidden(section))
            continue;
        table.columns.push_back({section, double(view.columnWidth(section))});
    }
    const QHeaderView* rows = view.verticalHeader();
    const int rowHeight = rows ? rows->defaultSectionSize() : 0;
    // Without a vertical header or with a non-positive row height, the defaults of 17 and 2 are
    // kept.
    if (rowHeight > 0) {
        // A view's row height includes its grid line.
        const double spacing = view.showGrid() ? 1 : 0;
        // With a grid and a row height of 20, rowHeight is 19 and rowSpacing 1; without a grid,
        // they are 20 and 0. Either way, rowStep stays 20.
        table.rowHeight = rowHeight - spacing;
        table.rowSpacing = spacing;
    }
    return table;
}
