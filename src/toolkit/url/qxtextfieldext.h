#pragma once

// A text field whose value can be copied or opened with one action: CopyInClipboard puts its
// text on the pasteboard and tells the field's delegate, OpenUrl opens it as an address.
//
// The delegate is any QObject; it hears of copies when it also implements
// QXTextCopiedInClipboardDelegate, and is not owned. The notification carries the control
// that triggered the copy (a button, a menu action), whose tag tells the delegate which
// notice to show. addCopyButton() gives the field its own copy button, at its trailing end,
// carrying a tag (the integer property "tag"); the button works while the field is enabled.

#include <QLineEdit>

class QAction;
#include <QPointer>
#include <QString>

struct QXNotification {
    QString name;
    QObject* object = nullptr;
};

class QXTextCopiedInClipboardDelegate {
public:
    virtual ~QXTextCopiedInClipboardDelegate();
    virtual void textCopiedInClipboard(const QXNotification& notification) = 0;
};

class QXTextFieldExt : public QLineEdit {
    Q_OBJECT
public:
    static const char* const kTextCopiedInClipboard; // "textCopiedInClipboard"

    explicit QXTextFieldExt(QWidget* parent = nullptr);

    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    // Whether a copy is marked as a secret on the pasteboard. A field that hides its text
    // (password echo) always copies a secret.
    bool copiesSecret() const;
    void setCopiesSecret(bool secret) { m_copiesSecret = secret; }

    // A copy button inside the field; a click runs CopyInClipboard with the button as sender.
    QAction* addCopyButton(qint64 tag);

public slots:
    // Empties the pasteboard, puts the field's text on it, then NotifyCopiedInClipboard.
    void CopyInClipboard(QObject* sender = nullptr);
    // Hands the delegate a "textCopiedInClipboard" notification whose object is `sender`,
    // directly, when the delegate takes it.
    void NotifyCopiedInClipboard(QObject* sender);
    // Opens the field's text through the shared URL opener (no user, no password).
    void OpenUrl(QObject* sender = nullptr);

private:
    QPointer<QObject> m_delegate;
    bool m_copiesSecret = false;
};

// The application's own text field: behaves and draws as its base.
class KymoTextFieldExt : public QXTextFieldExt {
    Q_OBJECT
public:
    using QXTextFieldExt::QXTextFieldExt;
};
