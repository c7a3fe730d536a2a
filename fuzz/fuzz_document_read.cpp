// Reads a whole document of the current generation with its password given: the outer archive,
// then the encrypted parts decrypted, unarchived and relinked (readFromData + Decript).
//
// So that what gets fuzzed is the parts' plaintext rather than the cipher, the input is the
// plaintext of one part (a keyed archive as the part holds it), chosen by the input's size
// (size % 5: records, categories, e-mail list, creation date), which this harness encrypts
// under the key and IV of a fixed document and puts into that otherwise valid file; at size % 5
// == 4 the input is the whole file instead. Keyed archives make good seeds, e.g.
//     fuzz_document_read corpus/ tests/data/keyed tests/data/plist/seeds
// Each run derives the document's keys from the password (Decript does), so runs are slow.
#include "document/crypto/qxcommoncrypto.h"
#include "document/format/qxcryptodoc.h"
#include "platform/archive/keyed_archive.h"
#include "platform/crypto/crypto_primitives.h"
#include "platform/ui/alert_presenter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kPassword = QStringLiteral("fuzz-password");
const char* const kParts[] = {"dataArrayData", "catArrayData", "emailArrayData", "documentCreationDateData"};

// Alerts (a file from a newer version) are answered at once: no window, no modal loop.
class AnsweringAlerts : public AlertPresenter {
public:
    int runModal(const AlertRequest&) override { return kAlertFirstButtonReturn; }
};

struct Template {
    DictionaryPtr root; // the file's root dictionary
    QByteArray key;
    QByteArray iv;
};

const Template& fixedDocument()
{
    static const Template t = [] {
        static AnsweringAlerts alerts;
        AlertPresenter::setShared(&alerts);
        QXCryptoDoc doc;
        doc.setPlainPassword(kPassword);
        auto category = Dictionary::create({{"cat_category", "Bank"}, {"cat_uniqueID", qint64{1}},
                                            {"cat_howManyUsingThis", qint64{1}}, {"records", Array::create()}});
        auto record = Dictionary::create({{"name", "alpha"}, {"password", "pw"}, {"categoryPtr", Value::linkTo(category)}});
        category->value("records").toArray()->append(record);
        doc.content()->replace(Array::create({record}), Array::create({category}));
        doc.content()->setEmails(Array::create());
        const std::optional<QByteArray> file = doc.dataOfType();
        const std::optional<Value> root = file ? KeyedUnarchiver::unarchive(*file) : std::nullopt;
        if (!root || !root->isDictionary())
            std::abort();
        Template made;
        made.root = root->toDictionary();
        made.iv = made.root->value("IV").toData().left(16);
        const auto key = QXCommonCrypto::AESKeyForPassword(kPassword, made.root->value("salt").toData());
        if (!key || made.iv.size() != 16)
            std::abort();
        made.key = *key;
        return made;
    }();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Template& fixed = fixedDocument();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray file = input;
    if (size % 5 != 4) {
        const auto encrypted = crypto::aes256Cbc(crypto::CipherDirection::Encrypt, fixed.key, fixed.iv,
                                                 input, crypto::Padding::Pkcs7);
        if (!encrypted)
            std::abort();
        DictionaryPtr root = fixed.root->shallowCopy();
        root->insert(QString::fromLatin1(kParts[size % 5]), *encrypted);
        file = KeyedArchiver::archivedData(Value(root));
        if (file.isEmpty())
            std::abort();
    }
    QXCryptoDoc doc;
    if (!doc.readFromData(file))
        return 0;
    doc.setPlainPassword(kPassword);
    if (doc.Decript() != QXCryptoDoc::kDecriptSuccess)
        return 0;
    doc.decryptDone();
    return 0;
}
