#pragma once

// The window's record filter: the action pop-up (all categories, then one item per category,
// rebuilt whenever the categories change), the toolbar search field, and the search-info pane
// that says which filter is in force. The pop-up and the field always show the filter in force,
// however it was set or kept (a lock and unlock, the category items rebuilt): the pop-up the
// chosen category's item (a title no category has any more as its text), the field the search
// text (left empty while the document is locked). Each filtering selects the first row shown
// and asks the table to show it.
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
class RecordManagement;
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
    RecordFilterControls(DocumentModelContext* context, CategoryManagement* categories, RecordManagement* records,
                         Widgets widgets, QObject* parent = nullptr);

    // Applies the current category and search text (setFilterPredicate): the controls show
    // them, the first row shown is selected and scrolled into view.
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
    // The search field and the pop-up show the filter strings now in force.
    void showFilterInForce();
    // The index is to be made once the table has painted (or at once without a table shown).
    void scheduleIndexBuild();
    void buildIndex();

    QPointer<DocumentModelContext> m_context;
    QPointer<CategoryManagement> m_categories;
    QPointer<RecordManagement> m_records;
    Widgets m_widgets;
    bool m_prevFilterInaction = false;
    bool m_indexBuildPending = false;
    std::shared_ptr<RecordSearchIndex> m_index = std::make_shared<RecordSearchIndex>();
};
