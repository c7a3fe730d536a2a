#pragma once

// The window's record filter: the action pop-up (all categories, then one item per category,
// rebuilt whenever the categories change), the toolbar search field, and the search-info pane
// that says which filter is in force.
//
// A record passes when it is in the chosen category (none chosen: every category) and, when
// a search text is given, one of its name, url, account, note, user ID or e-mail contains the
// text ignoring case. The secret fields, the dates, the usage count and the category title are
// never searched. The pane's description is plain text: what the user typed is never read as
// markup. Changing the filter does not edit the document.

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>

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
    // The description of the filter in force: " category = 'Web' and search string = 'bank'".
    static QString usedFilterDisplay(const QString& category, const QString& search);
    // Whether a record passes the filter.
    static bool recordPasses(const DictionaryPtr& record, const QString& category, const QString& search);
    void showSearchInfoView(bool show);

private:
    void popupActivated(int index);

    QPointer<DocumentModelContext> m_context;
    QPointer<CategoryManagement> m_categories;
    Widgets m_widgets;
    bool m_prevFilterInaction = false;
};
