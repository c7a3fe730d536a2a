#include "document/format/older_generations.h"

#include "document/crypto/qxcrypto.h"
#include "document/format/qxcryptodoc.h"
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

Field text(const char* key, bool discarded = false)
{
    return Field{QString::fromLatin1(key), K::Text, discarded};
}
Field integer(const char* key, bool discarded = false)
{
    return Field{QString::fromLatin1(key), K::Integer, discarded};
}
Field color(const char* key)
{
    return Field{QString::fromLatin1(key), K::Color, false};
}
Field date(const char* key)
{
    return Field{QString::fromLatin1(key), K::Date, false};
}

std::vector<Field> operator+(std::vector<Field> a, const std::vector<Field>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Table {
    Generation g1000, g2000, g2100, g2200, g2400, g2500, g20900, g21100;

    Table()
    {
        const QStringList frame = {"windowRecHeight", "windowRecWidth", "windowRecX", "windowRecY"};
        const QStringList widths = {"categoryTableWidth", "nameTableWidth", "urlTableWidth",
                                    "accountTableWidth", "userIDTableWidth"};
        const QStringList moreWidths = {"passwordTableWidth", "emailTableWidth"};

        const std::vector<Field> base = {text("account"), text("name"), text("note"),
                                         text("password"), text("url")};
        const std::vector<Field> cat2100 = {text("cat_category"), integer("cat_uniqueID", true),
                                            color("cat_backColor"), color("cat_textColor"),
                                            text("cat_mark", true)};
        const std::vector<Field> cat2400 = {text("cat_category"), integer("cat_uniqueID", true),
                                            text("cat_mark", true), color("cat_backColor"),
                                            color("cat_textColor")};

        g1000 = {1000, false, {}, {}, base};
        g2000 = {2000, true, {}, {text("cat_category")}, std::vector<Field>{text("category")} + base};
        g2100 = {2100, true, frame, cat2100,
                 std::vector<Field>{text("category"), integer("cat_uniqueID", true)} + base};
        g2200 = {2200, true, frame, cat2100, g2100.recordFields + std::vector<Field>{text("email")}};
        g2400 = {2400, true, frame + widths, cat2400,
                 g2200.recordFields + std::vector<Field>{text("userID")}};
        g2500 = {2500, true, frame + widths + moreWidths, cat2400, g2400.recordFields};
        g20900 = {20900, true, g2500.layoutKeys, cat2100,
                  g2400.recordFields + std::vector<Field>{date("creationDate"), date("modificationDate")}};
        g21100 = {21100, true, g2500.layoutKeys,
                  {text("cat_category"), color("cat_backColor"), color("cat_textColor")},
                  std::vector<Field>{text("category")} + base
                      + std::vector<Field>{text("email"), text("userID"), date("creationDate"),
                                           date("modificationDate"), integer("usageCount")}};
    }
};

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
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    std::vector<double> out;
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

std::optional<RgbaColor> rgbaOf(const Value& value, int depth)
{
    if (depth > kMaxColorDepth || !value.isObject())
        return std::nullopt;
    const OpaquePtr color = value.toObject();
    if (!color || !(color->className == QLatin1String("NSColor")
                    || color->classes.contains(QLatin1String("NSColor"))))
        return std::nullopt;
    const OpaqueObject::Node* spaceNode = color->field(QStringLiteral("NSColorSpace"));
    const qint64 space = spaceNode && spaceNode->kind == OpaqueObject::Node::Kind::Inline
                             ? spaceNode->value.toInt64()
                             : 0;

    const auto rgb = [&](const char* key) -> std::optional<RgbaColor> {
        const auto c = components(*color, key);
        if (!c || (c->size() != 3 && c->size() != 4))
            return std::nullopt;
        return RgbaColor{(*c)[0], (*c)[1], (*c)[2], c->size() == 4 ? (*c)[3] : 1.0};
    };
    const auto white = [&](const char* key) -> std::optional<RgbaColor> {
        const auto c = components(*color, key);
        if (!c || (c->size() != 1 && c->size() != 2))
            return std::nullopt;
        return RgbaColor{(*c)[0], (*c)[0], (*c)[0], c->size() == 2 ? (*c)[1] : 1.0};
    };
    const auto cmyk = [&](const char* key) -> std::optional<RgbaColor> {
        const auto c = components(*color, key);
        if (!c || (c->size() != 4 && c->size() != 5))
            return std::nullopt;
        const double k = 1.0 - (*c)[3];
        return RgbaColor{(1.0 - (*c)[0]) * k, (1.0 - (*c)[1]) * k, (1.0 - (*c)[2]) * k,
                         c->size() == 5 ? (*c)[4] : 1.0};
    };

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
        if (!fallback || fallback->kind != OpaqueObject::Node::Kind::Reference)
            return std::nullopt;
        return rgbaOf(fallback->value, depth + 1);
    }
    default:
        // A colour of a custom colour space also carries its RGB form when it has one.
        return rgb("NSRGB");
    }
}

bool isDigits(const QString& s, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

int number(const QString& s, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (s[i].unicode() - '0');
    return n;
}

} // namespace

const Generation* generationOf(quint64 version)
{
    const Table& t = table();
    switch (version) {
    case 1000: return &t.g1000;
    case 2000: case 2010: case 2020: return &t.g2000;
    case 2100: return &t.g2100;
    case 2200: case 2210: case 2300: return &t.g2200;
    case 2400: return &t.g2400;
    case 2500: case 2510: case 2520: case 2600: case 2700: case 2710: case 2800: case 20801:
        return &t.g2500;
    case 20900: case 20901: case 21000: return &t.g20900;
    default:
        if ((version >= 21100 && version <= 21110) || (version >= 21200 && version <= 21207))
            return &t.g21100;
        return nullptr;
    }
}

std::vector<quint64> allVersions()
{
    std::vector<quint64> out = {1000, 2000, 2010, 2020, 2100, 2200, 2210, 2300, 2400,
                                2500, 2510, 2520, 2600, 2700, 2710, 2800, 20801,
                                20900, 20901, 21000};
    for (quint64 v = 21100; v <= 21110; ++v)
        out.push_back(v);
    for (quint64 v = 21200; v <= 21207; ++v)
        out.push_back(v);
    return out;
}

std::optional<DictionaryPtr> colorDictFromArchivedColor(const Value& root)
{
    const std::optional<RgbaColor> c = rgbaOf(root, 0);
    if (!c)
        return std::nullopt;
    return QXColorUtilOSX::dictFromNSColor(*c);
}

std::optional<Date> parseDateText(const QString& input)
{
    // yyyy-MM-dd HH:mm:ss[ +hhmm]
    const QString s = input.trimmed();
    if (s.size() != 19 && s.size() != 25)
        return std::nullopt;
    if (!isDigits(s, 0, 4) || s[4] != QLatin1Char('-') || !isDigits(s, 5, 2)
        || s[7] != QLatin1Char('-') || !isDigits(s, 8, 2) || s[10] != QLatin1Char(' ')
        || !isDigits(s, 11, 2) || s[13] != QLatin1Char(':') || !isDigits(s, 14, 2)
        || s[16] != QLatin1Char(':') || !isDigits(s, 17, 2))
        return std::nullopt;
    const QDate day(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2));
    const QTime time(number(s, 11, 2), number(s, 14, 2), number(s, 17, 2));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;

    QDateTime when;
    if (s.size() == 19) {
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
        const int offset = (hours * 3600 + minutes * 60) * (sign == QLatin1Char('-') ? -1 : 1);
        when = QDateTime(day, time, QTimeZone(offset));
    }
    if (!when.isValid())
        return std::nullopt;
    return Date::fromDateTime(when);
}

} // namespace older_generation

// ---------------------------------------------------------------- the document's side

namespace {

using older_generation::Field;
using older_generation::FieldKind;

const QString kOlderDataArray = QStringLiteral("dataArray");
const QString kOlderCatArray = QStringLiteral("catArray");
const QString kCategoryTitleField = QStringLiteral("category");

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

qint32 decryptField(QXCrypto& engine, const Dictionary& stored, const Field& field, FieldValue* out)
{
    const std::optional<QByteArray> cipher = cipherText(stored, field.key);
    if (!cipher)
        return blowfish::kDecryptFinalFailed;
    qint32 code = blowfish::kDecryptSuccess;
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::Date: {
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
        out->color.reset();
        // An empty field holds no colour: the default stays.
        if (!plain || plain->isEmpty())
            return code;
        const std::optional<Value> root = KeyedUnarchiver::unarchive(*plain);
        if (!root)
            return blowfish::kDecryptFinalFailed;
        out->color = older_generation::colorDictFromArchivedColor(*root);
        return code;
    }
    }
    return blowfish::kDecryptFinalFailed;
}

} // namespace

void QXCryptoDoc::readOlderGenerationRootKeys(const Dictionary& root, quint64 version)
{
    // A key that is there but holds no array is a damaged file; the unlock reports it.
    m_olderGenerationDamaged = false;
    const auto arrayAt = [&](const QString& key) -> ArrayPtr {
        const Value* v = root.find(key);
        if (!v)
            return nullptr;
        if (!v->isArray()) {
            m_olderGenerationDamaged = true;
            return nullptr;
        }
        return v->toArray();
    };
    m_myEncriptedArray = arrayAt(kOlderDataArray);
    const older_generation::Generation* generation = older_generation::generationOf(version);
    if (generation && generation->hasCategoryArray)
        m_myEncryptedCategoryArray = arrayAt(kOlderCatArray);
    // The window frame and column widths of the generation are not applied: the document
    // opens with the default layout, so they are not kept.
}

qint32 QXCryptoDoc::DecriptOlderGeneration(quint64 version)
{
    constexpr qint32 kFieldFailed = blowfish::kDecryptFinalFailed;
    m_myCryptoEngine.setPassword(m_plainPassword);
    const older_generation::Generation* generation = older_generation::generationOf(version);
    if (!generation)
        return kDecriptPasswordCheckFailed;
    // A password with a character Mac OS Roman cannot hold forms no key: no password could
    // have written this file with it.
    if (!m_myCryptoEngine.hasKey() || m_olderGenerationDamaged)
        return kFieldFailed;

    // Everything is built aside; the document changes only once every field has decrypted.
    auto categories = Array::create();
    auto records = Array::create();
    QXColoredCategoryArrayController categoryController;
    categoryController.setContent(categories);

    FieldValue value;
    if (!generation->hasCategoryArray) {
        categoryController.addObject(categoryController.newObject());
    } else if (m_myEncryptedCategoryArray) {
        for (const Value& item : *m_myEncryptedCategoryArray) {
            if (!item.isDictionary())
                return kFieldFailed;
            const Dictionary& stored = *item.toDictionary();
            QString title;
            std::optional<DictionaryPtr> backColor, textColor;
            for (const Field& field : generation->categoryFields) {
                if (const qint32 code = decryptField(m_myCryptoEngine, stored, field, &value))
                    return code;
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

    if (m_myEncriptedArray) {
        records->reserve(m_myEncriptedArray->size());
        for (const Value& item : *m_myEncriptedArray) {
            if (!item.isDictionary())
                return kFieldFailed;
            const Dictionary& stored = *item.toDictionary();
            const DictionaryPtr record = Record::create(nullptr, DateSource());
            DictionaryPtr category;
            for (const Field& field : generation->recordFields) {
                if (const qint32 code = decryptField(m_myCryptoEngine, stored, field, &value))
                    return code;
                if (field.discarded)
                    continue;
                if (field.key == kCategoryTitleField) {
                    category = byTitle.value(value.text);
                } else if (field.kind == FieldKind::Date) {
                    if (const std::optional<Date> when = older_generation::parseDateText(value.text))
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
                category = categories->items().back().toDictionary();
            }
            Record::setCategory(record, category);
            Category::records(category)->append(record);
            records->append(record);
        }
    }
    for (const Value& item : *categories)
        Category::updateCount(item.toDictionary());

    setMyArray(records);
    setMyCategoryArray(categories);
    setDocumentCreationDate(std::nullopt);
    return kDecriptSuccess;
}
