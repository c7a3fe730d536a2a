#pragma once

// Plain text to the desktop's clipboard (never the selection buffer). Code reaches it
// through ClipboardWriter::shared(), so that tests can install a recording one.

#include <QString>

class ClipboardWriter {
public:
    virtual ~ClipboardWriter();

    // Replaces the clipboard's content with the text as plain text.
    virtual void setPlainText(const QString& text) = 0;

    // The writer in use: the one installed by setShared, else the Qt one.
    static ClipboardWriter* shared();
    // Installs a writer (not owned; nullptr goes back to the Qt one); returns the previous.
    static ClipboardWriter* setShared(ClipboardWriter* writer);
};

class QtClipboardWriter : public ClipboardWriter {
public:
    void setPlainText(const QString& text) override;
};
