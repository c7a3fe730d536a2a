#pragma once

// The window's record filter: the action pop-up (all categories, then one item per category,
// rebuilt whenever the categories change), the toolbar search field, and the search-info pane
// that says which filter is in force.
//
// The filter itself is RecordSearchFilter's over one RecordSearchIndex per window, kept
// current with the edits made through the record controller and wiped at every lock. The
// pane's description is plain text: what the user typed is never read as markup. Changing the
// filter does not edit the document.

#include "document/model/document_model_context.h"
#include "document/search/record_search_index.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CategoryManagement;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class RecordFilterControls : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QComboBox* actionPopup = nullptr;
        QLineEdit* searchField = nullptr;
        QWidget* filterInfoPane = nullptr;
        QLabel* usedFilterDisplay = nullptr;
        QPushButton* resetButton = nullptr;
    };
    RecordFilterControls(DocumentModelContext* context, CategoryManagement* categories, Widgets widgets,
                         QObject* parent = nullptr);

    // Applies the current category and search text (setFilterPredicate).
    void setFilterPredicate();
    // Every category, and then no search text either.
    void showAllCategory();
    void ResetFilterPredicate();
    void showSearchInfoView(bool show);
    RecordSearchIndex* searchIndex() const { return m_index.get(); }

private:
    void popupActivated(int index);

    QPointer<DocumentModelContext> m_context;
    QPointer<CategoryManagement> m_categories;
    Widgets m_widgets;
    bool m_prevFilterInaction = false;
    std::shared_ptr<RecordSearchIndex> m_index = std::make_shared<RecordSearchIndex>();
};
