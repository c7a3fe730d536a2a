#pragma once

// The one context through which every named part of a document (RecordManagement,
// CategoryManagement, TableManagement, UserDataTools, EmailManagement, ImportExport,
// Print, DecryptEncrypt, and the window's panes and sheets) reaches the document. A part is
// given this context and nothing else of the document: no part calls the document itself.
//
// It leads to the single owner of each piece of document state:
// - the content and the lock state: DocumentContent (the file layer fills the same object);
// - the undo stack: the platform document's (a context made alone, as in tests, owns one);
// - the change count: updateChangeCount() with the platform's DocumentChangeType, handed to
//   the document through changeCountUpdated; ignored while locked.
// Beside them it holds what the parts share: the controllers that show the arrays, the
// record pane's edit mode, the filter strings, the clock, and the window the document's
// sheets and alerts attach to (every alert goes through the window's sheet queue).

#include "document/model/document_content.h"
#include "document/model/filteringarraycontroller.h"
#include "document/model/qxcategoryarraycontroller.h"
#include "document/model/record.h"
#include "platform/documents/document.h"
#include "platform/ui/alert_presenter.h"

#include <QObject>
#include <QPointer>
#include <QUndoStack>
#include <QWidget>

#include <functional>

class QWidget;

class DocumentModelContext : public QObject {
    Q_OBJECT

public:
    using SheetCompletion = std::function<void(int returnCode)>;

    // `content` and `undoStack` belong to the document; without them the context makes its
    // own (a document's parts tested without a document).
    explicit DocumentModelContext(QObject* parent = nullptr);
    DocumentModelContext(DocumentContent* content, QUndoStack* undoStack, QObject* parent = nullptr);
    ~DocumentModelContext() override;

    // ---- state
    DocumentContent* content() const { return m_content; }
    const ArrayPtr& myArray() const { return m_content->records(); }
    const ArrayPtr& myCategoryArray() const { return m_content->categories(); }
    const ArrayPtr& emailArray() const { return m_content->emails(); }
    QUndoStack* undoStack() const { return m_undoStack; }
    bool isDecrypted() const { return !m_content->isLocked(); }
    bool isLocked() const { return m_content->isLocked(); }

    // Marks the document edited; ignored while it is locked.
    void updateChangeCount(DocumentChangeType change);

    // ---- the controllers that show the arrays
    FilteringArrayController* recordController() { return &m_recordController; }
    QXColoredCategoryArrayController* categoryController() { return &m_categoryController; }
    // A second controller over the categories, feeding the record's category pop-up.
    ArrayController* categoryArrayCotrollerForMenu() { return &m_categoryMenuController; }
    // The e-mail list's controller (`myEmailArrayController`): every change of the list goes
    // through it.
    ArrayController* emailController() { return &m_emailController; }

    // Edit mode of the record detail fields.
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

    // ---- filter strings (the category chosen in the action pop-up, the search text)
    QString categoryString() const { return m_categoryString; }
    void setCategoryString(const QString& title) { m_categoryString = title; }
    QString searchString() const { return m_searchString; }
    void setSearchString(const QString& text) { m_searchString = text; }
    // Applies the filter strings to the record controller. The window installs the real
    // filter; without one, the records are shown unfiltered.
    void setFilterPredicateHook(std::function<void()> hook) { m_filterHook = std::move(hook); }
    void setFilterPredicate();
    // Both filter strings cleared and applied, so that every record is shown.
    void showAllAndResetFilter();

    // ---- clock
    void setClock(DateSource clock) { m_clock = std::move(clock); }
    const DateSource& clock() const { return m_clock; }
    Date now() const { return m_clock ? m_clock() : Date::now(); }

    // ---- the user
    // The document window, once it exists: sheets and alerts attach to it.
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }
    // An alert as a sheet in the window's queue (application-modal without a window);
    // 1000 for the first button, every other code cancels.
    void beginAlertSheet(const AlertRequest& request, SheetCompletion completion);

signals:
    void changeCountUpdated(DocumentChangeType change);
    void editableChanged(bool editable);

private:
    void showContent();

    QPointer<DocumentContent> m_content;
    QPointer<QUndoStack> m_undoStack;
    QXColoredCategoryArrayController m_categoryController;
    FilteringArrayController m_recordController;
    ArrayController m_categoryMenuController;
    ArrayController m_emailController;
    bool m_editable = false;
    QString m_categoryString;
    QString m_searchString;
    std::function<void()> m_filterHook;
    DateSource m_clock;
    QPointer<QWidget> m_window;
};
