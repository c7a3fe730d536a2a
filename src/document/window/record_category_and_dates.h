#pragma once

// The views of the detail pane that show what is not edited there: the selected record's
// category as a coloured label (CategoryView, whose title can be copied from its context
// menu), the record's creation and modification dates, and the document's creation date.
//
// The label is redrawn at once when a category is renamed or recoloured, or the record's
// category changes; nothing is shown without a selected record or while the document is
// locked.

#include "document/model/document_model_context.h"
#include "document/window/category_widgets.h"

#include <QObject>
#include <QPointer>

class CategoryManagement;
class QGridLayout;
class QLabel;
class QWidget;

class RecordCategoryAndDates : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QGridLayout* detailLayout = nullptr; // the detail pane's grid: the label goes beside the category pop-up
        QWidget* categoryPopup = nullptr;
        QLabel* recordDates = nullptr;
        QLabel* documentCreationDate = nullptr;
    };
    RecordCategoryAndDates(DocumentModelContext* context, CategoryManagement* categories, Widgets widgets,
                           QObject* parent = nullptr);

    CategoryView* categoryView() const { return m_view; }
    void refresh();

    // "Created 12/03/2026 10:15 · Modified 12/03/2026 11:00" for a record; "" without one.
    static QString recordDatesText(const DictionaryPtr& record);
    static QString documentCreationText(const std::optional<Date>& date);

private:
    QPointer<DocumentModelContext> m_context;
    Widgets m_widgets;
    QPointer<CategoryView> m_view;
};
