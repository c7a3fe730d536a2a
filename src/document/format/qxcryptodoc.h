#pragma once

// The file codec of a password document: it moves the document between memory and file and
// needs no window. What it works on has its own homes: the unlocked content, the password and
// the lock state are a DocumentContent (the document's, shared with its window); the encrypted
// form read from or made for a file is an EncryptedForm; the window layout kept from the file
// is a DocumentLayout; the older generations are read by older_generation, which returns what
// it found. The codec itself holds the file's version texts, whether the document may be
// written, and the engine of the last unlock or save:
//
//   readFromData    file bytes -> locked document holding the encrypted parts
//   Decript         encrypted parts + plainPassword -> records, categories, e-mail list, date
//   decryptDone     the unlocked state (the window adds its own steps around it)
//   encryptData     content -> the four encrypted parts (also used when locking)
//   dataOfType      unlocked document -> file bytes, with a fresh salt, IV and check pair
//
// The file is a keyed archive of one dictionary (format version 40300) holding four parts,
// each an AES-256-CBC encrypted keyed archive, under a PBKDF2-HMAC-SHA1 key from the password.
//
// Records, categories and e-mail entries are string-keyed dictionaries that keep every key
// they were read with. A record links to its category through `categoryPtr` (a link, never
// saved; the file carries `categoryID`, the category's `cat_uniqueID`); a category lists its
// records in `records` (never saved) and counts them in `cat_howManyUsingThis`.
//
// Failures are reported by return value; nothing throws and nothing is logged. The password
// and every plaintext buffer are wiped when no longer needed.

#include "document/crypto/qxcommoncrypto.h"
#include "document/format/document_layout.h"
#include "document/format/encrypted_form.h"
#include "document/format/older_generations.h"
#include "document/model/document_content.h"
#include "platform/value/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QXCryptoDoc {
public:
    // The format version this program writes; a file with a larger one is refused.
    static constexpr quint64 kCurrentFormatVersion = 40300;
    // The first version of the AES generations.
    static constexpr quint64 kFirstAESFormatVersion = 30000;

    // Statuses of Decript. Besides these it returns the negative cipher status of a part that
    // failed to decrypt (crypto::CipherStatus).
    static constexpr qint32 kDecriptSuccess = 0;
    static constexpr qint32 kDecriptPasswordCheckFailed = 1;
    // A part decrypted but holds no archive of what it should hold (a damaged file).
    static constexpr qint32 kDecriptDamagedPart = crypto::kCCDecodeError;

    // The texts shown with a locked document.
    static QString currentFormatText();     // "Document is in the current application format"
    static QString oldFormatText();         // "... It will be converted to ..."
    static QString compatibleText();        // the file can be shared with the iOS edition
    static QString notCompatibleText();

    // Where the layout of a save comes from: the window, once it exists. Without a source a
    // save writes back the layout values held (those read from the file).
    using LayoutSource = std::function<DocumentLayout()>;

    // A new, unlocked document with no password, empty content and no engine. The content is
    // `content` (the document's, which outlives this) when given, else one of its own.
    explicit QXCryptoDoc(DocumentContent* content = nullptr);
    ~QXCryptoDoc();

    QXCryptoDoc(const QXCryptoDoc&) = delete;
    QXCryptoDoc& operator=(const QXCryptoDoc&) = delete;

    // ------------------------------------------------------------ writing

    // The file's bytes, or none: when writing is not allowed (YouCanSave NO), while locked,
    // without a password, or when any step fails (random draw, encryption, archive). A
    // document never yields a file that lacks a part or the check pair. Every call draws a
    // new salt and IV, so the bytes change even when the content did not. The type name is
    // not used. The encrypted parts made for the file are not kept (the salt, IV and check
    // pair are).
    std::optional<QByteArray> dataOfType(const QString& typeName = QString());
    // The same bytes written to `sink` as they are made: the records part is archived and
    // encrypted on its way to the sink and never held whole, neither as plaintext nor as
    // ciphertext, so that a save of a large document needs little more memory than its
    // archive's objects. False where dataOfType() gives nothing, and when the sink refused
    // (it may then hold part of a file).
    bool writeToSink(ByteSink& sink);

    // Encrypts the unlocked content into the four held parts with the document's engine (a new
    // one, with a fresh salt, IV and check pair, when there is none or its password is not the
    // document's). The held parts, salt, IV and check pair change only when every part was
    // encrypted; false, with nothing changed, otherwise (also without a password).
    bool encryptData();

    // The records of the content as they are saved: every key but `categoryPtr`, plus `categoryID`
    // (the `cat_uniqueID` of the record's category, 0 without one).
    ArrayPtr getCopyOfContentArrayForSaveOperation() const;
    // The categories of the content as they are saved: every key but `records`.
    ArrayPtr getCopyOfCategoryArrayForSaveOperation() const;
    // The keyed archives of those two arrays, made from the content without copying it: the
    // same bytes as the archives of the copies. Empty when archiving fails.
    QByteArray archivedRecordsForSave() const;
    QByteArray archivedCategoriesForSave() const;

    // A lock in two steps, so that a window stays responsive while a large content is
    // encrypted. beginLock() takes the unlocked content out of the document (its views let go
    // of it, and it reads as empty) and, on a thread of its own, encrypts it into a new
    // encrypted form and checks that form: the check pair opens with the password, the small
    // parts decrypt to archives, and the records part decrypts to exactly the archive that was
    // encrypted (compared through digests taken on its way in, without decoding it again).
    // Only then is the content wiped and freed there. `finished` is called on that thread when
    // the work is done. finishLock() waits for it and ends the lock: true when the form was made
    // and checked (it is held now; the password and the engine are gone); false when any step
    // failed, the content, the password and the engine then being put back as they were.
    // beginLock() is false, with nothing changed, without a password or a usable engine, or
    // while a lock is under way. The lock state is the caller's. While a lock is under way
    // nothing else of the codec may be used; its destructor waits for the work to end.
    bool beginLock(std::function<void()> finished = {});
    bool isLocking() const { return m_lock != nullptr; }
    bool finishLock();

    // Whether the held encrypted parts open with plainPassword: the check pair matches and
    // every part decrypts to an archive. Nothing changes. A lock asks this before it lets go
    // of the unlocked content.
    bool verifyEncryptedForm() const;
    // Lets go of what only an unlocked document holds: the content (records, categories,
    // e-mail list, creation date, the password, wiped) and the engine. The encrypted parts, salt, IV and
    // check pair stay, so that Decript can rebuild the content.
    void dropUnlockedContent();

    // ------------------------------------------------------------ reading

    // Reads a file into the locked document. False for bytes that hold no keyed archive of a
    // dictionary, for a file whose version does not match what it holds (a damaged file, see
    // generationMatchesVersion), and for a file newer than this program (after the
    // newer-document alert; refusedNewerFile() then tells so); the document then holds what it
    // held before, unchanged (an unlocked, edited document stays so and may still be written).
    // A file of the current generation leaves the encrypted parts, salt, IV, check pair, layout
    // values and the iOS edition's dictionary held and allows writing after the unlock; an
    // older one leaves its stored arrays. The type name is not used.
    bool readFromData(const QByteArray& data, const QString& typeName = QString());
    // Whether the last readFromData() refused a file newer than this program, with its alert.
    bool refusedNewerFile() const { return m_refusedNewerFile; }
    // Whether a file whose first bytes are `head` may be a document: it is a keyed archive, a
    // binary or XML property list.
    static bool mayBeginFile(QByteArrayView head);

    // Unlocks the held content with plainPassword: 0 on success, 1 when the password check
    // fails, otherwise the failing part's status. Every part is decrypted and unarchived before
    // anything changes, so after a failure the document holds exactly what it held before and
    // can be tried again. On success the records are relinked to their categories, the content
    // replaces the document's, the engine becomes the document's and the held parts are
    // released. The lock state is not changed here (decryptDone does that).
    qint32 Decript();

    // What follows a successful unlock: a document without a creation date gets the current
    // date, it is unlocked and may be written. Returns 1.
    qint32 decryptDone();

    // Links each record to the first category whose `cat_uniqueID` equals its `categoryID`
    // (removing `categoryPtr` when none does), rebuilds every category's `records` and
    // recounts `cat_howManyUsingThis`; the stored counts are not used. Linear in records plus
    // categories.
    static void restoreFromSaveOperationContent(const ArrayPtr& records, const ArrayPtr& categories);
    // The first category of the array, in order, whose `cat_uniqueID` read as an integer
    // equals uniqueID; none when there is no such category.
    static DictionaryPtr catInArray(const ArrayPtr& categories, qint64 uniqueID);

    // The generations a file version belongs to.
    static bool isCurrentGenerationVersion(quint64 version);
    static bool isOlderGenerationVersion(quint64 version);
    // Whether what a root dictionary holds belongs to the generation of `version`: the
    // encrypted form only under a current-generation version, the older generations' stored
    // arrays only under another one.
    static bool generationMatchesVersion(const Dictionary& root, quint64 version);

    // ------------------------------------------------------------ state

    quint64 docVersionRapresentation() const { return m_docVersionRapresentation; }
    const QString& docReleaseString() const { return m_docReleaseString; }
    const QString& convertFormatString() const { return m_convertFormatString; }
    const QString& moreDocDescription() const { return m_moreDocDescription; }

    bool YouCanSave() const { return m_YouCanSave; }
    void setYouCanSave(bool allowed) { m_YouCanSave = allowed; }

    // The unlocked content, the password and the lock state have one owner, shared with the
    // window through the document's context.
    DocumentContent* content() const { return m_content; }
    bool isEncrypted() const { return m_content->isLocked(); }
    const QString& plainPassword() const { return m_content->password(); }
    // The previous password is wiped.
    void setPlainPassword(const QString& password) { m_content->setPassword(password); }

    // The engine of the last unlock or save; none while locked.
    QXCommonCrypto* myCommonCrypto() const { return m_myCommonCrypto.get(); }
    // The encrypted form held (current generation), and an older generation's stored arrays,
    // kept from the file until the unlock.
    const EncryptedForm& encryptedForm() const { return m_encrypted; }
    const older_generation::StoredArrays& olderGenerationArrays() const { return m_olderStored; }

    // The layout dictionary last built by a save (or a lock), and the iOS edition's dictionary
    // as read, written back unchanged.
    const DictionaryPtr& OSXPlatformDictionary() const { return m_OSXPlatformDictionary; }
    void setOSXPlatformDictionary(DictionaryPtr dictionary) { m_OSXPlatformDictionary = std::move(dictionary); }
    const DictionaryPtr& myiOSPlatformDictionary() const { return m_myiOSPlatformDictionary; }

    // The layout values kept from the file for the window to apply at the unlock; whether the
    // file had a layout dictionary (its window frame is then used).
    const DocumentLayout& storedLayout() const { return m_storedLayout; }
    DocumentLayout& storedLayout() { return m_storedLayout; }
    bool useMyWinRect() const { return m_useMyWinRect; }

    void setLayoutSource(LayoutSource source) { m_layoutSource = std::move(source); }

private:
    struct CheckPair {
        QByteArray rc;
        QByteArray sha1;
    };
    static std::optional<CheckPair> makeCheckPair(QXCommonCrypto& engine);
    // Whether parts encrypted by `engine` need a new check pair: the one `form` holds is of
    // another salt or IV, or missing.
    static bool needsNewCheckPair(const EncryptedForm& form, const QXCommonCrypto& engine);
    // Puts the four encrypted parts (records, categories, e-mail list, date), the engine's salt
    // and IV and the new check pair (when one was made) into `form`.
    static void holdParts(EncryptedForm& form, QByteArray (&parts)[4], const QXCommonCrypto& engine,
                          std::optional<CheckPair> newPair);
    // The document's engine, replaced by a new one for plainPassword when there is none or its
    // password differs. False when no usable engine could be made.
    bool ensureEngine();
    // encryptData(), the records part left out (and the held one dropped) unless `withRecords`.
    bool encryptParts(bool withRecords);
    void readCurrentGenerationRootKeys(const Dictionary& root);
    struct PendingLock;
    static bool encryptAndCheck(PendingLock& lock);
    qint32 decriptCurrentGeneration(std::unique_ptr<QXCommonCrypto> engine);

    std::unique_ptr<DocumentContent> m_ownContent;
    DocumentContent* m_content;
    quint64 m_docVersionRapresentation = 0;
    QString m_docReleaseString;
    QString m_convertFormatString;
    QString m_moreDocDescription;
    bool m_YouCanSave = true;
    bool m_refusedNewerFile = false;
    std::unique_ptr<QXCommonCrypto> m_myCommonCrypto;
    EncryptedForm m_encrypted;
    older_generation::StoredArrays m_olderStored;

    DictionaryPtr m_OSXPlatformDictionary;
    DictionaryPtr m_myiOSPlatformDictionary;
    bool m_useMyWinRect = false;
    DocumentLayout m_storedLayout;
    LayoutSource m_layoutSource;
    std::unique_ptr<PendingLock> m_lock;
};
