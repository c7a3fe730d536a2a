// The older file generations: the Blowfish field cipher against known answers of the openssl
// command, Mac OS Roman, the date and colour fields, the version table, and whole files made
// by an independent writer (tests/tools/older_kymo_tool.py: plistlib and the openssl command).

#include "format_test_support.h"

#include "document/crypto/mac_roman.h"
#include "document/crypto/qxcrypto.h"
#include "document/format/older_generations.h"
#include "document/format/qxcryptodoc.h"
#include "platform/archive/keyed_archive.h"
#include "support/python_tool.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Every engine in these tests uses this eight-byte IV, including the one olderFile keys. The
// decrypt tests build a second engine with the same IV, so only the password differs between the
// two.
const QByteArray kIV = QByteArray::fromHex("5c91e3a07b2d48f6");

// ------------------------------------------------------------------ a small writer

// Stored fields of one category or record: plain values encrypted by kind (string: text,
// integer: 4 bytes, data: as it is); a value under `raw` is stored without encryption.
struct StoredFields {
    // Each list is kept in the order given, and storeFields writes the plain list before the raw
    // one.
    std::vector<std::pair<QString, Value>> plain;
    std::vector<std::pair<QString, Value>> raw;
};

// Each plain value is encrypted by its kind through the one engine: text through cryptString, an
// integer cut to 4 bytes through cryptLongToInt32, anything else as data. The raw values are then
// inserted as they stand, so a test can place bytes that fail to decrypt beside fields that open.
DictionaryPtr storeFields(QXCrypto& engine, const StoredFields& fields)
{
    auto out = Dictionary::create();
    for (const auto& [key, v] : fields.plain) {
        std::optional<QByteArray> c;
        if (v.isString())
            c = engine.cryptString(v.toString());
        else if (v.isInteger())
            c = engine.cryptLongToInt32(v.toInt64());
        else
            c = engine.cryptData(v.toData());
        // A value the engine refuses, such as text outside Mac OS Roman, fails the test. The key
        // is still stored, with empty bytes, so the file can be built anyway.
        EXPECT_TRUE(c) << key.toStdString();
        out->insert(key, c.value_or(QByteArray()));
    }
    for (const auto& [key, v] : fields.raw)
        out->insert(key, v);
    return out;
}

// One engine, keyed with kIV and the password, encrypts every category and then every record in
// the order given. The root holds only appversion, dataArray and catArray, and is archived with
// the keyed archiver.
QByteArray olderFile(quint64 version, const QString& password, const std::vector<StoredFields>& cats,
                     const std::vector<StoredFields>& records)
{
    QXCrypto engine(kIV, password);
    auto catArray = Array::create();
    for (const auto& c : cats)
        catArray->append(storeFields(engine, c));
    auto dataArray = Array::create();
    for (const auto& r : records)
        dataArray->append(storeFields(engine, r));
    auto root = Dictionary::create({{"appversion", version}, {"dataArray", dataArray},
                                    {"catArray", catArray}});
    return KeyedArchiver::archivedData(Value(root));
}

// Archives an object of class NSColor holding the given fields, which is what
// colorDictFromArchivedColor reads from a colour field.
QByteArray colorArchive(std::vector<OpaqueObject::Node::Entry> fields)
{
    auto color = OpaqueObject::create();
    color->className = "NSColor";
    color->classes = {"NSColor", "NSObject"};
    color->fields = std::move(fields);
    return KeyedArchiver::archivedData(Value(color));
}

// A field whose node carries its value inline rather than as a reference.
OpaqueObject::Node::Entry inlineField(const QString& key, Value v)
{
    OpaqueObject::Node n;
    n.value = std::move(v);
    return {key, n};
}

// ------------------------------------------------------------------ dump of the content

QJsonArray colorJson(const Value& v)
{
    // Anything that is not a dictionary gives an empty array, which ArchivedColours uses as "no
    // colour".
    const DictionaryPtr d = v.toDictionary();
    if (!d)
        return {};
    // The components in the order r, g, b, a.
    return QJsonArray{d->value("r").toDouble(), d->value("g").toDouble(), d->value("b").toDouble(),
                      d->value("a").toDouble()};
}

// A date gives its seconds since 2001. A missing key, or a value of any other type, gives JSON
// null, so the result can be compared with the null the writer tool prints.
QJsonValue dateJson(const DictionaryPtr& record, const QString& key)
{
    const Value* v = record->find(key);
    return v && v->isDate() ? QJsonValue(v->toDate().secondsSince2001) : QJsonValue(QJsonValue::Null);
}

// Flattens unlocked content into JSON so it can be compared with the JSON the independent writer
// prints, and with the content of a reopened save. Each category becomes its title, identifier,
// two colours and use count; each record becomes its category's title, counters, dates and seven
// texts.
QJsonObject contentJson(const QXCryptoDoc& doc)
{
    QJsonArray categories;
    for (const Value& item : *doc.content()->categories()) {
        const DictionaryPtr c = item.toDictionary();
        categories.append(QJsonObject{{"title", c->value("cat_category").toString()},
                                      {"uniqueID", double(c->value("cat_uniqueID").toInt64())},
                                      {"back", colorJson(c->value("cat_backColor"))},
                                      {"text", colorJson(c->value("cat_textColor"))},
                                      {"count", double(c->value("cat_howManyUsingThis").toInt64())}});
    }
    QJsonArray records;
    for (const Value& item : *doc.content()->records()) {
        const DictionaryPtr r = item.toDictionary();
        const DictionaryPtr category = r->value("categoryPtr").toDictionary();
        QJsonObject o{{"category", category ? category->value("cat_category").toString() : "<none>"},
                      {"usageCount", double(r->value("usageCount").toInt64())},
                      {"creationDate", dateJson(r, "creationDate")},
                      {"modificationDate", dateJson(r, "modificationDate")}};
        for (const char* key : {"name", "account", "note", "password", "url", "email", "userID"})
            o.insert(key, r->value(key).toString());
        records.append(o);
    }
    return QJsonObject{{"categories", categories}, {"records", records}};
}

// Gives an empty array when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// ------------------------------------------------------------------ the cipher

TEST(OlderGenerationsTest, BlowfishMatchesTheOpensslCommand)
{
    // Blowfish may be missing from the crypto library at run time. The assertion stops the test
    // with the library's reason instead of failing every line.
    ASSERT_TRUE(blowfish::isAvailable()) << blowfish::blowfishUnavailableReason().toStdString();
    QFile f(KEYMORA_TEST_DATA_DIR "/older/blowfish_kat.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int cases = 0;
    // Each line of the known-answer file holds key, IV, plaintext and ciphertext in hex, separated
    // by spaces. Empty lines and lines starting with # are skipped.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split(' ');
        ASSERT_EQ(parts.size(), 4);
        const QByteArray key = QByteArray::fromHex(parts[0]), iv = QByteArray::fromHex(parts[1]);
        const QByteArray plain = QByteArray::fromHex(parts[2]), cipher = QByteArray::fromHex(parts[3]);
        SCOPED_TRACE(line.toStdString());
        // Both directions go through the raw buffer functions first; a successful decryption sets
        // the code to 0.
        EXPECT_EQ(blowfishEncryptBuffer(plain, key, iv), cipher);
        qint32 code = -1;
        EXPECT_EQ(blowfishDecryptBuffer(cipher, key, iv, &code), plain);
        EXPECT_EQ(code, 0);

        // The engine with the password those key bytes came from.
        const QString password = QString::fromLatin1(key.left(key.indexOf('\0') < 0 ? 16 : key.indexOf('\0')));
        QXCrypto engine(iv, password);
        EXPECT_EQ(engine.decryptToData(cipher, &code), plain);
        EXPECT_EQ(code, 0);
        // Only decryption is checked for an empty password; encryption is compared only when there
        // is a password.
        if (!password.isEmpty()) {
            EXPECT_EQ(engine.cryptData(plain), cipher);
        }
        ++cases;
    }
    // Requires at least six lines, so that an empty or cut-short answer file cannot pass.
    EXPECT_GE(cases, 6);
}

TEST(OlderGenerationsTest, DecryptCodesAndValues)
{
    // Two engines with the same IV and different passwords: a text of one fed to the other stands
    // for a wrong password.
    QXCrypto engine(kIV, "secret-password!");
    QXCrypto other(kIV, "another password");
    qint32 code = -1;

    // Empty input: empty text, code 0.
    EXPECT_EQ(engine.decryptToString(QByteArray(), &code), QString());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(engine.decryptToLong(QByteArray(), &code), 0);
    EXPECT_EQ(code, 0);

    // Not a whole block, or a wrong key: the final block fails.
    EXPECT_FALSE(engine.decryptToData(QByteArray("\x01\x02\x03", 3), &code));
    EXPECT_EQ(code, 2);
    const QByteArray text = *engine.cryptString("a rather longer text of several blocks");
    EXPECT_FALSE(other.decryptToString(text, &code));
    EXPECT_EQ(code, 2);
    // The engine is keyed once and used again after a failure.
    EXPECT_EQ(engine.decryptToString(text, &code), "a rather longer text of several blocks");
    EXPECT_EQ(code, 0);

    // Integers: 4 bytes all 255 are -1, 8 bytes a 64-bit value, other lengths no integer.
    EXPECT_EQ(engine.decryptToLong(*engine.cryptData(QByteArray(4, '\xff')), &code), -1);
    EXPECT_EQ(code, 0);
    // cryptLong stores 8 bytes, which keeps a value that does not fit in 32 bits.
    EXPECT_EQ(engine.decryptToLong(*engine.cryptLong(-5000000000LL), &code), -5000000000LL);
    EXPECT_EQ(code, 0);
    // cryptLongToInt32 keeps only the low 32 bits: 0x1_0000_0007 is stored as 7.
    EXPECT_EQ(engine.decryptToLong(*engine.cryptLongToInt32(0x1'0000'0007LL), &code), 7);
    // Five bytes decrypt without error but have no integer length, so the result is 0 and the code
    // is 2.
    EXPECT_EQ(engine.decryptToLong(*engine.cryptData(QByteArray(5, '\x01')), &code), 0);
    EXPECT_EQ(code, 2);
}

TEST(OlderGenerationsTest, PasswordKeysAtSixteenBytesAndNeedsMacRoman)
{
    // The second password is the first 16 characters of the first. A text from one opening with
    // the other shows that characters past 16 do not reach the key.
    QXCrypto longer(kIV, "twenty characters!!!");
    QXCrypto cut(kIV, "twenty character");
    const QByteArray c = *longer.cryptString("same key");
    qint32 code = -1;
    EXPECT_EQ(cut.decryptToString(c, &code), "same key");
    EXPECT_EQ(code, 0);

    // A character outside Mac OS Roman forms no key: nothing encrypts, nothing decrypts.
    QXCrypto foreign(kIV, QStringLiteral("pass\u65e5"));
    // isReady is true because an IV and a password were given, but no key could be formed from the
    // password.
    EXPECT_TRUE(foreign.isReady());
    EXPECT_FALSE(foreign.hasKey());
    EXPECT_FALSE(foreign.cryptString("x"));
    EXPECT_FALSE(foreign.decryptToString(c, &code));
    EXPECT_EQ(code, 2);
    // An engine that has a key still refuses plaintext it cannot encode in Mac OS Roman.
    EXPECT_FALSE(cut.cryptString(QStringLiteral("\u65e5")));

    // A default engine has neither IV nor password, so it is not ready and refuses everything.
    QXCrypto none;
    EXPECT_FALSE(none.isReady());
    EXPECT_FALSE(none.cryptString("x"));
    // Even an empty text gives no result on an engine that is not ready. A keyed engine turns it
    // into empty bytes, which matches empty input decrypting to empty text.
    EXPECT_EQ(none.cryptString("").has_value(), false);
    EXPECT_TRUE(cut.cryptString("")->isEmpty());
}

TEST(OlderGenerationsTest, MacRomanTable)
{
    // Spot checks of single bytes against the characters the table assigns them.
    EXPECT_EQ(mac_roman::toUnicode(0xC6), u'\u2206');
    EXPECT_EQ(mac_roman::toUnicode(0xF0), u'\uF8FF');
    EXPECT_EQ(mac_roman::toUnicode(0xDB), u'\u20AC');
    EXPECT_EQ(mac_roman::toUnicode(0x8E), u'\u00E9');
    EXPECT_EQ(mac_roman::toUnicode(0x41), u'A');
    // All 256 bytes decode and encode back unchanged, so the table is one-to-one.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString decoded = mac_roman::decode(all);
    EXPECT_EQ(mac_roman::encode(decoded), all);
    // An e followed by a combining accent is not composed into the single precomposed byte;
    // encoding fails.
    EXPECT_FALSE(mac_roman::encode(QStringLiteral("\u00e9\u0301")));
    // A character outside the Basic Multilingual Plane has no byte and fails.
    EXPECT_FALSE(mac_roman::encode(QStringLiteral("\U0001F511")));
}

// ------------------------------------------------------------------ dates and colours

TEST(OlderGenerationsTest, DateTexts)
{
    using older_generation::parseDateText;
    // Seconds since 2001 for a wall-clock time at a fixed UTC offset given in seconds. The
    // expected values use offset 0, so they are UTC.
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int offset) {
        return Date::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(offset)))
            .secondsSince2001;
    };
    // An offset of +0100 is subtracted: 10:22:05 becomes 09:22:05 UTC. With -0530, 03:04:05
    // becomes 08:34:05 UTC.
    EXPECT_EQ(parseDateText("2009-03-14 10:22:05 +0100")->secondsSince2001, utc(2009, 3, 14, 9, 22, 5, 0));
    EXPECT_EQ(parseDateText("2010-01-02 03:04:05 -0530")->secondsSince2001, utc(2010, 1, 2, 8, 34, 5, 0));
    // The start of the count, 2001-01-01 00:00:00 UTC, is 0.
    EXPECT_EQ(parseDateText("2001-01-01 00:00:00 +0000")->secondsSince2001, 0.0);
    // A text without an offset is read as local time.
    const QDateTime local(QDate(2012, 6, 1), QTime(12, 30, 0), Qt::LocalTime);
    EXPECT_EQ(parseDateText("2012-06-01 12:30:00")->secondsSince2001,
              Date::fromDateTime(local).secondsSince2001);
    // Rejected: empty text, a word, a day that does not exist, hour 24, offset +2400, a T
    // separator, an offset without a sign, and a two-digit year.
    for (const char* bad : {"", "yesterday", "2009-02-30 10:00:00 +0000", "2009-03-14 24:00:00 +0000",
                            "2009-03-14 10:22:05 +2400", "2009-03-14T10:22:05 +0100",
                            "2009-03-14 10:22:05 0100", "09-03-14 10:22:05 +0100"})
        EXPECT_FALSE(parseDateText(bad)) << bad;
}

TEST(OlderGenerationsTest, ArchivedColours)
{
    using older_generation::colorDictFromArchivedColor;
    // Archives the fields, unarchives them, converts the colour and flattens it. A failure at any
    // step gives an empty array.
    const auto decode = [](std::vector<OpaqueObject::Node::Entry> fields) -> QJsonArray {
        const std::optional<Value> root = KeyedUnarchiver::unarchive(colorArchive(std::move(fields)));
        if (!root)
            return {};
        const auto dict = colorDictFromArchivedColor(*root);
        return dict ? colorJson(Value(*dict)) : QJsonArray{};
    };
    // Colour space 2 reads four components from NSRGB.
    EXPECT_EQ(decode({inlineField("NSColorSpace", 2), inlineField("NSRGB", QByteArray("1 0 0.5 0.25"))}),
              (QJsonArray{1.0, 0.0, 0.5, 0.25}));
    // Space 1 with three components in NSComponents gets an alpha of 1.
    EXPECT_EQ(decode({inlineField("NSColorSpace", 1), inlineField("NSComponents", QByteArray("0.5 0.5 0.5"))}),
              (QJsonArray{0.5, 0.5, 0.5, 1.0}));
    // The grey value is accepted with a trailing zero byte, and is spread to r, g and b with alpha
    // 1.
    EXPECT_EQ(decode({inlineField("NSColorSpace", 3), inlineField("NSWhite", QByteArray("0.5\0", 4))}),
              (QJsonArray{0.5, 0.5, 0.5, 1.0}));
    // CMYK 0 0 0 1 becomes black: r, g and b all 0, alpha 1.
    EXPECT_EQ(decode({inlineField("NSColorSpace", 5), inlineField("NSCMYK", QByteArray("0 0 0 1"))}),
              (QJsonArray{0.0, 0.0, 0.0, 1.0}));
    // Anything else: no colour (the caller keeps its default).
    EXPECT_EQ(decode({inlineField("NSColorSpace", 1), inlineField("NSRGB", QByteArray("1 0"))}), QJsonArray{});
    EXPECT_EQ(decode({inlineField("NSColorSpace", 1), inlineField("NSRGB", QByteArray("1 nan 0"))}), QJsonArray{});
    // Spaces 6 and 7 with no component field give no colour.
    EXPECT_EQ(decode({inlineField("NSColorSpace", 6)}), QJsonArray{});
    EXPECT_EQ(decode({inlineField("NSColorSpace", 7)}), QJsonArray{});
    // A plain string is no archived colour at all.
    EXPECT_FALSE(colorDictFromArchivedColor(Value("not a colour")));
}

// ------------------------------------------------------------------ the version table

namespace {

// The fields each generation carries, in decryption order; "-" marks a field decrypted and
// dropped.
struct Row {
    // The versions that share one generation's fields.
    std::vector<quint64> versions;
    // Whether the generation has a category array at all.
    bool categories;
    // Keys in decryption order, separated by spaces.
    QString categoryFields;
    QString recordFields;
};

// The last row holds 21100 to 21110 and 21200 to 21207.
std::vector<Row> expectedTable()
{
    std::vector<quint64> last;
    for (quint64 v = 21100; v <= 21110; ++v)
        last.push_back(v);
    for (quint64 v = 21200; v <= 21207; ++v)
        last.push_back(v);
    return {
        {{1000}, false, "", "account name note password url"},
        {{2000, 2010, 2020}, true, "cat_category", "category account name note password url"},
        {{2100}, true, "cat_category -cat_uniqueID cat_backColor cat_textColor -cat_mark",
         "category -cat_uniqueID account name note password url"},
        {{2200, 2210, 2300}, true, "cat_category -cat_uniqueID cat_backColor cat_textColor -cat_mark",
         "category -cat_uniqueID account name note password url email"},
        {{2400}, true, "cat_category -cat_uniqueID -cat_mark cat_backColor cat_textColor",
         "category -cat_uniqueID account name note password url email userID"},
        {{2500, 2510, 2520, 2600, 2700, 2710, 2800, 20801}, true,
         "cat_category -cat_uniqueID -cat_mark cat_backColor cat_textColor",
         "category -cat_uniqueID account name note password url email userID"},
        {{20900, 20901, 21000}, true, "cat_category -cat_uniqueID cat_backColor cat_textColor -cat_mark",
         "category -cat_uniqueID account name note password url email userID creationDate modificationDate"},
        {last, true, "cat_category cat_backColor cat_textColor",
         "category account name note password url email userID creationDate modificationDate usageCount"},
    };
}

// Writes a generation's fields in the same "-key" notation the table uses, so the two can be
// compared as text.
QString fieldList(const std::vector<older_generation::Field>& fields)
{
    QStringList out;
    for (const auto& f : fields)
        out << (f.discarded ? "-" : "") + f.key;
    return out.join(' ');
}

// Every key that any generation reads, so each one can be tried broken in every generation.
const QStringList kAllCategoryKeys = {"cat_category", "cat_uniqueID", "cat_backColor",
                                      "cat_textColor", "cat_mark"};
const QStringList kAllRecordKeys = {"category", "cat_uniqueID", "account", "name", "note",
                                    "password", "url", "email", "userID", "creationDate",
                                    "modificationDate", "usageCount"};

} // namespace

TEST(OlderGenerationsTest, EveryVersionReadsTheFieldsOfItsGeneration)
{
    // Collects every version in the table, for the comparison with allVersions below.
    std::vector<quint64> listed;
    for (const Row& row : expectedTable()) {
        for (quint64 version : row.versions) {
            SCOPED_TRACE(version);
            listed.push_back(version);
            ASSERT_TRUE(QXCryptoDoc::isOlderGenerationVersion(version));
            const older_generation::Generation* g = older_generation::generationOf(version);
            ASSERT_TRUE(g);
            EXPECT_EQ(g->hasCategoryArray, row.categories);
            EXPECT_EQ(fieldList(g->categoryFields), row.categoryFields);
            EXPECT_EQ(fieldList(g->recordFields), row.recordFields);

            // Behaviour: a field that cannot decrypt stops the unlock exactly when the
            // generation reads it.
            const QStringList catFields = QString(row.categoryFields).remove('-').split(' ', Qt::SkipEmptyParts);
            const QStringList recFields = QString(row.recordFields).remove('-').split(' ', Qt::SkipEmptyParts);
            // Builds a file with one category and one record in which only the probed key holds
            // three raw bytes that cannot decrypt. The unlock status is 2 if the generation reads
            // that key and 0 if it does not.
            const auto tryBroken = [&](bool inCategory, const QString& key) {
                StoredFields cat, rec;
                cat.plain = {{"cat_category", "Bank"}};
                rec.plain = {{"category", "Bank"}, {"name", "n"}};
                (inCategory ? cat : rec).raw = {{key, QByteArray("\x01\x02\x03", 3)}};
                QXCryptoDoc doc;
                EXPECT_TRUE(doc.readFromData(olderFile(version, "pw", {cat}, {rec})));
                doc.setPlainPassword("pw");
                return doc.Decript();
            };
            for (const QString& key : kAllCategoryKeys) {
                // A category key can matter only in a generation that has a category array.
                const bool read = row.categories && catFields.contains(key);
                EXPECT_EQ(tryBroken(true, key), read ? 2 : 0) << key.toStdString();
            }
            for (const QString& key : kAllRecordKeys) {
                const bool read = recFields.contains(key);
                EXPECT_EQ(tryBroken(false, key), read ? 2 : 0) << key.toStdString();
            }
        }
    }
    // After sorting, the table and allVersions must list the same versions in the same ascending
    // order.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, older_generation::allVersions());

    // Versions in no row: read, locked, never unlocked, whatever the password.
    for (quint64 version : {0ull, 999ull, 1001ull, 2401ull, 2900ull, 20800ull, 21111ull, 21208ull, 29999ull}) {
        SCOPED_TRACE(version);
        EXPECT_FALSE(QXCryptoDoc::isOlderGenerationVersion(version));
        EXPECT_FALSE(older_generation::generationOf(version));
        StoredFields rec;
        rec.plain = {{"name", "n"}};
        QXCryptoDoc doc;
        ASSERT_TRUE(doc.readFromData(olderFile(version, "pw", {}, {rec})));
        // Such a file still reads, but stays encrypted and cannot be saved.
        EXPECT_TRUE(doc.isEncrypted());
        EXPECT_FALSE(doc.YouCanSave());
        // No password unlocks it, the empty one included, and no record appears.
        for (const char* password : {"pw", "", "other"}) {
            doc.setPlainPassword(password);
            EXPECT_NE(doc.Decript(), 0);
            EXPECT_TRUE(doc.content()->records()->isEmpty());
        }
    }
}

TEST(OlderGenerationsTest, DamagedFilesFailWithCodeTwo)
{
    // Reads the file and unlocks it, checks that the failed unlock left no records and the
    // document still encrypted, and returns Decript's status.
    const auto status = [](const QByteArray& file, const QString& password = "pw") {
        QXCryptoDoc doc;
        EXPECT_TRUE(doc.readFromData(file));
        doc.setPlainPassword(password);
        const qint32 s = doc.Decript();
        EXPECT_TRUE(doc.content()->records()->isEmpty());
        EXPECT_TRUE(doc.isEncrypted());
        return s;
    };
    StoredFields good;
    // usageCount is an integer, so storeFields writes it as 4 encrypted bytes.
    good.plain = {{"category", "Bank"}, {"name", "n"}, {"usageCount", qint64{3}}};

    // Integers of 5 plain bytes, also in a field that is dropped.
    StoredFields badUsage = good;
    // Index 2 is usageCount. Five bytes stored as data decrypt but have no integer length, which
    // gives code 2.
    badUsage.plain[2] = {"usageCount", QByteArray(5, 'x')};
    EXPECT_EQ(status(olderFile(21207, "pw", {}, {good, badUsage})), 2);
    StoredFields badUniqueID = good;
    // Generation 2100 decrypts cat_uniqueID in records and then drops it, yet the bad length still
    // fails the unlock.
    badUniqueID.plain.push_back({"cat_uniqueID", QByteArray(5, 'x')});
    EXPECT_EQ(status(olderFile(2100, "pw", {}, {good, badUniqueID})), 2);

    StoredFields notData = good;
    // A plain string where encrypted data belongs.
    notData.raw = {{"name", "plain text"}};
    EXPECT_EQ(status(olderFile(21207, "pw", {}, {notData})), 2);

    StoredFields notArchive;
    // cat_backColor decrypts to bytes that are no archive, so the colour cannot be read.
    notArchive.plain = {{"cat_category", "Bank"}, {"cat_backColor", QByteArray("no archive")}};
    EXPECT_EQ(status(olderFile(21207, "pw", {notArchive}, {})), 2);

    // An element that is not a dictionary, an array that is not one.
    const auto rewritten = [&](const std::function<void(Dictionary&)>& change) {
        return format_test::rewriteRoot(olderFile(21207, "pw", {}, {good}), change);
    };
    // A string inside dataArray, an integer inside catArray, and dataArray replaced by a string.
    EXPECT_EQ(status(rewritten([](Dictionary& r) { r.value("dataArray").toArray()->append(Value("x")); })), 2);
    EXPECT_EQ(status(rewritten([](Dictionary& r) { r.value("catArray").toArray()->append(Value(qint64{1})); })), 2);
    EXPECT_EQ(status(rewritten([](Dictionary& r) { r.insert("dataArray", Value("x")); })), 2);

    // A wrong password, and one Mac OS Roman cannot hold.
    EXPECT_EQ(status(olderFile(21207, "pw", {}, {good}), "wrong"), 2);
    // This password has a character outside Mac OS Roman and forms no key.
    EXPECT_EQ(status(olderFile(21207, "pw", {}, {good}), QStringLiteral("pw\u65e5")), 2);
}

TEST(OlderGenerationsTest, OldestGenerationGetsOneDefaultCategory)
{
    QXCryptoDoc doc;
    ASSERT_TRUE(doc.readFromData(olderFile(1000, "pw", {}, {})));
    // Generation 1000 has no category array, and this file has no records, so no field decrypts
    // and any password unlocks it.
    doc.setPlainPassword("anything at all");
    ASSERT_EQ(doc.Decript(), 0);
    // Exactly one category is made, named "Generic" with identifier 1.
    ASSERT_EQ(doc.content()->categories()->size(), 1u);
    const DictionaryPtr c = doc.content()->categories()->at(0).toDictionary();
    EXPECT_EQ(c->value("cat_category").toString(), "Generic");
    EXPECT_EQ(c->value("cat_uniqueID").toInt64(), 1);
    EXPECT_TRUE(doc.content()->records()->isEmpty());
    // Decript sets no creation date for this file.
    EXPECT_FALSE(doc.content()->creationDate());
}

// ------------------------------------------------------------------ files of the independent writer

TEST(OlderGenerationsTest, IndependentWriterFilesUnlockAndSaveAsTheCurrentGeneration)
{
    // The ö and ∆ are characters the Mac OS Roman table holds (∆ is byte 0xC6 above).
    const QString password = QStringLiteral("p\u00f6ss \u2206 w\u00f6rd");
    QTemporaryDir dir;
    // At least one version from each row of the table.
    for (const quint64 version : {1000, 2000, 2100, 2200, 2400, 2500, 20900, 21100, 21207}) {
        SCOPED_TRACE(version);
        const QString path = dir.filePath(QString("v%1.kymo").arg(version));
        const PythonToolRun run = runPythonTool("older_kymo_tool.py", {"write", path, password, QString::number(version)});
        // The test is skipped when python3 cannot be started, and fails if the tool exits with a
        // non-zero code.
        if (!run.started)
            GTEST_SKIP() << "python3 could not be started";
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

        QXCryptoDoc doc;
        ASSERT_TRUE(doc.readFromData(readFile(path)));
        EXPECT_TRUE(doc.isEncrypted());
        EXPECT_FALSE(doc.YouCanSave());
        // An older-generation file reads with the not-compatible text and gives no data to save
        // while it is locked.
        EXPECT_EQ(doc.moreDocDescription(), QXCryptoDoc::notCompatibleText());
        EXPECT_FALSE(doc.dataOfType());

        // No password check: the first field whose padding fails stops a wrong password.
        doc.setPlainPassword("p\u00f6ss \u2206 w\u00f6rd!");
        EXPECT_NE(doc.Decript(), 0);
        EXPECT_TRUE(doc.content()->records()->isEmpty());

        doc.setPlainPassword(password);
        ASSERT_EQ(doc.Decript(), 0);
        const QJsonObject got = contentJson(doc);
        // Dates the generation lacks are the time of the unlock.
        const double now = Date::now().secondsSince2001;
        // The tool marks a date the generation lacks as "now". That value is checked to lie within
        // 60 seconds of the time read just after the unlock, then replaced by the value actually
        // read.
        QJsonArray expectedRecords = run.json["records"].toArray();
        for (qsizetype i = 0; i < expectedRecords.size(); ++i) {
            QJsonObject r = expectedRecords[i].toObject();
            for (const char* key : {"creationDate", "modificationDate"}) {
                if (r[key] == QJsonValue("now")) {
                    const double at = got["records"][i][key].toDouble();
                    EXPECT_LT(std::abs(at - now), 60.0);
                    r[key] = at;
                }
            }
            expectedRecords[i] = r;
        }
        EXPECT_EQ(got["categories"], run.json["categories"]);
        EXPECT_EQ(got["records"], QJsonValue(expectedRecords));

        // The first save writes the current generation, which opens again to the same content.
        doc.decryptDone();
        const std::optional<QByteArray> saved = doc.dataOfType();
        ASSERT_TRUE(saved);
        // The save itself moves the document to version 40300.
        EXPECT_EQ(doc.docVersionRapresentation(), 40300u);
        QXCryptoDoc reopened;
        ASSERT_TRUE(reopened.readFromData(*saved));
        EXPECT_EQ(reopened.docVersionRapresentation(), 40300u);
        reopened.setPlainPassword(password);
        ASSERT_EQ(reopened.Decript(), 0);
        EXPECT_EQ(contentJson(reopened), got);
    }
}
