#pragma once

// The desktop pasteboard (ClipboardPasteboard on QClipboard) as it works on a desktop, for
// tests on the offscreen platform. That platform keeps the clipboard inside the process and
// cannot say whose content it is, so here everything on it is the application's except what
// writeFromAnotherProgram() put there, as a desktop would say of another program's copy.
// It installs itself as Pasteboard::shared() for its lifetime and empties the clipboard when
// it goes.

#include "platform/services/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

class InProcessPasteboard : public ClipboardPasteboard {
public:
    InProcessPasteboard() : m_previous(Pasteboard::setShared(this)) { QGuiApplication::clipboard()->clear(); }
    ~InProcessPasteboard() override
    {
        QGuiApplication::clipboard()->clear();
        Pasteboard::setShared(m_previous);
    }

    InProcessPasteboard(const InProcessPasteboard&) = delete;
    InProcessPasteboard& operator=(const InProcessPasteboard&) = delete;

    // Another program copies `text`.
    static void writeFromAnotherProgram(const QString& text)
    {
        auto* data = new QMimeData;
        data->setText(text);
        data->setProperty(kAnotherProgram, true);
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }

protected:
    bool ownsContent(Mode mode) const override
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(
            mode == Mode::Selection ? QClipboard::Selection : QClipboard::Clipboard);
        return data && !data->property(kAnotherProgram).toBool();
    }

private:
    static constexpr const char* kAnotherProgram = "writtenByAnotherProgram";
    Pasteboard* m_previous = nullptr;
};
