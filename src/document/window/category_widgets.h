#pragma once

// The widgets that show categories: the label cells of the category editor's table, the
// text delegate of the editor's title field, the category label of the selected record,
// and the category items of the window's action pop-up.

#include "document/model/category_management.h"
#include "platform/controllers/array_controller.h"

#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QAbstractItemView;
class QComboBox;

// The colours of a category's label: its background and its text.
struct CategoryLabelColors {
    QColor back;
    QColor text;
};
CategoryLabelColors categoryLabelColors(const DictionaryPtr& category);

// The label image of one table cell of a category: the cell's column width and row height,
// the label drawn for the full column width in `font`; a null image when it would have no
// area. A pixel ratio above 1 draws it that many times finer (for paper), its size in
// device-independent pixels staying the same.
QImage categoryLabelImage(const DictionaryPtr& category, const QFont& font, int columnWidth, int rowHeight,
                          qreal pixelRatio = 1);

// Draws the "cat_category" column of a category table as coloured labels.
class MyCategoryTableDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MyCategoryTableDelegate(ArrayController* categoryController, QObject* parent = nullptr);

    void setMyCategoryArrayController(ArrayController* controller) { m_categories = controller; }
    // The record table's font (family and size of the table preferences).
    void setTableFont(const QFont& font) { m_font = font; }
    const QFont& tableFont() const { return m_font; }
    // The table font before the preferences are read: Lucida Grande, falling back to the
    // system font where it is missing, at 12 points.
    static QFont defaultTableFont();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The label image of one cell (column width and row height); none when it would have
    // no area. Drawn the way the cell shows it.
    QImage labelImage(const DictionaryPtr& category, int columnWidth, int rowHeight) const;

private:
    QPointer<ArrayController> m_categories;
    QFont m_font;
};

// The category editor's title field changed: the editor's table and every label of the
// document are redrawn, and the document is edited.
class MyCatEditDelegate : public QObject {
    Q_OBJECT

public:
    MyCatEditDelegate(QAbstractItemView* categoryTable, CategoryManagement* document,
                      QObject* parent = nullptr);

    void controlTextDidChange();

private:
    QPointer<QAbstractItemView> m_table;
    QPointer<CategoryManagement> m_document;
};

// The category of the selected record as a capsule label; its title can be copied.
class CategoryView : public QWidget {
    Q_OBJECT

public:
    explicit CategoryView(QWidget* parent = nullptr);

    // The record controller whose first selected record is shown.
    void setMyArrayController(ArrayController* controller);
    ArrayController* myArrayController() const { return m_records; }

    // The title shown: the selected record's category title, "" when it has none; no
    // value without a selected record.
    std::optional<QString> shownTitle() const;

    QSize sizeHint() const override;

public slots:
    // Puts the shown title on the clipboard; nothing without a selected record.
    void CopyInClipboard();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ArrayController> m_records;
};

// Rebuilds the category items of the action pop-up: the first fixed items stay, one item
// per title follows.
void synkCategoryItems(QComboBox* popup, const QStringList& titles);
