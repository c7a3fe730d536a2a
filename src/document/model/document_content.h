#pragma once

// The one owner of what a password document holds in the clear and of its lock state.
//
// While unlocked the content is the record, category and e-mail arrays, the creation date
// and the password; while locked it is empty (the encrypted form, held by the file layer,
// is then all there is). The file layer (QXCryptoDoc) fills and empties it; the window and
// the document's parts read and edit the very same arrays through the context. Nothing
// keeps a copy: whoever shows the arrays follows contentReplaced.
//
// The arrays are never null. Dropping the content wipes the password.

#include "platform/value/value.h"

#include <QObject>
#include <QString>

#include <initializer_list>
#include <optional>

class DocumentContent : public QObject {
    Q_OBJECT

public:
    explicit DocumentContent(QObject* parent = nullptr);
    ~DocumentContent() override;

    const ArrayPtr& records() const { return m_records; }
    const ArrayPtr& categories() const { return m_categories; }
    const ArrayPtr& emails() const { return m_emails; }
    const std::optional<Date>& creationDate() const { return m_creationDate; }
    void setCreationDate(std::optional<Date> date) { m_creationDate = date; }

    // Puts new arrays in place (none reads as an empty array) and says so.
    void replace(ArrayPtr records, ArrayPtr categories);
    void setEmails(ArrayPtr entries);

    const QString& password() const { return m_password; }
    // The previous password is wiped.
    void setPassword(const QString& password);

    // Locked: only the encrypted form holds the content.
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);

    // Lets go of everything only an unlocked document holds: the arrays (new empty ones),
    // the creation date and the password (wiped). Every text of the old arrays is then wiped
    // in place, after contentReplaced has let the views go; a text buffer something else
    // still shares is that holder's to wipe. Destroying the content wipes its texts too. The
    // lock state is not changed.
    void drop();

    // What take() hands over: the content as it was, with the password.
    struct Taken {
        ArrayPtr records;
        ArrayPtr categories;
        ArrayPtr emails;
        std::optional<Date> creationDate;
        QString password;
    };
    // Hands the content over as it is, nothing wiped, and holds none of it from then on (empty
    // arrays, no date, no password), saying so: whoever shows the arrays lets go of them. For a
    // lock that encrypts the content elsewhere; give() puts it back when that failed.
    Taken take();
    void give(Taken content);
    // What drop() does to the arrays it let go of: every text wiped in place (as wipeTexts
    // does), then the arrays freed, a large one in parts at once. Any thread may call it on
    // arrays no one else uses.
    static void wipeAndRelease(ArrayPtr records, ArrayPtr categories, ArrayPtr emails);

    // Overwrites, in place, every text and data buffer reachable from the arrays (through
    // arrays and dictionaries, not links) that no other string shares. For content that is
    // being let go: whatever still holds a container afterwards reads empty texts there.
    static void wipeTexts(std::initializer_list<ArrayPtr> roots);

signals:
    void contentReplaced();
    void lockChanged(bool locked);

private:
    ArrayPtr m_records;
    ArrayPtr m_categories;
    ArrayPtr m_emails;
    std::optional<Date> m_creationDate;
    QString m_password;
    bool m_locked = false;
};
