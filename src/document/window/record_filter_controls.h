#pragma once

// The window's record filter: the action pop-up (all categories, then one item per category,
// rebuilt whenever the categories change), the toolbar search field, and the search-info pane
// that says which filter is in force.
//
// The filter itself is RecordSearchFilter's over one RecordSearchIndex per window, kept
// current with the edits made through the record controller and wiped at every lock. The
// index of an unlocked document is made whole once the record table has painted its first
// rows (on the machine's threads, while the main thread waits a moment), so that the unlock
// does not wait for it and the first keystroke finds it ready; a search set before then makes
// it first, so that it is answered alike. The pane's description is plain text: what the user
// typed is never read as markup. Changing the filter does not edit the document.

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
        // The record table's viewport: its first paint after an unlock starts the index.
        QWidget* recordTable = nullptr;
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
    // Whether the index holds every record of the unlocked content.
    bool isSearchIndexReady() const { return m_index->isReady(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupActivated(int index);
    // The index is to be made once the table has painted (or at once without a table shown).
    void scheduleIndexBuild();
    void buildIndex();

    QPointer<DocumentModelContext> m_context;
    QPointer<CategoryManagement> m_categories;
    Widgets m_widgets;
    bool m_prevFilterInaction = false;
    bool m_indexBuildPending = false;
    std::shared_ptr<RecordSearchIndex> m_index = std::make_shared<RecordSearchIndex>();
};
