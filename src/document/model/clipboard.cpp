/*
 * Sends plain-text clipboard writes through one process-wide writer: the installed one when set,
 * otherwise a writer that puts the text on the system clipboard through Qt.
 */
#include "document/model/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

ClipboardWriter*& installed()
{
    static ClipboardWriter* writer = nullptr;
    return writer;
}

} // namespace

ClipboardWriter::~ClipboardWriter() = default;

ClipboardWriter* ClipboardWriter::shared()
{
    static QtClipboardWriter qtWriter;
    return installed() ? installed() : &qtWriter;
}

ClipboardWriter* ClipboardWriter::setShared(ClipboardWriter* writer)
{
    // Returns the writer it replaces so a caller can restore it.
    ClipboardWriter* previous = installed();
    installed() = writer;
    return previous;
}

void QtClipboardWriter::setPlainText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        auto* data = new QMimeData;
        data->setText(text);
        clipboard->setMimeData(data, QClipboard::Clipboard);
    }
}
