/*
 * Acts as a document that stores no content: saving gives no data and reading only records that a
 * file was read. makeWindow builds the window from the generated forms and uses that record to
 * choose its first page, so a read has to come before makeWindow for a file to open locked.
 */
#include "frame_document.h"

#include "platform/documents/document_window.h"
#include "shell/qxappdelegatebase.h"

#include "ui_MyDocument.h"
#include "ui_ToolbarSearchField.h"

#include <QLineEdit>

const QString FrameDocument::kTypeName = QStringLiteral("Keymora Document");
const QString FrameDocument::kExtension = QStringLiteral("kymo");

FrameDocument::FrameDocument(QObject* parent) : Document(parent)
{
    // A document being made: the start-up action opens nothing more.
    if (QXAppDelegateBase* delegate = QXAppDelegateBase::applicationDelegate())
        delegate->setDocumentIsOpening(true);
}

std::optional<QByteArray> FrameDocument::dataOfType(const QString&)
{
    // Every type name gets no data, so this document never writes bytes.
    return std::nullopt;
}

bool FrameDocument::readFromData(const QByteArray&, const QString&)
{
    // The bytes are ignored; only this flag changes, and makeWindow reads it.
    m_readFromFile = true;
    return true;
}

QWidget* FrameDocument::makeWindow()
{
    auto* window = new DocumentWindow(this);
    Ui::MyDocument ui;
    ui.setupUi(window);
    // Parented to the window, so the window owns and deletes the search field.
    auto* search = new QLineEdit(window);
    Ui::ToolbarSearchField searchUi;
    searchUi.setupUi(search);
    ui.modernToolbar->addWidget(search);
    // A file opens locked, showing its password field; a new document shows its content.
    ui.encryptedTabView->setCurrentWidget(m_readFromFile ? ui.lockedPage : ui.contentPage);
    // The toolbar stays hidden while a read file shows its locked page.
    ui.modernToolbar->setVisible(!m_readFromFile);
    ui.filterInfoPane->hide();
    if (QXAppDelegateBase* delegate = QXAppDelegateBase::applicationDelegate())
        ui.appReleaseLabel->setText(delegate->releaseString());
    return window;
}
