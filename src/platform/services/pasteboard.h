#pragma once

// The pasteboard: where copied text goes. Everything copies through Pasteboard::shared(), so
// that tests can install a recording pasteboard and never touch the desktop's clipboard.
//
// The desktop pasteboard is QClipboard in its Clipboard mode (never the X11 selection). A
// secret (a password, a PIN) also carries the MIME entry "x-kde-passwordManagerHint" with the
// value "secret", which asks clipboard managers to keep it out of their history.

#include "platform/shared_instance.h"

#include <QString>

// The pasteboard in use is Pasteboard::shared(): the one installed by setShared, else the
// desktop one (see platform/shared_instance.h).
class Pasteboard : public SharedInstance<Pasteboard> {
public:
    enum class Content { Plain, Secret };

    virtual ~Pasteboard();

    // Empties the pasteboard, then puts `text` on it as plain text.
    virtual void writeString(const QString& text, Content content) = 0;
    // The plain text on the pasteboard, or an empty string.
    virtual QString string() const = 0;

    void setString(const QString& text) { writeString(text, Content::Plain); }
    void setSecretString(const QString& text) { writeString(text, Content::Secret); }

private:
    friend SharedInstance<Pasteboard>;
    static Pasteboard* defaultShared();
};

class ClipboardPasteboard : public Pasteboard {
public:
    static const char* const kSecretHintFormat; // "x-kde-passwordManagerHint"

    void writeString(const QString& text, Content content) override;
    QString string() const override;
};
