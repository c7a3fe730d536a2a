#pragma once

// The window of a document: a main window whose menu bar comes from the command
// registry, with the document first in its chain of responders. Its title is the
// document's name, marked while the document is edited. Closing it asks the document
// (which may ask the user) instead of closing at once.

#include <QMainWindow>
#include <QPointer>

class CommandSet;
class Document;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(Document* document, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    Document* document() const { return m_document; }
    CommandSet* commands() const { return m_commands; }

    // Lets the next close event through (the document has decided to close).
    void allowClose() { m_closeAllowed = true; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<Document> m_document;
    CommandSet* m_commands = nullptr;
    bool m_closeAllowed = false;
};
