/*
 * Edits the document's e-mail list through an array controller, wrapping each add and delete in an
 * EmailListStepCommand pushed on the undo stack. Pushing runs the command's redo, which calls back
 * into performAdd or performRemove; both then rearrange the controller and mark the document
 * edited through the hooks. Address edits change the entry in place and are not undo steps. Every
 * change first checks canChange, so a missing controller or stack, or an isEditable hook answering
 * false, turns it into nothing.
 */
#include "document/actions/email_list_editing.h"

#include "document/model/document_content.h"

#include <QCoreApplication>
#include <QUndoCommand>

const QString EmailListEditing::kPlaceholderAddress = QStringLiteral("name@example.com");

// One undoable step of the list. Its first redo is the step itself.
class EmailListStepCommand : public QUndoCommand {
public:
    EmailListStepCommand(EmailListEditing* editing, bool adds, DictionaryPtr entry)
        : QUndoCommand(QCoreApplication::translate("EmailManagement", adds ? "Add Email" : "Delete Email")),
          m_editing(editing), m_adds(adds), m_entry(std::move(entry))
    {
    }

    // A use_count of 1 means no other owner, such as the controller or another step, still holds
    // the entry, so its texts are wiped when the undo stack drops this step.
    ~EmailListStepCommand() override
    {
        // A deleted entry that only this step still held goes with its address wiped.
        if (m_entry && m_entry.use_count() == 1)
            DocumentContent::wipeTexts({Array::create({Value(m_entry)})});
    }

    void redo() override { apply(m_adds); }
    void undo() override { apply(!m_adds); }

private:
    void apply(bool add)
    {
        if (!m_editing)
            return;
        if (add)
            m_editing->performAdd(m_entry);
        else
            m_editing->performRemove(m_entry);
    }

    // A QPointer, so a step left on the stack after the editing object is destroyed does nothing
    // on undo or redo.
    QPointer<EmailListEditing> m_editing;
    bool m_adds;
    DictionaryPtr m_entry; // the very entry comes back on redo / undo
};

EmailListEditing::EmailListEditing(ArrayController* emailController, QUndoStack* undoStack,
                                   Hooks hooks, QObject* parent)
    : QObject(parent), m_controller(emailController), m_undoStack(undoStack), m_hooks(std::move(hooks))
{
}

DictionaryPtr EmailListEditing::newEntry(const Date& now)
{
    return Dictionary::create({{EmailListEntryKey::email, Value(kPlaceholderAddress)},
                               {EmailListEntryKey::creationDate, Value(now)}});
}

bool EmailListEditing::canChange() const
{
    return m_controller && m_undoStack && (!m_hooks.isEditable || m_hooks.isEditable());
}

void EmailListEditing::newEmailInEmailList()
{
    if (!canChange())
        return;
    addEmailInEmailList(newEntry(m_hooks.now ? m_hooks.now() : Date::now()));
}

void EmailListEditing::deleteEmailInEmailList()
{
    if (!canChange())
        return;
    if (const DictionaryPtr entry = m_controller->lastSelectedObject())
        removeEmailInEmailList(entry);
}

void EmailListEditing::addEmailInEmailList(const DictionaryPtr& entry)
{
    if (entry && canChange())
        m_undoStack->push(new EmailListStepCommand(this, true, entry));
}

void EmailListEditing::removeEmailInEmailList(const DictionaryPtr& entry)
{
    // Only an entry the controller holds is removed, so no step is pushed for an entry from
    // elsewhere.
    if (entry && canChange() && m_controller->containsObject(entry))
        m_undoStack->push(new EmailListStepCommand(this, false, entry));
}

void EmailListEditing::emailEdited(const DictionaryPtr& entry, const QString& address)
{
    // Setting the same address again is skipped, so it neither notifies the controller nor marks
    // the document edited.
    if (!entry || !canChange() || entry->value(EmailListEntryKey::email) == Value(address))
        return;
    entry->insert(EmailListEntryKey::email, Value(address));
    m_controller->objectDidChange(entry);
    if (m_hooks.markEdited)
        m_hooks.markEdited();
}

QStringList EmailListEditing::addresses() const
{
    QStringList list;
    if (!m_controller)
        return list;
    for (const DictionaryPtr& entry : m_controller->arrangedObjects()) {
        const QString address = entry->value(EmailListEntryKey::email).toString();
        if (!address.isEmpty())
            list << address;
    }
    return list;
}

void EmailListEditing::performAdd(const DictionaryPtr& entry)
{
    if (!m_controller)
        return;
    // An entry already in the controller is not added a second time.
    if (!m_controller->containsObject(entry))
        m_controller->addObject(entry);
    finishStep();
}

void EmailListEditing::performRemove(const DictionaryPtr& entry)
{
    if (!m_controller)
        return;
    m_controller->removeObject(entry);
    finishStep();
}

void EmailListEditing::finishStep()
{
    m_controller->rearrangeObjects();
    if (m_hooks.markEdited)
        m_hooks.markEdited();
}
