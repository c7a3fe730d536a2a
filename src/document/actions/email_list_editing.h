#pragma once

// The document's list of e-mail addresses, edited in its sheet: a new entry, the deletion
// of the selected one, an edited address, each step undoable where it is a step of the list.
//
// - An entry (`EmailListEntry`) is a dictionary with `email` (a new entry holds the fixed
//   placeholder kPlaceholderAddress) and `creationDate` (now, from the clock given).
// - Adding and removing go through the e-mail controller and are pushed on the document's
//   undo stack under "Add Email" / "Delete Email"; each step and each undo or redo of it
//   rearranges the controller and marks the document edited. An undone deletion puts the
//   entry back at the end of the list; redo brings back the very same entry.
// - Deleting with no entry selected does nothing. Editing an address marks the document
//   edited when the address changed; it is not an undo step.
// - While `isEditable` answers false (a locked document) nothing changes.
//
// Main thread only. The entry's address is not validated.

#include "document/model/record.h"
#include "platform/controllers/array_controller.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUndoStack>

#include <functional>

namespace EmailListEntryKey {
inline const QString email = QStringLiteral("email");
inline const QString creationDate = QStringLiteral("creationDate");
} // namespace EmailListEntryKey

class EmailListEditing : public QObject {
    Q_OBJECT
public:
    static const QString kPlaceholderAddress; // "name@example.com"

    struct Hooks {
        // The document marks itself edited (updateChangeCount with ChangeDone).
        std::function<void()> markEdited;
        // Whether the list may change now (the document is unlocked). Empty: always.
        std::function<bool()> isEditable;
        DateSource now;
    };

    EmailListEditing(ArrayController* emailController, QUndoStack* undoStack, Hooks hooks,
                     QObject* parent = nullptr);

    static DictionaryPtr newEntry(const Date& now);

    // Actions of the sheet.
    void newEmailInEmailList();
    void deleteEmailInEmailList();
    // The user changed the address of an entry in the sheet.
    void emailEdited(const DictionaryPtr& entry, const QString& address);

    // The undoable steps, pushed on the undo stack and done at once.
    void addEmailInEmailList(const DictionaryPtr& entry);
    void removeEmailInEmailList(const DictionaryPtr& entry);

    // The addresses in the list's order, for the record's e-mail pop-up (empty ones left out).
    QStringList addresses() const;

private:
    friend class EmailListStepCommand;
    void performAdd(const DictionaryPtr& entry);
    void performRemove(const DictionaryPtr& entry);
    void finishStep();
    bool canChange() const;

    QPointer<ArrayController> m_controller;
    QPointer<QUndoStack> m_undoStack;
    Hooks m_hooks;
};
