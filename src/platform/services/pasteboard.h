#pragma once

// The pasteboard: where copied text goes. Everything the application copies itself goes
// through Pasteboard::shared(), so that tests can install a recording pasteboard and never
// touch the desktop's clipboard.
//
// The desktop pasteboard is QClipboard: the application writes its Clipboard mode only, never
// the X11 selection. A secret (a password, a PIN) also carries the MIME entry
// "x-kde-passwordManagerHint" with the value "secret", which asks clipboard managers to keep
// it out of their history.
//
// Nothing copied from a window stays behind it. The pasteboard keeps, for the clipboard and
// for the X11 selection (PRIMARY), what was put there last: the window it came from (the top
// of the `from` object's parents), whether it is a secret, and a keyed digest of the text
// (HMAC-SHA256 under a key drawn for this process, never the text itself). The desktop
// pasteboard also notes the writes that the toolkit's own text widgets make (Copy in a field,
// and a selection, which goes to PRIMARY), as coming from the window whose widget was handling
// the user's input; a change it does not own (another program copied) forgets the entry.
//
// withdraw(window) empties each of the two that still holds what that window put there, and
// any secret of the application's still there; clearIfStillOurs() empties the secrets only.
// "Still holds" means the text there now is the one written: whatever was copied since, here
// or in another program, is left alone. Either way the entry is forgotten.

#include "platform/shared_instance.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

// The pasteboard in use is Pasteboard::shared(): the one installed by setShared, else the
// desktop one (see platform/shared_instance.h), made on first use: the program asks for it
// at start, so that it hears the windows' first copies.
class Pasteboard : public SharedInstance<Pasteboard> {
public:
    enum class Content { Plain, Secret };
    // The clipboard, and the X11 selection (PRIMARY) where the desktop has one.
    enum class Mode { Clipboard, Selection };

    virtual ~Pasteboard();

    // Empties the clipboard, then puts `text` on it as plain text. `from` is the window the
    // text comes from (or any object under it), null for none.
    void writeString(const QString& text, Content content, const QObject* from = nullptr);
    void setString(const QString& text, const QObject* from = nullptr)
    {
        writeString(text, Content::Plain, from);
    }
    void setSecretString(const QString& text, const QObject* from = nullptr)
    {
        writeString(text, Content::Secret, from);
    }

    // The plain text on the clipboard (or the selection), or an empty string.
    QString string() const { return text(Mode::Clipboard); }
    virtual QString text(Mode mode) const = 0;

    // At a document's lock or close: empties the clipboard and the selection where they still
    // hold what `from`'s window put there, or a secret of the application. True when it
    // emptied one.
    bool withdraw(const QObject* from);
    // At quit: empties the clipboard when it still holds a secret of the application.
    bool clearIfStillOurs();

    // The window a text that comes from `from` is counted to: the top of its parents.
    static const QObject* windowOf(const QObject* from);

protected:
    // Empties the clipboard, then puts `text` on it (with the secret hint for a secret).
    virtual void put(const QString& text, Content content) = 0;
    // Empties the clipboard or the selection.
    virtual void clearContents(Mode mode) = 0;

    // A write the pasteboard did not make itself: `text` is now in `mode`, from `from`'s window.
    void noteTaken(Mode mode, const QString& text, const QObject* from);
    // Another program took `mode`: what was noted there is no longer ours.
    void noteLost(Mode mode);

private:
    struct Entry {
        QByteArray digest; // empty: nothing of ours
        QPointer<const QObject> window;
        bool secret = false;
    };

    static QByteArray digestOf(const QString& text);
    Entry& entry(Mode mode) { return m_entries[static_cast<std::size_t>(mode)]; }
    // Empties `mode` when it still holds what was noted there and `chosen` says so; forgets it.
    bool withdrawIf(Mode mode, bool chosen);

    std::array<Entry, 2> m_entries;

    friend SharedInstance<Pasteboard>;
    static Pasteboard* defaultShared();
};

class QClipboard;

// The desktop's pasteboard on QClipboard. It hears every change of the clipboard and of the
// selection, and tells the application's own (it owns the content: a text widget of ours
// copied) from another program's; it watches the application's input events to know which
// window's widget was handling the user's action. Made after the application object.
class ClipboardPasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    static const char* const kSecretHintFormat; // "x-kde-passwordManagerHint"

    ClipboardPasteboard();
    ~ClipboardPasteboard() override;

    QString text(Mode mode) const override;

protected:
    void put(const QString& text, Content content) override;
    void clearContents(Mode mode) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the content of `mode` is this application's (the desktop says so).
    virtual bool ownsContent(Mode mode) const;

private:
    void changed(int mode);

    QPointer<QClipboard> m_clipboard;
    // The window whose widget received the latest input event.
    QPointer<const QObject> m_inputWindow;
    bool m_writing = false;
};
