#pragma once

// What the record and category operations of a document work on: the record and
// category arrays, their controllers, the document's undo stack, the lock state with the
// change count hook, the clock, and the ways to reach the user (alerts shown as sheets on
// the document window, the clipboard).
//
// The document owns one context with its RecordManagement and CategoryManagement, and
// connects changeCountUpdated to its own change count.

#include "document/model/filteringarraycontroller.h"
#include "document/model/qxcategoryarraycontroller.h"
#include "document/model/record.h"
#include "platform/ui/alert_presenter.h"

#include <QObject>
#include <QUndoStack>

#include <functional>

class DocumentModelContext : public QObject {
    Q_OBJECT

public:
    // The kinds of change a document counts.
    enum ChangeType { ChangeDone = 0, ChangeUndone = 1, ChangeCleared = 2, ChangeRedone = 5 };

    using SheetCompletion = std::function<void(int returnCode)>;
    // Shows an alert as a sheet on the document window and answers through the completion
    // (1000 for the first button; every other code cancels).
    using AlertSheetPresenter = std::function<void(const AlertRequest&, SheetCompletion)>;

    explicit DocumentModelContext(QObject* parent = nullptr);
    ~DocumentModelContext() override;

    // ---- model
    const ArrayPtr& myArray() const { return m_records; }
    const ArrayPtr& myCategoryArray() const { return m_categories; }
    // Puts new arrays in place (a document read from a file) and shows them.
    void setArrays(ArrayPtr records, ArrayPtr categories);

    FilteringArrayController* recordController() { return &m_recordController; }
    QXColoredCategoryArrayController* categoryController() { return &m_categoryController; }
    // A second controller over the categories, feeding the record's category pop-up.
    ArrayController* categoryArrayCotrollerForMenu() { return &m_categoryMenuController; }
    QUndoStack* undoStack() { return &m_undoStack; }

    // ---- lock state and change count
    bool isDecrypted() const { return !m_locked; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    // Marks the document edited; ignored while it is locked.
    virtual void updateChangeCount(ChangeType change);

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
    // Without a presenter set, alerts go to the application's alert presenter.
    void setAlertSheetPresenter(AlertSheetPresenter presenter) { m_alertSheet = std::move(presenter); }
    void beginAlertSheet(const AlertRequest& request, SheetCompletion completion);

signals:
    void changeCountUpdated(int changeType);
    void editableChanged(bool editable);

private:
    ArrayPtr m_records;
    ArrayPtr m_categories;
    QXColoredCategoryArrayController m_categoryController;
    FilteringArrayController m_recordController;
    ArrayController m_categoryMenuController;
    QUndoStack m_undoStack;
    bool m_locked = false;
    bool m_editable = false;
    QString m_categoryString;
    QString m_searchString;
    std::function<void()> m_filterHook;
    DateSource m_clock;
    AlertSheetPresenter m_alertSheet;
};
