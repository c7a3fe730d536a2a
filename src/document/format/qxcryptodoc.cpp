#include "document/format/qxcryptodoc.h"

#include "platform/files/byte_array_sink.h"
#include "platform/files/pipelined_sink.h"

#include "document/model/record.h"
#include "platform/archive/keyed_archive.h"
#include "platform/archive/property_list.h"
#include "platform/crypto/chunk_digest_sink.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/crypto/secure_value.h"
#include "platform/services/freed_memory.h"
#include "toolkit/appsupport/qxappsupportutility.h"

#include <QHash>

#include <limits>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Root keys of the file.
const QString kAppVersion = QStringLiteral("appversion");
const QString kLatestPlatform = QStringLiteral("latestPlatform");
const QString kOSXPlatformDictionary = QStringLiteral("OSXPlatformDictionary");
const QString kIOSPlatformDictionary = QStringLiteral("iOSPlatformDictionary");

const QString kPlatformName = QStringLiteral("OSX");

constexpr int kSha1Length = EncryptedForm::kSha1Length;

// The dictionaries of an array read from a part, as a new array; no value for no array. An
// archive of nothing reads as an empty list. An element that is not a dictionary cannot be a
// record, a category or an e-mail entry and is left out.
std::optional<ArrayPtr> dictionariesOf(const Value& root)
{
    if (root.isNull())
        return Array::create();
    const ArrayPtr array = root.toArray();
    if (!array)
        return std::nullopt;
    auto out = Array::create();
    out->reserve(array->size());
    for (const Value& item : *array) {
        if (item.isDictionary())
            out->append(item);
    }
    return out;
}

qint32 failedStatus(qint32 status)
{
    return status != crypto::kCCSuccess ? status : crypto::kCCUnspecifiedError;
}

} // namespace

QString QXCryptoDoc::currentFormatText()
{
    return QStringLiteral("Document is in the current application format");
}

QString QXCryptoDoc::oldFormatText()
{
    return QStringLiteral("Document is in an old format. It will be converted to the current "
                          "application format");
}

QString QXCryptoDoc::compatibleText()
{
    return QStringLiteral(
        "This document is compatible with Keymora for iOS\n\nTo shere it with iPhone, iPod Touch "
        "or iPad simply drag and drop this document to iTunes file sharing section for your "
        "device.\n\nAlso the reverse is valid.\n\nThis app can open and use document created "
        "with Keymora for iOS\n\nRead the user manual from the Help menu for more info.");
}

QString QXCryptoDoc::notCompatibleText()
{
    return QStringLiteral(
        "This document is NOT compatible with Keymora for iOS\n\nTo shere it with iPhone, iPod "
        "Touch or iPad you need to decrypt it and resave it.\n\nIt will be saved in a new format "
        "compatible with Keymora for iOS.\n\nThis app can open and use document created with "
        "Keymora for iOS\n\nRead the user manual from the Help menu for more info.");
}

QXCryptoDoc::QXCryptoDoc(DocumentContent* content)
    : m_ownContent(content ? nullptr : std::make_unique<DocumentContent>()),
      m_content(content ? content : m_ownContent.get())
{
}

// A lock under way: what it took from the document, and the form it makes on its thread.
struct QXCryptoDoc::PendingLock {
    DocumentContent::Taken content;
    std::unique_ptr<QXCommonCrypto> engine;
    EncryptedForm form; // the check pair held before; the new form once made
    std::function<void()> finished;
    bool succeeded = false;
    std::thread thread;
};

QXCryptoDoc::~QXCryptoDoc()
{
    finishLock();
}

// ---------------------------------------------------------------- generations

bool QXCryptoDoc::isCurrentGenerationVersion(quint64 version)
{
    return version == 30000 || version == 40000 || version == 40100 || version == 40300;
}

bool QXCryptoDoc::isOlderGenerationVersion(quint64 version)
{
    return older_generation::generationOf(version) != nullptr;
}

// ---------------------------------------------------------------- writing

namespace {

// A record as it is saved: every key but `categoryPtr`, with `categoryID` (in its place, or
// last when the record has none) the `cat_uniqueID` of the record's category, 0 without one.
void savedRecordForm(const Dictionary& record, const KeyedArchiver::EntryWriter& write)
{
    const DictionaryPtr category = record.value(RecordKey::categoryPtr).toDictionary();
    const Value uniqueID(category ? category->value(CategoryKey::uniqueID).toInt64() : qint64{0});
    bool wroteID = false;
    for (const auto& [key, value] : record) {
        if (key == RecordKey::categoryPtr)
            continue;
        if (key == RecordKey::categoryID) {
            write(key, uniqueID);
            wroteID = true;
        } else {
            write(key, value);
        }
    }
    if (!wroteID)
        write(RecordKey::categoryID, uniqueID);
}

// A category as it is saved: every key but `records`.
void savedCategoryForm(const Dictionary& category, const KeyedArchiver::EntryWriter& write)
{
    for (const auto& [key, value] : category)
        if (key != CategoryKey::records)
            write(key, value);
}

// The dictionaries of an array (a link counts as its target); other elements are not saved.
std::vector<const Dictionary*> dictionariesIn(const Array& array)
{
    std::vector<const Dictionary*> out;
    out.reserve(array.size());
    for (const Value& item : array)
        if (const DictionaryPtr d = item.toDictionary())
            out.push_back(d.get());
    return out;
}

ArrayPtr savedCopies(const Array& array, const KeyedArchiver::DictionaryForm& form)
{
    auto out = Array::create();
    out->reserve(array.size());
    for (const Dictionary* d : dictionariesIn(array)) {
        auto saved = Dictionary::create();
        saved->reserve(d->size() + 1);
        form(*d, [&saved](const QString& key, const Value& value) { saved->insert(key, value); });
        out->append(std::move(saved));
    }
    return out;
}

// Encrypts an archive where it was made (a large document's plaintext is never copied) into
// `out`; false, the plaintext wiped, when there is no archive or the cipher fails.
bool encryptPart(QXCommonCrypto& engine, QByteArray part, QByteArray& out)
{
    crypto::WipeOnExit<QByteArray> wipeUnlessEncrypted(part);
    if (part.isEmpty() || !engine.encryptInPlace(part) || part.isEmpty())
        return false;
    out = std::move(part);
    return true;
}

// The categories, e-mail list and creation date parts, encrypted into out[0..2].
bool encryptSmallParts(QXCommonCrypto& engine, const Array& categories, const ArrayPtr& emails,
                       const std::optional<Date>& creationDate, QByteArray* out)
{
    return encryptPart(engine, KeyedArchiver::archivedData(dictionariesIn(categories), savedCategoryForm), out[0])
           && encryptPart(engine, KeyedArchiver::archivedData(Value(emails)), out[1])
           && encryptPart(engine, KeyedArchiver::archivedData(creationDate ? Value(*creationDate) : Value()), out[2]);
}

} // namespace

ArrayPtr QXCryptoDoc::getCopyOfContentArrayForSaveOperation() const
{
    return savedCopies(*m_content->records(), savedRecordForm);
}

ArrayPtr QXCryptoDoc::getCopyOfCategoryArrayForSaveOperation() const
{
    return savedCopies(*m_content->categories(), savedCategoryForm);
}

QByteArray QXCryptoDoc::archivedRecordsForSave() const
{
    return KeyedArchiver::archivedData(dictionariesIn(*m_content->records()), savedRecordForm);
}

QByteArray QXCryptoDoc::archivedCategoriesForSave() const
{
    return KeyedArchiver::archivedData(dictionariesIn(*m_content->categories()), savedCategoryForm);
}

std::optional<QXCryptoDoc::CheckPair> QXCryptoDoc::makeCheckPair(QXCommonCrypto& engine)
{
    std::optional<QString> text = QXCommonCrypto::generateRandom256AsciiString();
    if (!text)
        return std::nullopt;
    QByteArray plain = text->toUtf8();
    crypto::secureWipe(*text);
    crypto::WipeOnExit<QByteArray> wipePlain(plain);

    std::optional<QByteArray> digest = QXCommonCrypto::dataSHA1(plain);
    std::optional<QByteArray> encrypted = engine.encrypt(plain);
    if (!digest || digest->size() != kSha1Length || !encrypted || encrypted->isEmpty())
        return std::nullopt;
    return CheckPair{std::move(*encrypted), std::move(*digest)};
}

bool QXCryptoDoc::needsNewCheckPair(const EncryptedForm& form, const QXCommonCrypto& engine)
{
    return form.salt != engine.salt() || form.iv != engine.IV() || form.rc.isEmpty()
           || form.sha1Rc.size() != kSha1Length;
}

void QXCryptoDoc::holdParts(EncryptedForm& form, QByteArray (&parts)[4], const QXCommonCrypto& engine,
                            std::optional<CheckPair> newPair)
{
    form.records = std::move(parts[0]);
    form.categories = std::move(parts[1]);
    form.emails = std::move(parts[2]);
    form.creationDate = std::move(parts[3]);
    form.salt = engine.salt();
    form.iv = engine.IV();
    if (newPair) {
        form.rc = std::move(newPair->rc);
        form.sha1Rc = std::move(newPair->sha1);
    }
}

bool QXCryptoDoc::ensureEngine()
{
    if (!m_myCommonCrypto || m_myCommonCrypto->password() != m_content->password())
        m_myCommonCrypto = QXCommonCrypto::initWithPassword(m_content->password());
    return m_myCommonCrypto->hasIVAndSalt();
}

bool QXCryptoDoc::encryptData()
{
    return encryptParts(true);
}

bool QXCryptoDoc::encryptParts(bool withRecords)
{
    // A document without a password could never be unlocked again.
    if (m_content->password().isEmpty())
        return false;
    if (!ensureEngine())
        return false;
    QXCommonCrypto& engine = *m_myCommonCrypto;

    // The check pair held must belong to the salt and IV the parts are encrypted with: a new
    // engine, or one given a fresh salt and IV before a save, needs a new pair.
    std::optional<CheckPair> newPair;
    if (needsNewCheckPair(m_encrypted, engine)) {
        newPair = makeCheckPair(engine);
        if (!newPair)
            return false;
    }

    // The records and categories are archived from the content itself, as their saved copies
    // would be; nothing else runs while a save does, so the parts are one consistent state.
    QByteArray parts[4];
    if (withRecords && !encryptPart(engine, archivedRecordsForSave(), parts[0]))
        return false;
    if (!encryptSmallParts(engine, *m_content->categories(), m_content->emails(), m_content->creationDate(),
                           parts + 1))
        return false;

    holdParts(m_encrypted, parts, engine, std::move(newPair));
    m_docVersionRapresentation = kCurrentFormatVersion;
    return true;
}

std::optional<QByteArray> QXCryptoDoc::dataOfType(const QString& typeName)
{
    Q_UNUSED(typeName);
    QByteArray bytes;
    ByteArraySink sink(bytes);
    if (!writeToSink(sink)) {
        crypto::secureWipe(bytes);
        return std::nullopt;
    }
    return bytes;
}

bool QXCryptoDoc::writeToSink(ByteSink& sink)
{
    // Never written: a document that may not be, a locked one (its content is only in the
    // encrypted parts, which stay as they are on disk), one without a password.
    if (!m_YouCanSave || isEncrypted() || m_content->password().isEmpty())
        return false;
    if (!ensureEngine() || !m_myCommonCrypto->recalcIV_Salt_AESKey())
        return false;
    // The records, most of the file, are archived first and encrypted on their way into the
    // file as it is written; then every other part. Nothing held changes unless all of them
    // could be made.
    const std::unique_ptr<KeyedArchiver::Prepared> records =
        KeyedArchiver::prepare(dictionariesIn(*m_content->records()), savedRecordForm);
    if (!records || !encryptParts(false))
        return false;
    KeyedArchiver::LateData late;
    late.standIn = QByteArray(1, '\0'); // a buffer of its own, which marks the part's place
    late.size = crypto::CbcEncryptingSink::encryptedSize(records->size());
    QXCommonCrypto& engine = *m_myCommonCrypto;
    late.source = [&records, &engine](ByteSink& out) {
        const std::unique_ptr<crypto::CbcEncryptingSink> cipher = engine.encryptingSink(out);
        if (!cipher)
            return false;
        // The archive is made on this thread while the cipher encrypts it on another.
        PipelinedSink toCipher(*cipher);
        return records->writeTo(toCipher) && toCipher.finish() && cipher->finish();
    };
    m_encrypted.records = late.standIn;

    const DocumentLayout layout = m_layoutSource ? m_layoutSource() : m_storedLayout;
    m_OSXPlatformDictionary = document_layout::toPlatformDictionary(layout, true);

    // Every part and the check pair must be there: a file without one of them could not be
    // unlocked.
    if (!m_encrypted.isComplete()) {
        m_encrypted.clearParts();
        return false;
    }

    auto root = Dictionary::create();
    root->reserve(12);
    root->insert(kAppVersion, kCurrentFormatVersion);
    root->insert(kLatestPlatform, kPlatformName);
    m_encrypted.write(*root);
    if (m_OSXPlatformDictionary)
        root->insert(kOSXPlatformDictionary, m_OSXPlatformDictionary);
    if (m_myiOSPlatformDictionary)
        root->insert(kIOSPlatformDictionary, m_myiOSPlatformDictionary);

    bool written = false;
    try {
        written = KeyedArchiver::archiveTo(Value(root), sink, late);
    } catch (...) {
        m_encrypted.clearParts();
        throw;
    }
    // While unlocked the content is what counts: the parts are in the file now, and a lock
    // encrypts anew. Holding them would keep a second copy of the file until the next save.
    m_encrypted.clearParts();
    return written;
}

// ---------------------------------------------------------------- reading

bool QXCryptoDoc::readFromData(const QByteArray& data, const QString& typeName)
{
    Q_UNUSED(typeName);
    m_refusedNewerFile = false;
    // Nothing changes until the file is known to be one this program takes in: a read that
    // fails (a revert of a file another program cut short or wrote over) leaves the document
    // as it was, its content, lock state and permission to write included. Memory that runs
    // out here throws before anything has changed. A lock under way ends first.
    finishLock();
    const std::optional<Value> root = KeyedUnarchiver::unarchive(data);
    if (!root || !root->isDictionary())
        return false;
    const Dictionary& dictionary = *root->toDictionary();

    const Value* appVersion = dictionary.find(kAppVersion);
    const quint64 version = appVersion ? appVersion->toUInt64() : 0;
    // The version decides how the file is unlocked and what its first save replaces, so it
    // must agree with what the file holds: the encrypted form of the current generation under
    // another version (it would unlock with any password as an empty document, and the next
    // save would write that over the records), or an older generation's arrays under a
    // current version, is a damaged file. (A newer file is refused below, with its alert.)
    if (version <= kCurrentFormatVersion && !generationMatchesVersion(dictionary, version))
        return false;

    if (version > kCurrentFormatVersion) {
        m_refusedNewerFile = true;
        QXAppSupportUtility::sayFilecreatedWithANewerVersion(nullptr);
        return false;
    }

    // Nothing is written from a file read until it has been unlocked.
    m_YouCanSave = false;
    m_docVersionRapresentation = version;
    m_docReleaseString = QXAppSupportUtility::calcReleaseString(
        static_cast<qint64>(qMin<quint64>(version, std::numeric_limits<qint64>::max())));

    m_convertFormatString = version == kCurrentFormatVersion ? currentFormatText() : oldFormatText();
    m_content->setLocked(true);
    // Whatever an earlier read left is not this file's.
    m_encrypted.clear();
    m_olderStored = {};

    if (isCurrentGenerationVersion(version)) {
        readCurrentGenerationRootKeys(dictionary);
        m_moreDocDescription = compatibleText();
        m_YouCanSave = true;
    } else {
        m_olderStored = older_generation::readRootKeys(dictionary, version);
        m_moreDocDescription = notCompatibleText();
    }
    return true;
}

bool QXCryptoDoc::mayBeginFile(QByteArrayView head)
{
    return plist::mayBeginPropertyList(head);
}

bool QXCryptoDoc::generationMatchesVersion(const Dictionary& root, quint64 version)
{
    if (isCurrentGenerationVersion(version))
        return !older_generation::anyStoredArrayKeyIn(root);
    return !EncryptedForm::anyKeyIn(root);
}

void QXCryptoDoc::readCurrentGenerationRootKeys(const Dictionary& root)
{
    m_encrypted = EncryptedForm::read(root);

    const Value* layout = root.find(kOSXPlatformDictionary);
    if (layout && layout->isDictionary()) {
        m_storedLayout = document_layout::fromPlatformDictionary(*layout->toDictionary());
        m_useMyWinRect = true;
    } else {
        // The layout values stay as they were; only the stored window rectangle is gone.
        m_useMyWinRect = false;
    }

    const Value* ios = root.find(kIOSPlatformDictionary);
    m_myiOSPlatformDictionary = ios && ios->isDictionary() ? ios->toDictionary() : nullptr;
}

// ---------------------------------------------------------------- unlocking

qint32 QXCryptoDoc::Decript()
{
    const quint64 version = m_docVersionRapresentation;
    std::unique_ptr<QXCommonCrypto> engine;
    if (version >= kFirstAESFormatVersion) {
        engine = QXCommonCrypto::initWithPassword(m_content->password());
        engine->setPasswordToDecrypt(m_content->password(), m_encrypted.iv, m_encrypted.salt);
    }
    if (isOlderGenerationVersion(version)) {
        older_generation::Unlocked unlocked =
            older_generation::decript(m_olderStored, version, m_content->password());
        if (unlocked.status != older_generation::kUnlocked)
            return unlocked.status;
        m_content->setCreationDate(std::nullopt);
        m_content->replace(std::move(unlocked.records), std::move(unlocked.categories));
        return kDecriptSuccess;
    }
    // The current generation, and every version that belongs to no generation: such a file
    // holds no check pair, so no password passes the check.
    return decriptCurrentGeneration(std::move(engine));
}

qint32 QXCryptoDoc::decriptCurrentGeneration(std::unique_ptr<QXCommonCrypto> engine)
{
    if (!engine)
        return kDecriptPasswordCheckFailed;

    qint32 status = crypto::kCCSuccess;
    {
        std::optional<QByteArray> checkText = engine->decrypt(m_encrypted.rc, &status);
        if (!checkText)
            return failedStatus(status);
        const std::optional<QByteArray> digest = QXCommonCrypto::dataSHA1(*checkText);
        crypto::secureWipe(*checkText);
        if (!digest || m_encrypted.sha1Rc.isEmpty() || *digest != m_encrypted.sha1Rc)
            return kDecriptPasswordCheckFailed;
    }

    // Each part into a temporary; the document changes only once all of them have been read.
    const auto readPart = [&](const QByteArray& encrypted, Value* out) -> qint32 {
        std::optional<QByteArray> plain = engine->decrypt(encrypted, &status);
        if (!plain)
            return failedStatus(status);
        std::optional<Value> partRoot = KeyedUnarchiver::unarchive(*plain);
        crypto::secureWipe(*plain);
        if (!partRoot)
            return kDecriptDamagedPart;
        *out = std::move(*partRoot);
        return kDecriptSuccess;
    };

    Value categoriesRoot, emailsRoot, dateRoot;
    std::optional<ArrayPtr> categories, emails, records;
    // Whatever was decoded and is not handed to the content is wiped as it goes: the roots
    // (past the dictionaries taken from them) always, the arrays when the unlock fails.
    struct WipeDecoded {
        Value* roots[3];
        std::optional<ArrayPtr>* arrays[3];
        bool handedOver = false;
        ~WipeDecoded()
        {
            try {
                for (Value* root : roots)
                    crypto::secureWipe(*root);
                if (handedOver)
                    return;
                for (std::optional<ArrayPtr>* array : arrays)
                    if (*array)
                        DocumentContent::wipeTexts({**array});
            } catch (const std::bad_alloc&) {
                // Out of memory for the walk: what is left is only released.
            }
        }
    } wipeDecoded{{&categoriesRoot, &emailsRoot, &dateRoot}, {&categories, &emails, &records}};

    if (const qint32 s = readPart(m_encrypted.categories, &categoriesRoot))
        return s;
    categories = dictionariesOf(categoriesRoot);
    if (!categories)
        return kDecriptDamagedPart;
    if (const qint32 s = readPart(m_encrypted.emails, &emailsRoot))
        return s;
    emails = dictionariesOf(emailsRoot);
    if (!emails)
        return kDecriptDamagedPart;
    if (const qint32 s = readPart(m_encrypted.creationDate, &dateRoot))
        return s;

    // The records come last: they are most of a large document. Their encrypted part is
    // decrypted where it is, so that the part, the plaintext and the records read from it are
    // never all held at once. Should it not decrypt, it is left as it was; should the
    // plaintext hold no records, it is encrypted again where it is: the same key, IV and
    // padding give back the same bytes.
    {
        QByteArray plain = std::exchange(m_encrypted.records, QByteArray());
        if (!engine->decryptInPlace(plain, &status)) {
            m_encrypted.records = std::move(plain);
            return failedStatus(status);
        }
        crypto::WipeOnExit<QByteArray> wipePlain(plain);
        const auto keepPart = [&] {
            if (engine->encryptInPlace(plain))
                m_encrypted.records = std::move(plain);
        };
        std::optional<Value> recordsRoot;
        try {
            // Each record is read with room for the category link that relinking adds.
            recordsRoot = KeyedUnarchiver::unarchive(plain, 1);
            if (recordsRoot)
                records = dictionariesOf(*recordsRoot);
        } catch (const std::bad_alloc&) {
            // Out of memory: the document stays locked, holding its part, and can be tried again.
            if (recordsRoot)
                crypto::secureWipe(*recordsRoot);
            keepPart();
            throw;
        }
        if (recordsRoot)
            crypto::secureWipe(*recordsRoot); // what is no record
        if (!records) {
            keepPart();
            return kDecriptDamagedPart;
        }
    }

    restoreFromSaveOperationContent(*records, *categories);
    if (m_docVersionRapresentation == kFirstAESFormatVersion) {
        // The first AES generation stored no usable PIN or security value.
        for (const Value& item : **records) {
            const DictionaryPtr record = item.toDictionary();
            record->insert(RecordKey::pin, QStringLiteral(""));
            record->insert(RecordKey::security, QStringLiteral(""));
        }
    }

    m_content->setEmails(*emails);
    m_content->setCreationDate(dateRoot.isDate() ? std::optional<Date>(dateRoot.toDate()) : std::nullopt);
    m_content->replace(*records, *categories);
    wipeDecoded.handedOver = true;
    m_myCommonCrypto = std::move(engine);
    m_encrypted.clearParts();
    return kDecriptSuccess;
}

qint32 QXCryptoDoc::decryptDone()
{
    if (!m_content->creationDate())
        m_content->setCreationDate(Date::now());
    m_content->setLocked(false);
    m_YouCanSave = true;
    return 1;
}

// ---------------------------------------------------------------- relinking

DictionaryPtr QXCryptoDoc::catInArray(const ArrayPtr& categories, qint64 uniqueID)
{
    if (!categories)
        return nullptr;
    for (const Value& item : *categories) {
        DictionaryPtr category = item.toDictionary();
        if (category && category->value(CategoryKey::uniqueID).toInt64() == uniqueID)
            return category;
    }
    return nullptr;
}

void QXCryptoDoc::restoreFromSaveOperationContent(const ArrayPtr& records, const ArrayPtr& categories)
{
    struct Slot {
        DictionaryPtr category;
        ArrayPtr records;
    };
    std::vector<Slot> linked;
    // The categories by unique identifier, the first of equal ones winning, as a search in
    // array order would find them; built once so that relinking stays linear.
    QHash<qint64, std::size_t> byUniqueID;
    if (categories) {
        linked.reserve(categories->size());
        byUniqueID.reserve(static_cast<qsizetype>(categories->size()));
        for (const Value& item : *categories) {
            DictionaryPtr category = item.toDictionary();
            if (!category || item.isLink())
                continue;
            auto list = Array::create();
            category->insert(CategoryKey::records, list);
            category->insert(CategoryKey::howManyUsingThis, qint64{0});
            const qint64 uniqueID = category->value(CategoryKey::uniqueID).toInt64();
            if (!byUniqueID.contains(uniqueID))
                byUniqueID.insert(uniqueID, linked.size());
            linked.push_back(Slot{std::move(category), std::move(list)});
        }
    }
    if (records) {
        for (const Value& item : *records) {
            const DictionaryPtr record = item.toDictionary();
            if (!record || item.isLink())
                continue;
            const auto found = byUniqueID.constFind(record->value(RecordKey::categoryID).toInt64());
            if (found == byUniqueID.constEnd()) {
                record->remove(RecordKey::categoryPtr);
                continue;
            }
            const Slot& slot = linked[*found];
            // A record read from a file has room for the link (see decriptCurrentGeneration);
            // any other gets exactly that room, where a growing push would double it (most of a
            // large document's memory is its records' entries).
            record->reserve(record->size() + 1);
            record->insert(RecordKey::categoryPtr, Value::linkTo(slot.category));
            slot.records->append(item);
        }
    }
    for (const Slot& slot : linked)
        slot.category->insert(CategoryKey::howManyUsingThis, static_cast<qint64>(slot.records->size()));
}

// ---------------------------------------------------------------- locking

bool QXCryptoDoc::beginLock(std::function<void()> finished)
{
    if (m_lock || m_content->password().isEmpty() || !ensureEngine())
        return false;
    auto lock = std::make_unique<PendingLock>();
    lock->form = m_encrypted;
    lock->form.clearParts();
    lock->finished = std::move(finished);
    lock->engine = std::move(m_myCommonCrypto);
    lock->content = m_content->take();
    PendingLock* work = lock.get();
    try {
        lock->thread = std::thread([work] {
            try {
                work->succeeded = encryptAndCheck(*work);
            } catch (...) {
                work->succeeded = false; // out of memory, no thread: the content goes back as it was
            }
            if (work->succeeded) {
                // The form opens: the plaintext goes, its texts wiped where no one else holds them.
                DocumentContent::Taken& content = work->content;
                try {
                    DocumentContent::wipeAndRelease(std::move(content.records), std::move(content.categories),
                                                    std::move(content.emails));
                } catch (const std::bad_alloc&) {
                    content.records.reset(); // out of memory for the walk: only released
                    content.categories.reset();
                    content.emails.reset();
                }
                crypto::secureWipe(content.password);
                work->engine.reset();
                // What the content took goes back to the system, not only to the allocator.
                FreedMemory::giveBack();
            }
            if (work->finished)
                work->finished();
        });
    } catch (...) {
        // No thread: nothing was changed.
        m_myCommonCrypto = std::move(lock->engine);
        m_content->give(std::move(lock->content));
        return false;
    }
    m_lock = std::move(lock);
    return true;
}

bool QXCryptoDoc::encryptAndCheck(PendingLock& lock)
{
    QXCommonCrypto& engine = *lock.engine;
    EncryptedForm& form = lock.form;
    const DocumentContent::Taken& content = lock.content;
    std::optional<CheckPair> newPair;
    if (needsNewCheckPair(form, engine)) {
        newPair = makeCheckPair(engine);
        if (!newPair)
            return false;
    }

    // The records are archived into the cipher as the archive is written (the cipher on a
    // thread of its own), digested on their way: their plaintext is never held whole.
    std::unique_ptr<KeyedArchiver::Prepared> prepared =
        KeyedArchiver::prepare(dictionariesIn(*content.records), savedRecordForm);
    if (!prepared)
        return false;
    // The memory the window let go of meanwhile (its views of the content), and what earlier
    // work left free, goes back to the system before the ciphertext takes its room.
    FreedMemory::giveBack();
    QByteArray records;
    records.reserve(qsizetype(crypto::CbcEncryptingSink::encryptedSize(prepared->size())));
    ByteArraySink toPart(records);
    const std::unique_ptr<crypto::CbcEncryptingSink> cipher = engine.encryptingSink(toPart);
    if (!cipher)
        return false;
    PipelinedSink toCipher(*cipher);
    crypto::ChunkDigestSink archive(toCipher);
    if (!prepared->writeTo(archive) || !archive.finish() || !toCipher.finish() || !cipher->finish())
        return false;
    prepared.reset();

    QByteArray parts[4] = {std::move(records)};
    if (!encryptSmallParts(engine, *content.categories, content.emails, content.creationDate, parts + 1))
        return false;
    holdParts(form, parts, engine, std::move(newPair));
    return form.isComplete() && form.verify(content.password, &archive);
}

bool QXCryptoDoc::finishLock()
{
    if (!m_lock)
        return false;
    const std::unique_ptr<PendingLock> lock = std::move(m_lock);
    lock->thread.join();
    if (lock->succeeded) {
        m_encrypted = std::move(lock->form);
        m_docVersionRapresentation = kCurrentFormatVersion;
        return true;
    }
    lock->form.clearParts();
    m_myCommonCrypto = std::move(lock->engine);
    m_content->give(std::move(lock->content));
    return false;
}

bool QXCryptoDoc::verifyEncryptedForm() const
{
    return m_encrypted.verify(m_content->password());
}

void QXCryptoDoc::dropUnlockedContent()
{
    finishLock();
    m_content->drop();
    m_myCommonCrypto.reset();
}
