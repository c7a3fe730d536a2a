/*
 * Adds, duplicates and deletes records through undoable steps on the document's undo stack, and
 * keeps per-record bookkeeping: usage count, modification date and the e-mail field's length. Each
 * public action checks that the document is decrypted, then pushes a RecordStepCommand whose redo
 * and undo call back the perform and undo methods here. Each of those methods ends in finishStep,
 * which rearranges the records, marks the document edited and asks the view to scroll to the
 * selection. A selection change resets the once-per-selection usage flag and refreshes the e-mail
 * length, which is emitted only when it changes.
 */
#include "document/model/record_management.h"

#include "document/document_commands.h"
#include "document/model/document_content.h"
#include "platform/ui/commands.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUndoCommand>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// One undoable record step. Its first redo is the step itself.
class RecordStepCommand : public QUndoCommand {
public:
    enum Kind { Add, Duplicate, Delete };

    RecordStepCommand(RecordManagement* management, Kind kind, DictionaryPtr record,
                      const QString& actionName)
        : QUndoCommand(actionName), m_management(management), m_kind(kind),
          m_record(std::move(record))
    {
    }
    // When this command holds the last reference to its record, the record's texts are wiped
    // before it is freed; a record still held by the document or by another command is left alone.
    ~RecordStepCommand() override
    {
        // A deleted record that only this step still held goes with its texts wiped.
        if (m_record && m_record.use_count() == 1)
            DocumentContent::wipeTexts({Array::create({Value(m_record)})});
    }

    void redo() override
    {
        if (!m_management)
            return;
        switch (m_kind) {
        case Add: m_management->performAddTheRecord(m_record); break;
        case Duplicate: m_management->performDuplicateTheRecord(m_record); break;
        case Delete: m_management->performDeleteTheRecord(m_record); break;
        }
    }

    // Undo calls the inverse method: Delete's redo and Add's undo both remove the record, and
    // Delete's undo adds it back.
    void undo() override
    {
        if (!m_management)
            return;
        switch (m_kind) {
        case Add: m_management->addTheRecordUndo(m_record); break;
        case Duplicate: m_management->duplicateTheRecordUndo(m_record); break;
        case Delete: m_management->deleteTheRecordUndo(m_record); break;
        }
    }

private:
    QPointer<RecordManagement> m_management;
    Kind m_kind;
    DictionaryPtr m_record; // the very record comes back on redo / undo
};

QString actionName(const char* text)
{
    return QCoreApplication::translate("RecordManagement", text);
}

} // namespace

// doc must be non-null, because the constructor reaches its record controller without a check.
RecordManagement::RecordManagement(DocumentModelContext* doc, QObject* parent)
    : QObject(parent), m_doc(doc)
{
    // The usage count rises once per selection: a different selected record starts anew.
    connect(doc->recordController(), &ArrayController::selectionChanged, this, [this] {
        // Selections are compared by raw pointers, so a repeated signal with the same records
        // keeps the usage flag and the e-mail length as they were.
        std::vector<const Dictionary*> now;
        for (const DictionaryPtr& record : m_doc->recordController()->selectedObjects())
            now.push_back(record.get());
        if (now != m_lastSelection) {
            m_lastSelection = std::move(now);
            tableViewSelectionDidChange();
        }
    });
}

DictionaryPtr RecordManagement::newObject()
{
    return m_doc ? m_doc->recordController()->newObject() : nullptr;
}

// ---------------------------------------------------------------- actions

void RecordManagement::addRow()
{
    if (!m_doc || !m_doc->isDecrypted())
        return;
    // Clear the filter first, so the new record is shown.
    m_doc->showAllAndResetFilter();
    const DictionaryPtr record = newObject();
    addTheRecord(record);
    // Makes the record table editable so the name field can take focus; the focus request is
    // emitted on the next event-loop turn, after the add has run.
    m_doc->setEditable(true);
    QTimer::singleShot(0, this, [this] { emit makeNameFieldFirstResponderRequested(); });
}

void RecordManagement::duplicateRow()
{
    if (!m_doc || !m_doc->isDecrypted() || !m_doc->recordController()->canRemove())
        return;
    // duplicateSelection gives the copy, and the step inserts it after the selection.
    duplicateTheRecord(m_doc->recordController()->duplicateSelection());
}

AlertRequest RecordManagement::deleteConfirmationRequest()
{
    AlertRequest request;
    request.messageText = QStringLiteral("Delete Selected Row?");
    request.informativeText = QStringLiteral("The selected row will be removed from the document");
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    return request;
}

void RecordManagement::deleteRow()
{
    if (!m_doc || !m_doc->isDecrypted() || !m_doc->recordController()->hasSelection())
        return;
    // The sheet's callback may run after this object is gone; the guard and the repeated decrypted
    // check cover that case and a lock that happened while the sheet was open.
    QPointer<RecordManagement> self(this);
    m_doc->beginAlertSheet(deleteConfirmationRequest(), [self](int returnCode) {
        if (!self || returnCode != kAlertFirstButtonReturn || !self->m_doc ||
            !self->m_doc->isDecrypted())
            return;
        // Only the last selected record is deleted, even when several records are selected.
        if (const DictionaryPtr record = self->m_doc->recordController()->lastSelectedObject())
            self->deleteTheRecord(record);
    });
}

// ---------------------------------------------------------------- undoable steps

void RecordManagement::addTheRecord(const DictionaryPtr& record)
{
    if (!m_doc || !record)
        return;
    // QUndoStack::push runs the command's redo at once, so the add happens here and becomes
    // undoable.
    m_doc->undoStack()->push(
        new RecordStepCommand(this, RecordStepCommand::Add, record, actionName("Add Record")));
}

void RecordManagement::duplicateTheRecord(const DictionaryPtr& record)
{
    if (!m_doc || !record)
        return;
    m_doc->undoStack()->push(new RecordStepCommand(this, RecordStepCommand::Duplicate, record,
                                                   actionName("Duplicate Record")));
}

void RecordManagement::deleteTheRecord(const DictionaryPtr& record)
{
    if (!m_doc || !record)
        return;
    m_doc->undoStack()->push(new RecordStepCommand(this, RecordStepCommand::Delete, record,
                                                   actionName("Delete Record")));
}

void RecordManagement::finishStep()
{
    // Rearranging first updates the selection index that showSelectedRecord reads.
    m_doc->recordController()->rearrangeObjects();
    m_doc->updateChangeCount(DocumentChangeType::Done);
    showSelectedRecord();
}

void RecordManagement::showSelectedRecord()
{
    const qsizetype row = m_doc ? m_doc->recordController()->selectionIndex() : ArrayController::kNoSelection;
    if (row != ArrayController::kNoSelection)
        emit scrollRowToVisibleRequested(int(row));
}

void RecordManagement::performAddTheRecord(const DictionaryPtr& record)
{
    if (!m_doc)
        return;
    m_doc->recordController()->addObject(record);
    finishStep();
}

void RecordManagement::addTheRecordUndo(const DictionaryPtr& record)
{
    if (!m_doc)
        return;
    m_doc->recordController()->removeObject(record);
    finishStep();
}

void RecordManagement::performDuplicateTheRecord(const DictionaryPtr& record)
{
    if (!m_doc)
        return;
    // A duplicate goes right after the selected row rather than at the end; undo removes it like
    // an added record.
    m_doc->recordController()->addObjectAfterSelection(record);
    finishStep();
}

void RecordManagement::duplicateTheRecordUndo(const DictionaryPtr& record)
{
    addTheRecordUndo(record);
}

void RecordManagement::performDeleteTheRecord(const DictionaryPtr& record)
{
    addTheRecordUndo(record);
}

void RecordManagement::deleteTheRecordUndo(const DictionaryPtr& record)
{
    if (!m_doc)
        return;
    // Back at the end, in its former category when the document still has it.
    m_doc->recordController()->addObject(record);
    finishStep();
}

// ---------------------------------------------------------------- usage and dates

void RecordManagement::increaseUsageOfRow()
{
    // The flag limits the count to one rise per selection, and tableViewSelectionDidChange clears
    // it. Example: selecting a record with count 5 and using it twice leaves 6.
    if (!m_doc || m_usageCountDirtyFlag)
        return;
    const DictionaryPtr record = m_doc->recordController()->lastSelectedObject();
    if (!record)
        return;
    const qint64 count = Record::usageCount(record);
    // Saturates at the largest qint64 instead of wrapping.
    record->insert(RecordKey::usageCount,
                   Value(count < std::numeric_limits<qint64>::max() ? count + 1 : count));
    m_usageCountDirtyFlag = true;
    m_doc->recordController()->objectDidChange(record);
}

void RecordManagement::recordEdited(const QObject* sender)
{
    if (!m_doc)
        return;
    // The e-mail length is updated at once from the field's text; only the modification date is
    // deferred.
    if (sender && sender == m_emailField)
        setLengthOfEmailField(sender->property("text").toString().size());
    // After the current event, so that the edit has reached the record.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the document may go away between scheduling and running.
        if (m_doc)
            m_doc->recordController()->setValueForKeyPathOfSelection(RecordKey::modificationDate,
                                                                     Value(m_doc->now()));
    });
}

qsizetype RecordManagement::currentEmailLength() const
{
    // Prefers the live field text, then the first selected record's stored e-mail, then 0.
    if (m_emailField)
        return m_emailField->property("text").toString().size();
    const DictionaryPtr record = m_doc ? m_doc->recordController()->firstSelectedObject() : nullptr;
    return record ? record->value(RecordKey::email).toString().size() : 0;
}

void RecordManagement::tableViewSelectionDidChange()
{
    m_usageCountDirtyFlag = false;
    setLengthOfEmailField(currentEmailLength());
}

void RecordManagement::setLengthOfEmailField(qsizetype length)
{
    // Clamps to the qint32 range so the emitted value cannot wrap; an unchanged length emits
    // nothing.
    const qint32 clamped = qint32(std::min<qsizetype>(length, std::numeric_limits<qint32>::max()));
    if (clamped == m_lengthOfEmailField)
        return;
    m_lengthOfEmailField = clamped;
    emit lengthOfEmailFieldChanged(clamped);
}

void RecordManagement::setSelectedRecordValue(const QString& key, const QString& value)
{
    if (!m_doc || m_doc->isLocked())
        return;
    ArrayController* records = m_doc->recordController();
    records->setValueForKeyPathOfSelection(key, Value(value));
    // One date is read and stamped on every selected record, and each record is reported as
    // changed to the controller.
    const Date now = m_doc->now();
    for (const DictionaryPtr& record : records->selectedObjects()) {
        record->insert(RecordKey::modificationDate, Value(now));
        records->objectDidChange(record);
    }
    // An address chosen from the e-mail pop-up is the e-mail field's text now.
    if (key == RecordKey::email)
        setLengthOfEmailField(value.size());
    m_doc->updateChangeCount(DocumentChangeType::Done);
}

std::optional<bool> RecordManagement::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    const bool unlocked = m_doc && m_doc->isDecrypted();
    if (action == DocumentCommand::addRow)
        return unlocked;
    // Both need a selection; any other action is left undecided for another handler.
    if (action == DocumentCommand::duplicateRow || action == DocumentCommand::deleteRow)
        return unlocked && m_doc->recordController()->hasSelection();
    return std::nullopt;
}
