/*
 * Moves the encrypted form's byte fields to and from a file's root dictionary under fixed keys,
 * and checks a password against them. verify builds a cipher engine from the password and the
 * form's salt and IV. It decrypts `rc` and compares the SHA-1 of the result with `sha1Rc`, then
 * decrypts each part and requires it to decode as a keyed archive. Each plaintext is wiped as soon
 * as it has been checked. When a digest sink is given, the records part is compared with the
 * sink's chunk digests instead of being decoded.
 */
#include "document/format/encrypted_form.h"

#include "document/crypto/qxcommoncrypto.h"
#include "platform/archive/keyed_archive.h"
#include "platform/crypto/chunk_digest_sink.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/crypto/secure_value.h"

namespace {

const QString kDataArrayData = QStringLiteral("dataArrayData");
const QString kCatArrayData = QStringLiteral("catArrayData");
const QString kEmailArrayData = QStringLiteral("emailArrayData");
const QString kDocumentCreationDateData = QStringLiteral("documentCreationDateData");
const QString kSalt = QStringLiteral("salt");
const QString kIV = QStringLiteral("IV");
const QString kRC = QStringLiteral("rc");
const QString kSha1RC = QStringLiteral("sha1-rc");

// A missing key, or one holding a non-data value, reads as empty, which isComplete then reports as
// absent.
QByteArray dataValue(const Dictionary& d, const QString& key)
{
    const Value* v = d.find(key);
    return v && v->isData() ? v->toData() : QByteArray();
}

} // namespace

// Resets all eight byte fields to empty.
void EncryptedForm::clear()
{
    *this = EncryptedForm();
}

void EncryptedForm::clearParts()
{
    records.clear();
    categories.clear();
    emails.clear();
    creationDate.clear();
}

bool EncryptedForm::isComplete() const
{
    // The parts and `rc` only need to be non-empty. Salt, IV and digest need exact lengths, so a
    // 19-byte `sha1Rc` makes the form incomplete.
    for (const QByteArray* part : {&records, &categories, &emails, &creationDate, &rc}) {
        if (part->isEmpty())
            return false;
    }
    return salt.size() == QXCommonCrypto::kSaltLength && iv.size() == QXCommonCrypto::kIVLength
        && sha1Rc.size() == kSha1Length;
}

// Only presence counts: a key holding a string instead of data still marks the file as
// current-generation.
bool EncryptedForm::anyKeyIn(const Dictionary& root)
{
    for (const QString* key : {&kSalt, &kIV, &kRC, &kSha1RC, &kDataArrayData, &kCatArrayData, &kEmailArrayData,
                               &kDocumentCreationDateData}) {
        if (root.find(*key))
            return true;
    }
    return false;
}

EncryptedForm EncryptedForm::read(const Dictionary& root)
{
    EncryptedForm form;
    form.salt = dataValue(root, kSalt);
    form.iv = dataValue(root, kIV);
    form.records = dataValue(root, kDataArrayData);
    form.categories = dataValue(root, kCatArrayData);
    form.emails = dataValue(root, kEmailArrayData);
    form.creationDate = dataValue(root, kDocumentCreationDateData);
    form.rc = dataValue(root, kRC);
    form.sha1Rc = dataValue(root, kSha1RC);
    return form;
}

void EncryptedForm::write(Dictionary& root) const
{
    // All eight keys are written even when a field is empty.
    root.insert(kDataArrayData, records);
    root.insert(kCatArrayData, categories);
    root.insert(kEmailArrayData, emails);
    root.insert(kDocumentCreationDateData, creationDate);
    root.insert(kSalt, salt);
    root.insert(kIV, iv);
    root.insert(kRC, rc);
    root.insert(kSha1RC, sha1Rc);
}

bool EncryptedForm::verify(const QString& password, const crypto::ChunkDigestSink* recordsArchive) const
{
    // An empty password, salt or IV is refused before any key is derived.
    if (password.isEmpty() || salt.isEmpty() || iv.isEmpty())
        return false;
    std::unique_ptr<QXCommonCrypto> engine = QXCommonCrypto::initWithPassword(password);
    if (!engine)
        return false;
    // The form's own IV and salt are set before every decrypt below.
    engine->setPasswordToDecrypt(password, iv, salt);
    qint32 status = crypto::kCCSuccess;
    {
        std::optional<QByteArray> checkText = engine->decrypt(rc, &status);
        if (!checkText)
            return false;
        const std::optional<QByteArray> digest = QXCommonCrypto::dataSHA1(*checkText);
        crypto::secureWipe(*checkText);
        // An empty stored digest fails even if the computed one happened to be empty too.
        if (!digest || sha1Rc.isEmpty() || *digest != sha1Rc)
            return false;
    }
    // The records ciphertext is checked against the sink's digests and total size under this
    // engine's AES key and the form's IV. A mismatch fails the whole check.
    if (recordsArchive
        && !crypto::ChunkDigestSink::decryptionMatches(recordsArchive->digests(), recordsArchive->size(),
                                                       engine->AESKey(), iv, records))
        return false;
    // The parts are checked in a fixed order, and the first one that fails to decrypt or decode
    // ends the check with false.
    for (const QByteArray* part : {&records, &categories, &emails, &creationDate}) {
        if (recordsArchive && part == &records)
            continue;
        std::optional<QByteArray> plain = engine->decrypt(*part, &status);
        if (!plain)
            return false;
        // The plaintext is wiped whether or not it decodes.
        std::optional<Value> decoded = KeyedUnarchiver::unarchive(*plain);
        crypto::secureWipe(*plain);
        if (!decoded)
            return false;
        // What the check decoded is the whole content over again: its texts are wiped, not
        // merely freed.
        crypto::secureWipe(*decoded);
    }
    return true;
}
