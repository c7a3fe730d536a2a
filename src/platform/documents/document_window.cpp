/*
 * Builds a document's window, whose menu commands go first to the document, and turns a close
 * request into the document's own close, asked on a later event-loop pass.
 */
#include "platform/documents/document_window.h"

#include "platform/documents/document.h"
#include "platform/ui/commands.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QTimer>

DocumentWindow::DocumentWindow(Document* document, QWidget* parent)
    : QMainWindow(parent), m_document(document)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_commands = new CommandSet(this);
    m_commands->setFirstResponder(document);
    setMenuBar(m_commands->buildMenuBar(this));
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // Once allowClose was called, the document is gone or it is already closing, the close goes
    // through, so the document is not asked twice.
    if (m_closeAllowed || !m_document || m_document->isClosing()) {
        event->accept();
        return;
    }
    event->ignore();
    // Asked on the next pass of the event loop: the question may show a panel.
    QPointer<Document> document = m_document;
    QTimer::singleShot(0, document, [document] {
        if (document)
            document->performClose();
    });
}
