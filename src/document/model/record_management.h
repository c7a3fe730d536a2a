#pragma once

// The document's record operations: the new-record flow, duplicate and delete with their
// undo steps on the document's undo stack, the usage count and the modification date, and
// the enabling rules of the record commands.

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>

#include <optional>

class UserInterfaceItem;

class RecordManagement : public QObject {
    Q_OBJECT

public:
    explicit RecordManagement(DocumentModelContext* doc, QObject* parent = nullptr);

    DocumentModelContext* document() const { return m_doc; }

    DictionaryPtr newObject();

    // Actions of the window. Each does nothing while the document is locked; duplicate and
    // delete do nothing without a selected record.
    void addRow();
    void duplicateRow();
    void deleteRow();

    // The undoable steps: each is pushed on the document's undo stack under its action
    // name ("Add Record", "Duplicate Record", "Delete Record") and done at once.
    void addTheRecord(const DictionaryPtr& record);
    void duplicateTheRecord(const DictionaryPtr& record);
    void deleteTheRecord(const DictionaryPtr& record);

    // What the undo stack runs: the act of each step and of its inverse. Each rearranges
    // the records and marks the document edited.
    void performAddTheRecord(const DictionaryPtr& record);
    void addTheRecordUndo(const DictionaryPtr& record);
    void performDuplicateTheRecord(const DictionaryPtr& record);
    void duplicateTheRecordUndo(const DictionaryPtr& record);
    void performDeleteTheRecord(const DictionaryPtr& record);
    void deleteTheRecordUndo(const DictionaryPtr& record);

    // The confirmation asked before a delete.
    static AlertRequest deleteConfirmationRequest();

    // A value of the last selected record was used: its usage count rises, once per
    // selection. The document is not marked edited.
    void increaseUsageOfRow();
    bool usageCountDirtyFlag() const { return m_usageCountDirtyFlag; }

    // A record field was edited (sender: the field). After the current event every
    // selected record gets the current modification date.
    void recordEdited(const QObject* sender = nullptr);
    // The record table's selection changed (also followed by itself through the record
    // controller): the usage count may rise again.
    void tableViewSelectionDidChange();

    // Asks the record table to scroll the first selected row wholly into view: a record the
    // program selected for the user (a new, duplicated, restored or imported record, the first
    // row after a filtering or an unlock) is always in sight. Nothing without a selection.
    void showSelectedRecord();

    // Sets a value of every selected record, gives them the current modification date and
    // marks the document edited (a dropped address, an e-mail chosen from the list).
    void setSelectedRecordValue(const QString& key, const QString& value);

    // Whether a record command is enabled: adding while unlocked, duplicating and deleting
    // with a selected record. Nullopt for a command that is not a record command.
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

    // The record's e-mail field (read through its "text" property).
    void setEmailField(QObject* field) { m_emailField = field; }
    qint32 lengthOfEmailField() const { return m_lengthOfEmailField; }

signals:
    // The record table should scroll to this row of the arranged records.
    void scrollRowToVisibleRequested(int row);
    // After a new record: the keyboard focus goes to the record's name field.
    void makeNameFieldFirstResponderRequested();
    void lengthOfEmailFieldChanged(qint32 length);

private:
    // The step's record is selected (an inserted record is) and shown.
    void finishStep();
    void setLengthOfEmailField(qsizetype length);
    qsizetype currentEmailLength() const;

    QPointer<DocumentModelContext> m_doc;
    QPointer<QObject> m_emailField;
    bool m_usageCountDirtyFlag = false;
    qint32 m_lengthOfEmailField = 0;
    std::vector<const Dictionary*> m_lastSelection;
};
