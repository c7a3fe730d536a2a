#pragma once

// The pasteboard: where copied text goes. Everything copies through Pasteboard::shared(), so
// that tests can install a recording pasteboard and never touch the desktop's clipboard.
//
// The desktop pasteboard is QClipboard in its Clipboard mode (never the X11 selection). A
// secret (a password, a PIN) also carries the MIME entry "x-kde-passwordManagerHint" with the
// value "secret", which asks clipboard managers to keep it out of their history.
//
// A secret does not stay there for ever: the pasteboard remembers the last secret written
// through it, as a keyed digest (HMAC-SHA256 under a key drawn for this process, never the
// secret itself), and clearIfStillOurs() empties the pasteboard when it still holds that very
// text; whatever the user has copied since, here or elsewhere, is left alone. A plain write
// forgets the secret (it replaced it).

#include "platform/shared_instance.h"

#include <QByteArray>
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

    // Empties the pasteboard when it still holds the last secret written through it, and
    // forgets that secret either way. True when it emptied it. Called when a document locks
    // or closes and when the application quits.
    bool clearIfStillOurs();

protected:
    // Every writeString tells the pasteboard what it wrote, so that it remembers (a digest of)
    // the last secret.
    void noteWritten(const QString& text, Content content);
    // Empties the pasteboard; by default by writing the empty text.
    virtual void clearContents();

private:
    static QByteArray digestOf(const QString& text);

    QByteArray m_lastSecretDigest;

    friend SharedInstance<Pasteboard>;
    static Pasteboard* defaultShared();
};

class ClipboardPasteboard : public Pasteboard {
public:
    static const char* const kSecretHintFormat; // "x-kde-passwordManagerHint"

    void writeString(const QString& text, Content content) override;
    QString string() const override;

protected:
    void clearContents() override;
};
