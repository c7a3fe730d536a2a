#pragma once

// A document controller that can save a document and then open its file again (which,
// for a document that is open, brings its window to the front).

#include "platform/documents/document_controller.h"

class Document;

class QXRevertDocController : public DocumentController {
    Q_OBJECT
public:
    using DocumentController::DocumentController;

    // Saves an edited document, then CloseAndReopenTheDoc; an unedited one goes straight
    // to CloseAndReopenTheDoc on the next pass of the event loop.
    void advancedLockDocument(Document* document);
    void documentDidSave(Document* document, bool didSave);
    void CloseAndReopenTheDoc(Document* document);
};
