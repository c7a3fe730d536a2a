#pragma once

// A document controller for tests of the application shell: it records what it is asked
// to do, makes plain documents for new and opened files, and shows no panel or window.

#include "platform/documents/document.h"
#include "platform/documents/document_controller.h"

#include <QStringList>

class FakeDocumentController : public DocumentController {
public:
    FakeDocumentController() : m_previous(DocumentController::setShared(this)) {}
    ~FakeDocumentController() override { DocumentController::setShared(m_previous); }

    Document* newDocument() override
    {
        ++newDocumentCalls;
        auto* document = new Document;
        addDocument(document);
        return document;
    }
    void openDocument() override { ++openPanelCalls; }
    void openDocumentWithContentsOfPath(const QString& path, bool display, OpenCompletion completion) override
    {
        openedPaths << path;
        displayed << display;
        Document* document = nullptr;
        if (openSucceeds) {
            document = new Document;
            document->setFilePath(path);
            addDocument(document);
        }
        if (completion)
            completion(document, false);
    }

    int newDocumentCalls = 0;
    int openPanelCalls = 0;
    QStringList openedPaths;
    QList<bool> displayed;
    bool openSucceeds = true;

private:
    DocumentController* m_previous = nullptr;
};
