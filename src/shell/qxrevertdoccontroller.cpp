/*
 * Saves an edited document and, only if the save succeeds, opens its file again through
 * openDocumentWithContentsOfPath; an unedited document is reopened on the next event-loop pass
 * instead.
 */
#include "shell/qxrevertdoccontroller.h"

#include "platform/documents/document.h"

#include <QPointer>
#include <QTimer>

void QXRevertDocController::advancedLockDocument(Document* document)
{
    if (!document)
        return;
    if (document->isDocumentEdited()) {
        documentDidSave(document, document->saveDocument());
        return;
    }
    // The QPointer becomes null if the document is destroyed before the deferred call runs, so a
    // closed document is skipped.
    QPointer<Document> guard(document);
    QTimer::singleShot(0, this, [this, guard] {
        if (guard)
            CloseAndReopenTheDoc(guard);
    });
}

void QXRevertDocController::documentDidSave(Document* document, bool didSave)
{
    if (didSave)
        CloseAndReopenTheDoc(document);
}

void QXRevertDocController::CloseAndReopenTheDoc(Document* document)
{
    // A document with no file path has nothing to reopen, so it is left as it is.
    if (!document || document->filePath().isEmpty())
        return;
    openDocumentWithContentsOfPath(document->filePath(), true, [](Document*, bool) {});
}
