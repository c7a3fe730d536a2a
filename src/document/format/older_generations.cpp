/*
 * Describes the field layouts of the older file generations and unlocks their files. A lazily
 * built Table holds one Generation row per layout, each listing whether a category array exists,
 * layout keys, and category and record fields in the order they are decrypted. kVersions maps
 * version numbers and ranges to rows for generationOf. readRootKeys takes the record and category
 * arrays from the root dictionary, and decript then decrypts every listed field with a
 * password-keyed engine. It builds categories and then records in fresh arrays, linking records to
 * categories by title. Stored colours are unarchived colour objects turned into RGBA, and dates
 * are parsed from text.
 */
#include "document/format/older_generations.h"

#include "document/crypto/qxcrypto.h"
#include "document/model/document_model_context.h"
#include "document/model/qxcategoryarraycontroller.h"
#include "document/model/record.h"
#include "platform/archive/keyed_archive.h"
#include "toolkit/color/qxcolorutilosx.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <cmath>

namespace older_generation {

namespace {

using K = FieldKind;

// Fields only the older generations have: a record's category named by its title, and a
// category's mark (decrypted and dropped).
const QString kCategoryTitleField = QStringLiteral("category");
const QString kCategoryMark = QStringLiteral("cat_mark");

// These builders make the row entries. A discarded field is still decrypted in decript, so it must
// decrypt for the unlock to succeed, but its value is thrown away.
Field text(const QString& key, bool discarded = false)
{
    return Field{key, K::Text, discarded};
}
Field integer(const QString& key, bool discarded = false)
{
    return Field{key, K::Integer, discarded};
}
Field color(const QString& key)
{
    return Field{key, K::Color, false};
}
Field date(const QString& key)
{
    return Field{key, K::Date, false};
}

// Concatenation that keeps order, so a row's list is the left list followed by the right one.
std::vector<Field> operator+(std::vector<Field> a, const std::vector<Field>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The aggregate order of each row is version, whether a category array exists, layout keys,
// category fields, record fields.
struct Table {
    Generation g1000, g2000, g2100, g2200, g2400, g2500, g20900, g21100;

    Table()
    {
        // These layout key lists are only recorded in the rows; reading does not apply them.
        const QStringList frame = {"windowRecHeight", "windowRecWidth", "windowRecX", "windowRecY"};
        const QStringList widths = {"categoryTableWidth", "nameTableWidth", "urlTableWidth",
                                    "accountTableWidth", "userIDTableWidth"};
        const QStringList moreWidths = {"passwordTableWidth", "emailTableWidth"};

        // The five text fields that every record row contains.
        const std::vector<Field> base = {text(RecordKey::account), text(RecordKey::name), text(RecordKey::note),
                                         text(RecordKey::password), text(RecordKey::url)};
        const std::vector<Field> cat2100 = {text(CategoryKey::title), integer(CategoryKey::uniqueID, true),
                                            color(CategoryKey::backColor), color(CategoryKey::textColor),
                                            text(kCategoryMark, true)};
        // Same fields as cat2100, but the mark comes before the two colours. A row must use the
        // order its version was written in.
        const std::vector<Field> cat2400 = {text(CategoryKey::title), integer(CategoryKey::uniqueID, true),
                                            text(kCategoryMark, true), color(CategoryKey::backColor),
                                            color(CategoryKey::textColor)};

        // The earliest generation has no category array and no category field on records.
        g1000 = {1000, false, {}, {}, base};
        // Records gain a leading category title field, which decript uses to find a category.
        g2000 = {2000, true, {}, {text(CategoryKey::title)}, std::vector<Field>{text(kCategoryTitleField)} + base};
        g2100 = {2100, true, frame, cat2100,
                 std::vector<Field>{text(kCategoryTitleField), integer(CategoryKey::uniqueID, true)} + base};
        // Later rows extend earlier rows' record lists, so g2200 is g2100's list followed by
        // e-mail.
        g2200 = {2200, true, frame, cat2100, g2100.recordFields + std::vector<Field>{text(RecordKey::email)}};
        g2400 = {2400, true, frame + widths, cat2400,
                 g2200.recordFields + std::vector<Field>{text(RecordKey::userID)}};
        g2500 = {2500, true, frame + widths + moreWidths, cat2400, g2400.recordFields};
        // This row takes g2400's records plus two dates, but goes back to the cat2100 category
        // order.
        g20900 = {20900, true, g2500.layoutKeys, cat2100,
                  g2400.recordFields + std::vector<Field>{date(RecordKey::creationDate), date(RecordKey::modificationDate)}};
        // The newest row drops the unique IDs and the category mark, and adds a usage count after
        // the dates.
        g21100 = {21100, true, g2500.layoutKeys,
                  {text(CategoryKey::title), color(CategoryKey::backColor), color(CategoryKey::textColor)},
                  std::vector<Field>{text(kCategoryTitleField)} + base
                      + std::vector<Field>{text(RecordKey::email), text(RecordKey::userID), date(RecordKey::creationDate),
                                           date(RecordKey::modificationDate), integer(RecordKey::usageCount)}};
    }
};

// Built once, on first use, as a function-local static, which C++11 initialises only once even
// across threads.
const Table& table()
{
    static const Table t;
    return t;
}

// ---------------------------------------------------------------- colours

constexpr int kMaxColorDepth = 4;

// The numbers of an ASCII component text ("0.5 0.25 1"), up to a terminating zero byte.
std::optional<std::vector<double>> components(const OpaqueObject& color, const char* key)
{
    // Only an inline field holding data or a string is read; anything else means no colour.
    const OpaqueObject::Node* node = color.field(QString::fromLatin1(key));
    if (!node || node->kind != OpaqueObject::Node::Kind::Inline)
        return std::nullopt;
    QByteArray bytes;
    if (node->value.isData())
        bytes = node->value.toData();
    else if (node->value.isString())
        bytes = node->value.toString().toLatin1();
    else
        return std::nullopt;
    // Everything from the first zero byte on is ignored, so "0.5 0.25 1\0xyz" reads as "0.5 0.25
    // 1".
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    std::vector<double> out;
    // simplified() collapses runs of whitespace, so "0.5  0.25\n1" gives three parts. One part
    // that is not a finite number voids the whole colour.
    for (const QByteArray& part : bytes.simplified().split(' ')) {
        if (part.isEmpty())
            continue;
        bool ok = false;
        const double d = part.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        out.push_back(d);
    }
    return out;
}

// The depth grows only through the named-colour fallback (case 6), so a chain of fallbacks stops
// after kMaxColorDepth steps. The object must be of the colour class or list it among its classes.
std::optional<RgbaColor> rgbaOf(const Value& value, int depth)
{
    if (depth > kMaxColorDepth || !value.isObject())
        return std::nullopt;
    const OpaquePtr color = value.toObject();
    if (!color || !(color->className == QLatin1String("NSColor")
                    || color->classes.contains(QLatin1String("NSColor"))))
        return std::nullopt;
    const OpaqueObject::Node* spaceNode = color->field(QStringLiteral("NSColorSpace"));
    // A missing or non-inline colour space reads as 0, which falls to the default branch.
    const qint64 space = spaceNode && spaceNode->kind == OpaqueObject::Node::Kind::Inline
                             ? spaceNode->value.toInt64()
                             : 0;

    const auto rgb = [&](const char* key) -> std::optional<RgbaColor> {
        const auto c = components(*color, key);
        if (!c || (c->size() != 3 && c->size() != 4))
            return std::nullopt;
        // Three components mean an opaque colour: "1 0 0" gives (1, 0, 0, 1). A fourth component
        // is the alpha.
        return RgbaColor{(*c)[0], (*c)[1], (*c)[2], c->size() == 4 ? (*c)[3] : 1.0};
    };
    const auto white = [&](const char* key) -> std::optional<RgbaColor> {
        const auto c = components(*color, key);
        if (!c || (c->size() != 1 && c->size() != 2))
            return std::nullopt;
        // A grey value fills all three channels: "0.5 0.8" gives (0.5, 0.5, 0.5, 0.8).
        return RgbaColor{(*c)[0], (*c)[0], (*c)[0], c->size() == 2 ? (*c)[1] : 1.0};
    };
    const auto cmyk = [&](const char* key) -> std::optional<RgbaColor> {
        const auto c = components(*color, key);
        if (!c || (c->size() != 4 && c->size() != 5))
            return std::nullopt;
        // Each channel is (1 - ink) * (1 - black). For "0 1 1 0.5", k is 0.5, which gives (0.5, 0,
        // 0) with alpha 1.
        const double k = 1.0 - (*c)[3];
        return RgbaColor{(1.0 - (*c)[0]) * k, (1.0 - (*c)[1]) * k, (1.0 - (*c)[2]) * k,
                         c->size() == 5 ? (*c)[4] : 1.0};
    };

    // Each known space first tries its own component key and then the generic NSComponents key.
    switch (space) {
    case 1: // calibrated RGB
    case 2: // device RGB
        if (auto c = rgb("NSRGB"))
            return c;
        return rgb("NSComponents");
    case 3: // calibrated white
    case 4: // device white
        if (auto c = white("NSWhite"))
            return c;
        return white("NSComponents");
    case 5: // device CMYK
        if (auto c = cmyk("NSCMYK"))
            return c;
        return cmyk("NSComponents");
    case 6: { // a named colour of a catalog: its stored fallback colour
        const OpaqueObject::Node* fallback = color->field(QStringLiteral("NSColor"));
        // The fallback must be a referenced object. Anything else gives no colour.
        if (!fallback || fallback->kind != OpaqueObject::Node::Kind::Reference)
            return std::nullopt;
        return rgbaOf(fallback->value, depth + 1);
    }
    default:
        // A colour of a custom colour space also carries its RGB form when it has one.
        return rgb("NSRGB");
    }
}

// The caller must have checked that from + count is within the string; this only checks each
// character.
bool isDigits(const QString& s, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Assumes the characters were already checked as digits: "0930" gives 930.
int number(const QString& s, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (s[i].unicode() - '0');
    return n;
}

} // namespace

namespace {

// Every version of every row: a range of versions and the row they belong to.
struct VersionRange {
    quint64 first;
    quint64 last;
    Generation Table::*row;
};
// Entries are in ascending order and do not overlap. The two ranges cover every integer in
// between, so 21105 maps to g21100. A number not covered, such as 2505, has no row.
constexpr VersionRange kVersions[] = {
    {1000, 1000, &Table::g1000},   {2000, 2000, &Table::g2000},   {2010, 2010, &Table::g2000},
    {2020, 2020, &Table::g2000},   {2100, 2100, &Table::g2100},   {2200, 2200, &Table::g2200},
    {2210, 2210, &Table::g2200},   {2300, 2300, &Table::g2200},   {2400, 2400, &Table::g2400},
    {2500, 2500, &Table::g2500},   {2510, 2510, &Table::g2500},   {2520, 2520, &Table::g2500},
    {2600, 2600, &Table::g2500},   {2700, 2700, &Table::g2500},   {2710, 2710, &Table::g2500},
    {2800, 2800, &Table::g2500},   {20801, 20801, &Table::g2500}, {20900, 20900, &Table::g20900},
    {20901, 20901, &Table::g20900}, {21000, 21000, &Table::g20900}, {21100, 21110, &Table::g21100},
    {21200, 21207, &Table::g21100},
};

} // namespace

// A linear scan with the first match winning; for example 2510 gives g2500. The pointer is into
// the static table and stays valid.
const Generation* generationOf(quint64 version)
{
    for (const VersionRange& range : kVersions) {
        if (version >= range.first && version <= range.last)
            return &(table().*range.row);
    }
    return nullptr;
}

// Expands every range: 20 single versions plus 11 and 8 from the two ranges gives 39 values, in
// table order.
std::vector<quint64> allVersions()
{
    std::vector<quint64> out;
    for (const VersionRange& range : kVersions) {
        for (quint64 v = range.first; v <= range.last; ++v)
            out.push_back(v);
    }
    return out;
}

std::optional<DictionaryPtr> colorDictFromArchivedColor(const Value& root)
{
    // Gives no value unless the object decodes as a supported colour.
    const std::optional<RgbaColor> c = rgbaOf(root, 0);
    if (!c)
        return std::nullopt;
    return QXColorUtilOSX::dictFromNSColor(*c);
}

std::optional<Date> parseDateText(const QString& input)
{
    // yyyy-MM-dd HH:mm:ss[ +hhmm]
    const QString s = input.trimmed();
    // After trimming, only the bare 19-character form or the 25-character form with an offset is
    // accepted.
    if (s.size() != 19 && s.size() != 25)
        return std::nullopt;
    if (!isDigits(s, 0, 4) || s[4] != QLatin1Char('-') || !isDigits(s, 5, 2)
        || s[7] != QLatin1Char('-') || !isDigits(s, 8, 2) || s[10] != QLatin1Char(' ')
        || !isDigits(s, 11, 2) || s[13] != QLatin1Char(':') || !isDigits(s, 14, 2)
        || s[16] != QLatin1Char(':') || !isDigits(s, 17, 2))
        return std::nullopt;
    const QDate day(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2));
    const QTime time(number(s, 11, 2), number(s, 14, 2), number(s, 17, 2));
    // QDate and QTime reject values that match the pattern but are not real, such as month 13 or
    // minute 61.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;

    QDateTime when;
    if (s.size() == 19) {
        // Without an offset, the text is read as local time.
        when = QDateTime(day, time, Qt::LocalTime);
    } else {
        const QChar sign = s[20];
        if (s[19] != QLatin1Char(' ') || (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
            || !isDigits(s, 21, 4))
            return std::nullopt;
        const int hours = number(s, 21, 2);
        const int minutes = number(s, 23, 2);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "+0130" gives 1 * 3600 + 30 * 60 = 5400 seconds, and "-0130" gives -5400.
        const int offset = (hours * 3600 + minutes * 60) * (sign == QLatin1Char('-') ? -1 : 1);
        when = QDateTime(day, time, QTimeZone(offset));
    }
    // A combination Qt cannot represent is refused rather than adjusted.
    if (!when.isValid())
        return std::nullopt;
    return Date::fromDateTime(when);
}

} // namespace older_generation

// ---------------------------------------------------------------- reading and unlocking

namespace older_generation {

namespace {

const QString kOlderDataArray = QStringLiteral("dataArray");
const QString kOlderCatArray = QStringLiteral("catArray");

// A field's ciphertext: a missing field reads as an empty one; a value that is not data has
// none.
std::optional<QByteArray> cipherText(const Dictionary& stored, const QString& key)
{
    const Value* v = stored.find(key);
    if (!v)
        return QByteArray();
    if (!v->isData())
        return std::nullopt;
    return v->toData();
}

// One decrypted field.
struct FieldValue {
    QString text;
    qint64 integer = 0;
    std::optional<DictionaryPtr> color;
};

// Returns blowfish::kDecryptSuccess or a failure code. decript treats any nonzero code as failure,
// so success has to compare as zero.
qint32 decryptField(QXCrypto& engine, const Dictionary& stored, const Field& field, FieldValue* out)
{
    const std::optional<QByteArray> cipher = cipherText(stored, field.key);
    if (!cipher)
        return blowfish::kDecryptFinalFailed;
    qint32 code = blowfish::kDecryptSuccess;
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::Date: {
        // Dates are decrypted as text here and parsed later by decript. A successful decrypt with
        // no string becomes an empty text.
        std::optional<QString> text = engine.decryptToString(*cipher, &code);
        if (code != blowfish::kDecryptSuccess)
            return code;
        out->text = text ? std::move(*text) : QString();
        return code;
    }
    case FieldKind::Integer:
        out->integer = engine.decryptToLong(*cipher, &code);
        return code;
    case FieldKind::Color: {
        std::optional<QByteArray> plain = engine.decryptToData(*cipher, &code);
        if (code != blowfish::kDecryptSuccess)
            return code;
        // `out` is reused for every field of an unlock, so the colour is cleared first; otherwise
        // a colour from an earlier field could carry over.
        out->color.reset();
        // An empty field holds no colour: the default stays.
        if (!plain || plain->isEmpty())
            return code;
        const std::optional<Value> root = KeyedUnarchiver::unarchive(*plain);
        // Plaintext that is not an archive fails the unlock. An archive that is not a usable
        // colour only leaves the colour empty.
        if (!root)
            return blowfish::kDecryptFinalFailed;
        out->color = colorDictFromArchivedColor(*root);
        return code;
    }
    }
    // Reached only for a kind outside the four handled, and treated as a failed field.
    return blowfish::kDecryptFinalFailed;
}

} // namespace

bool anyStoredArrayKeyIn(const Dictionary& root)
{
    return root.find(kOlderDataArray) || root.find(kOlderCatArray);
}

StoredArrays readRootKeys(const Dictionary& root, quint64 version)
{
    // A key that is there but holds no array is a damaged file; the unlock reports it.
    StoredArrays stored;
    // A missing key gives null without marking damage; only a key holding a non-array does.
    const auto arrayAt = [&](const QString& key) -> ArrayPtr {
        const Value* v = root.find(key);
        if (!v)
            return nullptr;
        if (!v->isArray()) {
            stored.damaged = true;
            return nullptr;
        }
        return v->toArray();
    };
    stored.records = arrayAt(kOlderDataArray);
    const Generation* generation = generationOf(version);
    // Categories are read only for a known version whose row has a category array.
    if (generation && generation->hasCategoryArray)
        stored.categories = arrayAt(kOlderCatArray);
    // The window frame and column widths of the generation are not applied: the document
    // opens with the default layout, so they are not kept.
    return stored;
}

// Returns a status code with the records and categories arrays. Both arrays are null whenever the
// code is not kUnlocked.
Unlocked decript(const StoredArrays& held, quint64 version, const QString& password)
{
    constexpr qint32 kFieldFailed = blowfish::kDecryptFinalFailed;
    const Generation* generation = generationOf(version);
    // An unknown version fails before any key is derived.
    if (!generation)
        return {kNoGeneration, nullptr, nullptr};
    // The field key is made for this unlock and goes with it.
    QXCrypto engine(QXCrypto::documentFieldIV(), password);
    // A password with a character Mac OS Roman cannot hold forms no key: no password could
    // have written this file with it.
    if (!engine.hasKey() || held.damaged)
        return {kFieldFailed, nullptr, nullptr};

    // Everything is built aside; the document changes only once every field has decrypted.
    auto categories = Array::create();
    auto records = Array::create();
    // Objects added through the controller end up in `categories`, which the lookups below read
    // back.
    QXColoredCategoryArrayController categoryController;
    categoryController.setContent(categories);

    FieldValue value;
    if (!generation->hasCategoryArray) {
        // The earliest generation has no stored categories, so one new category is created for
        // every record to join.
        categoryController.addObject(categoryController.newObject());
    } else if (held.categories) {
        for (const Value& item : *held.categories) {
            // A single entry that is not a dictionary fails the whole unlock.
            if (!item.isDictionary())
                return {kFieldFailed, nullptr, nullptr};
            const Dictionary& stored = *item.toDictionary();
            QString title;
            std::optional<DictionaryPtr> backColor, textColor;
            for (const Field& field : generation->categoryFields) {
                // Every listed field is decrypted before its value is used or discarded, and the
                // first failure ends the unlock with that field's code.
                if (const qint32 code = decryptField(engine, stored, field, &value))
                    return {code, nullptr, nullptr};
                if (field.discarded)
                    continue;
                if (field.key == CategoryKey::title)
                    title = value.text;
                else if (field.key == CategoryKey::backColor)
                    backColor = value.color;
                else if (field.key == CategoryKey::textColor)
                    textColor = value.color;
            }
            // The stored identifiers are not used: the new ones follow the order read.
            const DictionaryPtr category = categoryController.newObject();
            category->insert(CategoryKey::title, title);
            if (backColor)
                category->insert(CategoryKey::backColor, *backColor);
            if (textColor)
                category->insert(CategoryKey::textColor, *textColor);
            categoryController.addObject(category);
        }
    }

    // The first category of each title, as a search in array order finds it.
    QHash<QString, DictionaryPtr> byTitle;
    for (const Value& item : *categories) {
        const DictionaryPtr category = item.toDictionary();
        const QString title = Category::title(category);
        if (!byTitle.contains(title))
            byTitle.insert(title, category);
    }

    if (held.records) {
        records->reserve(held.records->size());
        for (const Value& item : *held.records) {
            if (!item.isDictionary())
                return {kFieldFailed, nullptr, nullptr};
            const Dictionary& stored = *item.toDictionary();
            const DictionaryPtr record = Record::create(nullptr, DateSource());
            DictionaryPtr category;
            for (const Field& field : generation->recordFields) {
                if (const qint32 code = decryptField(engine, stored, field, &value))
                    return {code, nullptr, nullptr};
                if (field.discarded)
                    continue;
                if (field.key == kCategoryTitleField) {
                    // An unknown or empty title leaves the category null, and the fallback below
                    // picks one.
                    category = byTitle.value(value.text);
                } else if (field.kind == FieldKind::Date) {
                    // Unparsable date text removes the key, so the record holds no value for it.
                    if (const std::optional<Date> when = parseDateText(value.text))
                        record->insert(field.key, *when);
                    else
                        record->remove(field.key);
                } else if (field.kind == FieldKind::Integer) {
                    record->insert(field.key, value.integer);
                } else {
                    record->insert(field.key, value.text);
                }
            }
            // A record without a category gets the one a new record gets: the last category,
            // or a new default one when there is none.
            if (!category) {
                if (categories->isEmpty())
                    categoryController.addDefault();
                // The last category, whether it was read from the file or just created by
                // addDefault.
                category = categories->items().back().toDictionary();
            }
            // The link is made both ways: the record names its category, and the category's list
            // holds the record.
            Record::setCategory(record, category);
            Category::records(category)->append(record);
            records->append(record);
        }
    }
    // Counts are updated only after every record has been linked.
    for (const Value& item : *categories)
        Category::updateCount(item.toDictionary());

    return {kUnlocked, records, categories};
}

} // namespace older_generation
