/*
 * Stores QVariant values in QSettings keys and groups so that each reads back as its kind. Writing
 * runs through writeNode, which sends lists to writeList (numbered subgroups under a count), maps
 * to writeDictionary and scalars to scalarText. Reading runs through readNode, which passes text
 * to scalarValue and hands groups to readGroup, where isArray decides between a list and a
 * dictionary. Every call works relative to the settings' current group, and beginGroup and
 * endGroup come in pairs so that group is the same again on return.
 */
#include "platform/defaults/ini_value_codec.h"
#include "platform/defaults/variant_kinds.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace {

const QString kArraySize = QStringLiteral("size");
const QString kArrayItem = QStringLiteral("value");

// Only an optional sign and digits: "12" and "-3" match, while "12.0", "1e5" and " 12" do not.
const QRegularExpression& integerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern;
}

// A real needs a point or an exponent: "12.", ".5", "1.5e3" and "1e5" match, but plain "12" does
// not, because the lookahead lets bare digits through only when an exponent follows. This is what
// keeps integers and reals apart in the file.
const QRegularExpression& realPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.[0-9]*|\\.[0-9]+|[0-9]+(?=[eE]))([eE][+-]?[0-9]+)?$"));
    return pattern;
}

// A date needs a zone (Z or ±hh:mm) and at most three fraction digits; a time without a zone stays
// a string.
const QRegularExpression& datePattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,3})?(Z|[+-][0-9]{2}:[0-9]{2})$"));
    return pattern;
}

bool isQuoted(const QString& text)
{
    return text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
}

QString unquoted(const QString& text)
{
    return isQuoted(text) ? text.mid(1, text.size() - 2) : text;
}

// Produces the shortest text that reads back as the same double, adding ".0" when that text would
// otherwise look like an integer. For example, 12.0 gives "12" and then "12.0", while 1.5 stays
// "1.5". NaN and the infinities get the words that scalarValue recognises.
QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// A key as it goes into QSettings: nothing in it may read as a group separator, and a
// dictionary's "size" must not read as an array's count.
QString encodedKey(const QString& key, bool inDictionary)
{
    if (inDictionary && key == kArraySize)
        return QStringLiteral("%73ize");
    QString encoded;
    encoded.reserve(key.size());
    // '%' is escaped along with the separators, so a key that literally holds "%2F" becomes
    // "%252F" and decodes back to "%2F", not to "/".
    for (const QChar c : key) {
        if (c == QLatin1Char('%'))
            encoded += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            encoded += QStringLiteral("%2F");
        else if (c == QLatin1Char('\\'))
            encoded += QStringLiteral("%5C");
        else
            encoded += c;
    }
    return encoded;
}

QString decodedKey(const QString& key)
{
    if (!key.contains(QLatin1Char('%')))
        return key;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8()));
}

void writeNode(QSettings& settings, const QString& key, const QVariant& value);

void writeList(QSettings& settings, const QString& key, const QVariantList& list)
{
    // A list ["a", 5] becomes a group holding size=2, 1\value=a and 2\value=5. Items are numbered
    // from 1. An empty list leaves only size=0, which isArray reads back as an empty list.
    settings.beginGroup(key);
    settings.setValue(kArraySize, QString::number(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        settings.beginGroup(QString::number(i + 1));
        writeNode(settings, kArrayItem, list.at(i));
        settings.endGroup();
    }
    settings.endGroup();
}

void writeDictionary(QSettings& settings, const QString& key, const QVariantMap& map)
{
    // Entry keys are encoded with inDictionary set, so an entry named "size" cannot make the group
    // look like an array.
    settings.beginGroup(key);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        writeNode(settings, encodedKey(it.key(), true), it.value());
    settings.endGroup();
}

void writeNode(QSettings& settings, const QString& key, const QVariant& value)
{
    // A QStringList takes the list path and a QVariantHash the dictionary path. Bytes are
    // Base64-encoded before QSettings adds its own byte-array marking. Strings, dates and numbers,
    // flags included, become scalarText; any other type is left to QSettings.
    const int id = value.metaType().id();
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList)
        writeList(settings, key, value.toList());
    else if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash)
        writeDictionary(settings, key, value.toMap());
    else if (id == QMetaType::QByteArray)
        settings.setValue(key, value.toByteArray().toBase64()); // "@ByteArray(Base64)"
    else if (id == QMetaType::QString || id == QMetaType::QDateTime || isNumberType(id))
        settings.setValue(key, IniValueCodec::scalarText(value));
    else
        settings.setValue(key, value);
}

QVariant readNode(QSettings& settings, const QString& key, bool asString);

// A group is an array when it holds exactly a count and the items 1..count.
bool isArray(QSettings& settings, qsizetype* count)
{
    const QStringList keys = settings.childKeys();
    if (keys != QStringList{kArraySize})
        return false;
    bool ok = false;
    const qsizetype size = settings.value(kArraySize).toString().toLongLong(&ok);
    if (!ok || size < 0)
        return false;
    const QStringList groups = settings.childGroups();
    // size=2 with groups "1" and "2" is an array. Groups "1" and "3", or "01" and "2" ("01" prints
    // back as "1"), fail the checks and the group reads as a dictionary. Because the count equals
    // the number of groups and each index is distinct and in range, every item from 1 to count is
    // present.
    if (groups.size() != size)
        return false;
    for (const QString& group : groups) {
        const qsizetype index = group.toLongLong(&ok);
        if (!ok || index < 1 || index > size || group != QString::number(index))
            return false;
    }
    *count = size;
    return true;
}

QVariant readGroup(QSettings& settings, const QString& key)
{
    settings.beginGroup(key);
    QVariant result;
    qsizetype count = 0;
    // List items are read with asString false, so they always go through scalarValue; only a
    // top-level key can be read as a string.
    if (isArray(settings, &count)) {
        QVariantList list;
        list.reserve(count);
        for (qsizetype i = 1; i <= count; ++i) {
            settings.beginGroup(QString::number(i));
            list.append(readNode(settings, kArrayItem, false));
            settings.endGroup();
        }
        result = list;
    } else {
        QVariantMap map;
        for (const QString& child : settings.childKeys())
            map.insert(decodedKey(child), readNode(settings, child, false));
        for (const QString& child : settings.childGroups())
            map.insert(decodedKey(child), readGroup(settings, child));
        result = map;
    }
    settings.endGroup();
    return result;
}

QVariant readNode(QSettings& settings, const QString& key, bool asString)
{
    // A scalar key is checked before a group of the same name; a key that is neither reads as an
    // invalid QVariant.
    if (settings.contains(key)) {
        const QVariant stored = settings.value(key);
        const int id = stored.metaType().id();
        // Undoes writeNode's Base64 step; QSettings has already removed its own byte-array
        // marking.
        if (id == QMetaType::QByteArray)
            return QByteArray::fromBase64(stored.toByteArray());
        if (id == QMetaType::QStringList) // a hand-written "a, b" line
            return stored.toStringList().join(QStringLiteral(", "));
        if (id != QMetaType::QString)
            return stored;
        return asString ? QVariant(unquoted(stored.toString()))
                        : IniValueCodec::scalarValue(stored.toString());
    }
    if (settings.childGroups().contains(key))
        return readGroup(settings, key);
    return {};
}

} // namespace

QString IniValueCodec::scalarText(const QVariant& value)
{
    const int id = value.metaType().id();
    if (id == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (id == QMetaType::Float || id == QMetaType::Double)
        return realText(value.toDouble());
    if (isNumberType(id))
        return value.toString();
    if (id == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? date.toUTC().toString(Qt::ISODateWithMs) : QString();
    }
    // For example, the string "20" would read back as an integer, so it is written as "\"20\"";
    // scalarValue then matches no number and unquotes it back to "20". A string that is already
    // "\"x\"" gains a second pair of quotes and loses only one on reading.
    const QString text = value.toString();
    // A string that would read as something else, or that is quoted already, goes quoted.
    if (isQuoted(text) || scalarValue(text).metaType().id() != QMetaType::QString)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

QVariant IniValueCodec::scalarValue(const QString& text)
{
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    // "18446744073709551615" fails as a qint64 and reads as an unsigned integer; any larger
    // integer text reads as a real.
    if (integerPattern().match(text).hasMatch()) {
        bool ok = false;
        const qint64 integer = text.toLongLong(&ok);
        if (ok)
            return integer;
        const quint64 unsignedInteger = text.toULongLong(&ok);
        if (ok)
            return unsignedInteger;
        return text.toDouble(); // beyond 64 bits: a real
    }
    if (realPattern().match(text).hasMatch())
        return text.toDouble();
    if (text == QLatin1String("nan"))
        return std::nan("");
    if (text == QLatin1String("inf") || text == QLatin1String("-inf"))
        return text.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    if (datePattern().match(text).hasMatch()) {
        const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (date.isValid())
            return date;
    }
    return unquoted(text);
}

void IniValueCodec::write(QSettings& settings, const QString& key, const QVariant& value)
{
    // The old value is removed first, so a list replaced by a shorter one, or a dictionary
    // replaced by a scalar, leaves none of its former children behind.
    const QString stored = encodedKey(key, false);
    settings.remove(stored);
    writeNode(settings, stored, value);
}

QVariant IniValueCodec::read(QSettings& settings, const QString& key, bool asString)
{
    return readNode(settings, encodedKey(key, false), asString);
}

bool IniValueCodec::contains(QSettings& settings, const QString& key)
{
    const QString stored = encodedKey(key, false);
    return settings.contains(stored) || settings.childGroups().contains(stored);
}

void IniValueCodec::remove(QSettings& settings, const QString& key)
{
    settings.remove(encodedKey(key, false));
}
