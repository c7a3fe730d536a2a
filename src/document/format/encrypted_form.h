#pragma once

// The encrypted form of a current-generation document as its file holds it: salt, IV, the
// password check pair (`rc` encrypted with the key, `sha1-rc` the SHA-1 of its plaintext)
// and the four encrypted parts (records, categories, e-mail list, creation date).
//
// Plain data with the file's root keys: what read() takes from a root dictionary write()
// puts back under the same keys. verify() tells whether a password opens every part; it
// changes nothing and reports failure by return value.

#include "platform/value/value.h"

#include <QByteArray>
#include <QString>

namespace crypto {
class ChunkDigestSink;
}

struct EncryptedForm {
    QByteArray salt;
    QByteArray iv;
    QByteArray rc;
    QByteArray sha1Rc;
    QByteArray records;
    QByteArray categories;
    QByteArray emails;
    QByteArray creationDate;

    // The length of the check pair's digest.
    static constexpr int kSha1Length = 20;

    void clear();
    // The four parts only (the unlock releases them; salt, IV and check pair stay).
    void clearParts();
    // Whether every part, the check pair, a salt and an IV of the right sizes are there: a
    // file without one of them could not be unlocked.
    bool isComplete() const;

    // The form held by a file's root dictionary (a missing or non-data key reads as empty).
    static EncryptedForm read(const Dictionary& root);
    // Whether a root dictionary holds any key of the encrypted form (salt, IV, check pair or
    // a part), whatever its value: such a file belongs to the current generation.
    static bool anyKeyIn(const Dictionary& root);
    // Puts the form under the file's root keys.
    void write(Dictionary& root) const;

    // Whether `password` passes the check pair and decrypts every part to an archive. Given
    // `recordsArchive`, the sink the records' archive passed through on its way to the cipher,
    // the records part must instead decrypt to exactly the bytes that passed (compared by their
    // digests, chunk by chunk at once): the archive is not decoded again.
    bool verify(const QString& password, const crypto::ChunkDigestSink* recordsArchive = nullptr) const;
};
