#pragma once

// The document's record controller: builds records and keeps every record linked to its
// category (the record's categoryPtr and the category's records list and count).
//
// It remembers the record the user selected last. Every filtering selects the first row it
// shows; that move is the filter's, not the user's, so the remembered record stays and still
// decides the category of a new record.

#include "platform/controllers/array_controller.h"

#include <QPointer>

#include <memory>

class DocumentModelContext;
class QXColoredCategoryArrayController;

class FilteringArrayController : public ArrayController {
    Q_OBJECT

public:
    explicit FilteringArrayController(QObject* parent = nullptr);

    void setMyDoc(DocumentModelContext* doc) { m_doc = doc; }
    DocumentModelContext* myDoc() const { return m_doc; }
    void setMyCategoryArrayController(QXColoredCategoryArrayController* controller)
    {
        m_categories = controller;
    }
    QXColoredCategoryArrayController* myCategoryArrayController() const { return m_categories; }

    // A new record in the category catToAssignToNewObject gives; not added.
    DictionaryPtr newObject() override;
    // The category of the record the user selected last (lastChosenRecord) when it is one of
    // the document's, otherwise the last category, otherwise a new default category (added).
    // Null only without a category controller.
    DictionaryPtr catToAssignToNewObject();
    // The record the user selected last while it is still in the content, else the last
    // selected record; none without either.
    DictionaryPtr lastChosenRecord() const;
    // Applies a filter and selects the first row shown, as every filtering does; the record
    // the user selected last stays remembered.
    void filterSelectingFirstRow(FilterPredicate predicate, FilterBatch batch = {});
    // The user chose the selection shown (a click on a row, also on the row already selected).
    void selectionChosenByUser();
    DictionaryPtr duplicateRecord(const DictionaryPtr& record);
    // A duplicate of the first selected record; null when nothing is selected.
    DictionaryPtr duplicateSelection();

    // Puts the record into its own category (or the new-record category), then appends it.
    void addObject(const DictionaryPtr& record) override;
    // The same, inserted after the selected row; appended when nothing is selected.
    void addObjectAfterSelection(const DictionaryPtr& record);
    // Takes the record out of its category's list (its categoryPtr stays), then removes it.
    void removeObject(const DictionaryPtr& record) override;

    // Moves the record into the category. A category that is not the document's counts as
    // none, and none means the new-record category. False when the record was already
    // listed in that category (nothing changes), true otherwise.
    bool assignCategory(const DictionaryPtr& category, const DictionaryPtr& record);
    // Takes the record out of its category's list when the category is shown by the
    // category controller. Always true.
    bool removeRecordFromCategory(const DictionaryPtr& record);
    // Moves the selected record into the category; nothing when no record is selected.
    void setCurrentObjectAccordingToCategory(const DictionaryPtr& category);

    // A record field was edited: the document is edited.
    void controlTextDidChange();

private:
    bool isDocumentCategory(const DictionaryPtr& category) const;

    QPointer<DocumentModelContext> m_doc;
    std::weak_ptr<Dictionary> m_lastChosen;
    bool m_filtering = false;
    QPointer<QXColoredCategoryArrayController> m_categories;
};
