#include "document/format/qxcryptodoc.h"

#include "platform/archive/keyed_archive.h"
#include "platform/crypto/secure_bytes.h"
#include "toolkit/appsupport/qxappsupportutility.h"

#include <QHash>

#include <limits>
#include <vector>

namespace {

// Root keys of the file.
const QString kAppVersion = QStringLiteral("appversion");
const QString kLatestPlatform = QStringLiteral("latestPlatform");
const QString kDataArrayData = QStringLiteral("dataArrayData");
const QString kCatArrayData = QStringLiteral("catArrayData");
const QString kEmailArrayData = QStringLiteral("emailArrayData");
const QString kDocumentCreationDateData = QStringLiteral("documentCreationDateData");
const QString kSalt = QStringLiteral("salt");
const QString kIV = QStringLiteral("IV");
const QString kRC = QStringLiteral("rc");
const QString kSha1RC = QStringLiteral("sha1-rc");
const QString kOSXPlatformDictionary = QStringLiteral("OSXPlatformDictionary");
const QString kIOSPlatformDictionary = QStringLiteral("iOSPlatformDictionary");

const QString kPlatformName = QStringLiteral("OSX");

// Record and category keys.
const QString kCategoryPtr = QStringLiteral("categoryPtr");
const QString kCategoryID = QStringLiteral("categoryID");
const QString kCatUniqueID = QStringLiteral("cat_uniqueID");
const QString kCatHowManyUsingThis = QStringLiteral("cat_howManyUsingThis");
const QString kRecords = QStringLiteral("records");
const QString kPin = QStringLiteral("pin");
const QString kSecurity = QStringLiteral("security");

constexpr int kSha1Length = 20;

QByteArray dataValue(const Dictionary& d, const QString& key)
{
    const Value* v = d.find(key);
    return v && v->isData() ? v->toData() : QByteArray();
}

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

QXCryptoDoc::QXCryptoDoc()
    : m_myArray(Array::create()), m_myCategoryArray(Array::create()), m_emailArray(Array::create())
{
}

QXCryptoDoc::~QXCryptoDoc()
{
    crypto::secureWipe(m_plainPassword);
}

void QXCryptoDoc::setPlainPassword(const QString& password)
{
    crypto::secureWipe(m_plainPassword);
    m_plainPassword = password;
}

void QXCryptoDoc::setMyArray(ArrayPtr records)
{
    m_myArray = records ? std::move(records) : Array::create();
}

void QXCryptoDoc::setMyCategoryArray(ArrayPtr categories)
{
    m_myCategoryArray = categories ? std::move(categories) : Array::create();
}

void QXCryptoDoc::setEmailArray(ArrayPtr entries)
{
    m_emailArray = entries ? std::move(entries) : Array::create();
}

// ---------------------------------------------------------------- generations

bool QXCryptoDoc::isCurrentGenerationVersion(quint64 version)
{
    return version == 30000 || version == 40000 || version == 40100 || version == 40300;
}

bool QXCryptoDoc::isOlderGenerationVersion(quint64 version)
{
    switch (version) {
    case 1000:
    case 2000: case 2010: case 2020:
    case 2100:
    case 2200: case 2210: case 2300:
    case 2400:
    case 2500: case 2510: case 2520: case 2600: case 2700: case 2710: case 2800: case 20801:
    case 20900: case 20901: case 21000:
        return true;
    default:
        return (version >= 21100 && version <= 21110) || (version >= 21200 && version <= 21207);
    }
}

// ---------------------------------------------------------------- writing

ArrayPtr QXCryptoDoc::getCopyOfContentArrayForSaveOperation() const
{
    auto out = Array::create();
    out->reserve(m_myArray->size());
    for (const Value& item : *m_myArray) {
        const DictionaryPtr record = item.toDictionary();
        if (!record)
            continue;
        const DictionaryPtr category = record->value(kCategoryPtr).toDictionary();
        const qint64 uniqueID = category ? category->value(kCatUniqueID).toInt64() : 0;
        DictionaryPtr saved = record->shallowCopy();
        // The link goes first, so that a record without `categoryID` takes it in the room the
        // link leaves: no copy grows its storage (this runs once per record at every save).
        saved->remove(kCategoryPtr);
        saved->insert(kCategoryID, uniqueID);
        out->append(std::move(saved));
    }
    return out;
}

ArrayPtr QXCryptoDoc::getCopyOfCategoryArrayForSaveOperation() const
{
    auto out = Array::create();
    out->reserve(m_myCategoryArray->size());
    for (const Value& item : *m_myCategoryArray) {
        const DictionaryPtr category = item.toDictionary();
        if (!category)
            continue;
        DictionaryPtr saved = category->shallowCopy();
        saved->remove(kRecords);
        out->append(std::move(saved));
    }
    return out;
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

bool QXCryptoDoc::ensureEngine()
{
    if (!m_myCommonCrypto || m_myCommonCrypto->password() != m_plainPassword)
        m_myCommonCrypto = QXCommonCrypto::initWithPassword(m_plainPassword);
    return m_myCommonCrypto->hasIVAndSalt();
}

bool QXCryptoDoc::encryptData()
{
    // A document without a password could never be unlocked again.
    if (m_plainPassword.isEmpty())
        return false;
    if (!ensureEngine())
        return false;
    QXCommonCrypto& engine = *m_myCommonCrypto;

    // The check pair held must belong to the salt and IV the parts are encrypted with: a new
    // engine, or one given a fresh salt and IV before a save, needs a new pair.
    std::optional<CheckPair> newPair;
    if (m_mySalt != engine.salt() || m_myIV != engine.IV() || m_myRCDataEncrypted.isEmpty()
        || m_mySha1_RcData.size() != kSha1Length) {
        newPair = makeCheckPair(engine);
        if (!newPair)
            return false;
    }

    const Value roots[4] = {
        Value(getCopyOfContentArrayForSaveOperation()),
        Value(getCopyOfCategoryArrayForSaveOperation()),
        Value(m_emailArray),
        m_documentCreationDate ? Value(*m_documentCreationDate) : Value(),
    };
    QByteArray parts[4];
    for (int i = 0; i < 4; ++i) {
        QByteArray plain = KeyedArchiver::archivedData(roots[i]);
        crypto::WipeOnExit<QByteArray> wipePlain(plain);
        if (plain.isEmpty())
            return false;
        std::optional<QByteArray> encrypted = engine.encrypt(plain);
        if (!encrypted || encrypted->isEmpty())
            return false;
        parts[i] = std::move(*encrypted);
    }

    m_myEncryptedArrayData = std::move(parts[0]);
    m_myEncryptedCategoryArrayData = std::move(parts[1]);
    m_myEncryptedEmailArrayData = std::move(parts[2]);
    m_myEncryptedDocumentCreationDateData = std::move(parts[3]);
    m_mySalt = engine.salt();
    m_myIV = engine.IV();
    if (newPair) {
        m_myRCDataEncrypted = std::move(newPair->rc);
        m_mySha1_RcData = std::move(newPair->sha1);
    }
    m_docVersionRapresentation = kCurrentFormatVersion;
    return true;
}

std::optional<QByteArray> QXCryptoDoc::dataOfType(const QString& typeName)
{
    Q_UNUSED(typeName);
    // Never written: a document that may not be, a locked one (its content is only in the
    // encrypted parts, which stay as they are on disk), one without a password.
    if (!m_YouCanSave || m_isEncrypted || m_plainPassword.isEmpty())
        return std::nullopt;
    if (!ensureEngine() || !m_myCommonCrypto->recalcIV_Salt_AESKey())
        return std::nullopt;
    if (!encryptData())
        return std::nullopt;

    const DocumentLayout layout = m_layoutSource ? m_layoutSource() : m_storedLayout;
    m_OSXPlatformDictionary = document_layout::toPlatformDictionary(layout, true);

    // Every part and the check pair must be there: a file without one of them could not be
    // unlocked.
    const QByteArray* required[] = {&m_myEncryptedArrayData, &m_myEncryptedCategoryArrayData,
                                    &m_myEncryptedEmailArrayData,
                                    &m_myEncryptedDocumentCreationDateData, &m_myRCDataEncrypted};
    for (const QByteArray* part : required) {
        if (part->isEmpty())
            return std::nullopt;
    }
    if (m_mySalt.size() != QXCommonCrypto::kSaltLength || m_myIV.size() != QXCommonCrypto::kIVLength
        || m_mySha1_RcData.size() != kSha1Length)
        return std::nullopt;

    auto root = Dictionary::create();
    root->reserve(12);
    root->insert(kAppVersion, kCurrentFormatVersion);
    root->insert(kLatestPlatform, kPlatformName);
    root->insert(kDataArrayData, m_myEncryptedArrayData);
    root->insert(kCatArrayData, m_myEncryptedCategoryArrayData);
    root->insert(kEmailArrayData, m_myEncryptedEmailArrayData);
    root->insert(kDocumentCreationDateData, m_myEncryptedDocumentCreationDateData);
    root->insert(kSalt, m_mySalt);
    root->insert(kIV, m_myIV);
    root->insert(kRC, m_myRCDataEncrypted);
    root->insert(kSha1RC, m_mySha1_RcData);
    if (m_OSXPlatformDictionary)
        root->insert(kOSXPlatformDictionary, m_OSXPlatformDictionary);
    if (m_myiOSPlatformDictionary)
        root->insert(kIOSPlatformDictionary, m_myiOSPlatformDictionary);

    QByteArray bytes = KeyedArchiver::archivedData(Value(root));
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// ---------------------------------------------------------------- reading

void QXCryptoDoc::forgetEncryptedForm()
{
    m_mySalt.clear();
    m_myIV.clear();
    m_myRCDataEncrypted.clear();
    m_mySha1_RcData.clear();
    m_myEncryptedArrayData.clear();
    m_myEncryptedCategoryArrayData.clear();
    m_myEncryptedEmailArrayData.clear();
    m_myEncryptedDocumentCreationDateData.clear();
    m_myEncriptedArray.reset();
    m_myEncryptedCategoryArray.reset();
}

bool QXCryptoDoc::readFromData(const QByteArray& data, const QString& typeName)
{
    Q_UNUSED(typeName);
    m_YouCanSave = false;

    const std::optional<Value> root = KeyedUnarchiver::unarchive(data);
    if (!root || !root->isDictionary())
        return false;
    const Dictionary& dictionary = *root->toDictionary();

    const Value* appVersion = dictionary.find(kAppVersion);
    const quint64 version = appVersion ? appVersion->toUInt64() : 0;
    m_docVersionRapresentation = version;
    m_docReleaseString = QXAppSupportUtility::calcReleaseString(
        static_cast<qint64>(qMin<quint64>(version, std::numeric_limits<qint64>::max())));

    if (version > kCurrentFormatVersion) {
        QXAppSupportUtility::sayFilecreatedWithANewerVersion(nullptr);
        return false;
    }

    m_convertFormatString = version == kCurrentFormatVersion ? currentFormatText() : oldFormatText();
    m_isEncrypted = true;
    // Whatever an earlier read left is not this file's.
    forgetEncryptedForm();

    if (isCurrentGenerationVersion(version)) {
        readCurrentGenerationRootKeys(dictionary);
        m_moreDocDescription = compatibleText();
        m_YouCanSave = true;
    } else {
        readOlderGenerationRootKeys(dictionary, version);
        m_moreDocDescription = notCompatibleText();
    }
    return true;
}

void QXCryptoDoc::readCurrentGenerationRootKeys(const Dictionary& root)
{
    m_mySalt = dataValue(root, kSalt);
    m_myIV = dataValue(root, kIV);
    m_myEncryptedArrayData = dataValue(root, kDataArrayData);
    m_myEncryptedCategoryArrayData = dataValue(root, kCatArrayData);
    m_myEncryptedEmailArrayData = dataValue(root, kEmailArrayData);
    m_myEncryptedDocumentCreationDateData = dataValue(root, kDocumentCreationDateData);
    m_myRCDataEncrypted = dataValue(root, kRC);
    m_mySha1_RcData = dataValue(root, kSha1RC);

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
        engine = QXCommonCrypto::initWithPassword(m_plainPassword);
        engine->setPasswordToDecrypt(m_plainPassword, m_myIV, m_mySalt);
    }
    if (isOlderGenerationVersion(version))
        return DecriptOlderGeneration(version);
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
        std::optional<QByteArray> checkText = engine->decrypt(m_myRCDataEncrypted, &status);
        if (!checkText)
            return failedStatus(status);
        const std::optional<QByteArray> digest = QXCommonCrypto::dataSHA1(*checkText);
        crypto::secureWipe(*checkText);
        if (!digest || m_mySha1_RcData.isEmpty() || *digest != m_mySha1_RcData)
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

    Value recordsRoot, categoriesRoot, emailsRoot, dateRoot;
    if (const qint32 s = readPart(m_myEncryptedArrayData, &recordsRoot))
        return s;
    const std::optional<ArrayPtr> records = dictionariesOf(recordsRoot);
    if (!records)
        return kDecriptDamagedPart;
    if (const qint32 s = readPart(m_myEncryptedCategoryArrayData, &categoriesRoot))
        return s;
    const std::optional<ArrayPtr> categories = dictionariesOf(categoriesRoot);
    if (!categories)
        return kDecriptDamagedPart;
    if (const qint32 s = readPart(m_myEncryptedEmailArrayData, &emailsRoot))
        return s;
    const std::optional<ArrayPtr> emails = dictionariesOf(emailsRoot);
    if (!emails)
        return kDecriptDamagedPart;
    if (const qint32 s = readPart(m_myEncryptedDocumentCreationDateData, &dateRoot))
        return s;

    restoreFromSaveOperationContent(*records, *categories);
    if (m_docVersionRapresentation == kFirstAESFormatVersion) {
        // The first AES generation stored no usable PIN or security value.
        for (const Value& item : **records) {
            const DictionaryPtr record = item.toDictionary();
            record->insert(kPin, QStringLiteral(""));
            record->insert(kSecurity, QStringLiteral(""));
        }
    }

    m_myArray = *records;
    m_myCategoryArray = *categories;
    m_emailArray = *emails;
    m_documentCreationDate =
        dateRoot.isDate() ? std::optional<Date>(dateRoot.toDate()) : std::nullopt;
    m_myCommonCrypto = std::move(engine);
    m_myEncryptedArrayData.clear();
    m_myEncryptedCategoryArrayData.clear();
    m_myEncryptedEmailArrayData.clear();
    m_myEncryptedDocumentCreationDateData.clear();
    return kDecriptSuccess;
}

qint32 QXCryptoDoc::decryptDone()
{
    if (!m_documentCreationDate)
        m_documentCreationDate = Date::now();
    m_isEncrypted = false;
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
        if (category && category->value(kCatUniqueID).toInt64() == uniqueID)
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
            category->insert(kRecords, list);
            category->insert(kCatHowManyUsingThis, qint64{0});
            const qint64 uniqueID = category->value(kCatUniqueID).toInt64();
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
            const auto found = byUniqueID.constFind(record->value(kCategoryID).toInt64());
            if (found == byUniqueID.constEnd()) {
                record->remove(kCategoryPtr);
                continue;
            }
            const Slot& slot = linked[*found];
            record->insert(kCategoryPtr, Value::linkTo(slot.category));
            slot.records->append(item);
        }
    }
    for (const Slot& slot : linked)
        slot.category->insert(kCatHowManyUsingThis, static_cast<qint64>(slot.records->size()));
}

bool QXCryptoDoc::verifyEncryptedForm() const
{
    if (m_plainPassword.isEmpty() || m_mySalt.isEmpty() || m_myIV.isEmpty())
        return false;
    std::unique_ptr<QXCommonCrypto> engine = QXCommonCrypto::initWithPassword(m_plainPassword);
    if (!engine)
        return false;
    engine->setPasswordToDecrypt(m_plainPassword, m_myIV, m_mySalt);
    qint32 status = crypto::kCCSuccess;
    {
        std::optional<QByteArray> checkText = engine->decrypt(m_myRCDataEncrypted, &status);
        if (!checkText)
            return false;
        const std::optional<QByteArray> digest = QXCommonCrypto::dataSHA1(*checkText);
        crypto::secureWipe(*checkText);
        if (!digest || m_mySha1_RcData.isEmpty() || *digest != m_mySha1_RcData)
            return false;
    }
    for (const QByteArray* part : {&m_myEncryptedArrayData, &m_myEncryptedCategoryArrayData,
                                   &m_myEncryptedEmailArrayData, &m_myEncryptedDocumentCreationDateData}) {
        std::optional<QByteArray> plain = engine->decrypt(*part, &status);
        if (!plain)
            return false;
        const bool readable = KeyedUnarchiver::unarchive(*plain).has_value();
        crypto::secureWipe(*plain);
        if (!readable)
            return false;
    }
    return true;
}

void QXCryptoDoc::dropUnlockedContent()
{
    m_myArray = Array::create();
    m_myCategoryArray = Array::create();
    m_emailArray = Array::create();
    m_documentCreationDate.reset();
    crypto::secureWipe(m_plainPassword);
    m_plainPassword.clear();
    m_myCommonCrypto.reset();
}
