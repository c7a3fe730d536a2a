/*
 * Keeps one user's preferences in a QSettings INI file through IniValueCodec, with registered
 * defaults held in memory behind it. Every read goes through objectForKey, which asks the file
 * first and the registration second. Every write, removal and registration samples objectForKey
 * before the change and hands that sample to emitIfChanged, which reads again and sends changed
 * only when the value seen differs. standard() returns an installed instance, or else one made
 * once for the standard path that adopts the former CBOR file.
 */
#include "platform/defaults/user_defaults.h"

#include "platform/defaults/former_defaults_file.h"
#include "platform/defaults/ini_value_codec.h"
#include "platform/defaults/variant_kinds.h"
#include "platform/files/owner_only_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

// Set by setStandard and cleared by that instance's destructor, so standard() does not return it
// once it is gone.
UserDefaults* g_installed = nullptr;

// QSettings rewrites its file keeping the file's mode: made owner-only before it is first
// written, it stays so (it names the user's documents).
const QString& ownerOnly(const QString& path)
{
    createOwnerOnlyIfMissing(path);
    return path;
}

} // namespace

// Members are initialised in declaration order, so m_fileWasMissing tests the path before
// ownerOnly hands it to createOwnerOnlyIfMissing. With the order reversed, the test could see a
// file made by that call, and adoptFormerFile would then do nothing.
UserDefaults::UserDefaults(const QString& path, QObject* parent)
    : QObject(parent), m_fileWasMissing(!QFileInfo::exists(path)),
      m_settings(std::make_unique<QSettings>(ownerOnly(path), QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults()
{
    if (g_installed == this)
        g_installed = nullptr;
    // Pending changes are written out before the QSettings object is destroyed with this one.
    m_settings->sync();
}

QString UserDefaults::standardPath()
{
    return standardFolder() + QStringLiteral(".ini");
}

QString UserDefaults::formerStandardPath()
{
    return standardFolder() + QStringLiteral(".defaults");
}

// Uses fixed names when the application has set none, giving <config
// folder>/<organisation>/<application>; standardPath adds ".ini" to this and formerStandardPath
// adds ".defaults".
QString UserDefaults::standardFolder()
{
    QString organisation = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Orvane");
    if (application.isEmpty())
        application = QStringLiteral("Keymora");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(organisation + QLatin1Char('/') + application);
}

UserDefaults* UserDefaults::standard()
{
    if (g_installed)
        return g_installed;
    // Made on the first call that finds nothing installed. Only this instance adopts the former
    // file; instances passed to setStandard do not.
    static UserDefaults* userDefaults = [] {
        auto* defaults = new UserDefaults(standardPath());
        defaults->adoptFormerFile(formerStandardPath());
        return defaults;
    }();
    return userDefaults;
}

bool UserDefaults::adoptFormerFile(const QString& formerPath)
{
    // m_fileWasMissing is cleared before reading, so a second call returns false even when the
    // first found no former file or could not read it. The values go in one by one through
    // setObject, so each key sends changed, and the result is synchronize's.
    if (!m_fileWasMissing)
        return false;
    m_fileWasMissing = false; // once
    const std::optional<QVariantMap> values = FormerDefaultsFile::read(formerPath);
    if (!values)
        return false;
    for (auto it = values->constBegin(); it != values->constEnd(); ++it)
        setObject(it.key(), it.value());
    return synchronize();
}

UserDefaults* UserDefaults::setStandard(UserDefaults* defaults)
{
    UserDefaults* previous = g_installed;
    g_installed = defaults;
    return previous;
}

QString UserDefaults::path() const
{
    return m_settings->fileName();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        // The value is sampled before registering, so registering a key the user has already set
        // sends no signal: it reads as the user's value before and after.
        const QVariant before = objectForKey(it.key());
        m_registered.insert(it.key(), it.value());
        emitIfChanged(it.key(), before);
    }
}

QVariantMap UserDefaults::registeredDefaults() const
{
    return m_registered;
}

void UserDefaults::setInitialValues(const QVariantMap& values)
{
    m_initial = values;
}

QVariantMap UserDefaults::initialValues() const
{
    return m_initial;
}

void UserDefaults::revertToInitialValues()
{
    // An invalid initial value removes the user's value through setObject, leaving the key to its
    // registration.
    for (auto it = m_initial.constBegin(); it != m_initial.constEnd(); ++it)
        setObject(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    // For example, with "tableFontFamily" registered as a string and the file holding 12, the key
    // reads as the string "12", not the integer 12.
    const QVariant registered = m_registered.value(key);
    // A key registered as a string reads as one, however its text looks.
    const bool asString = registered.metaType().id() == QMetaType::QString;
    const QVariant stored = IniValueCodec::read(*m_settings, key, asString);
    if (stored.isValid())
        return stored;
    return registered;
}

bool UserDefaults::hasUserValue(const QString& key) const
{
    return IniValueCodec::contains(*m_settings, key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return toBool(objectForKey(key));
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return toInteger(objectForKey(key));
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return toDouble(objectForKey(key));
}

QString UserDefaults::stringForKey(const QString& key) const
{
    return toString(objectForKey(key));
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    return toData(objectForKey(key));
}

QDateTime UserDefaults::dateForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // Only a stored or registered QDateTime counts; anything else gives an invalid date.
    if (value.metaType().id() != QMetaType::QDateTime)
        return {};
    return value.toDateTime();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    if (value.metaType().id() != QMetaType::QVariantList)
        return {};
    return value.toList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    if (value.metaType().id() != QMetaType::QVariantMap)
        return {};
    return value.toMap();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    // An invalid value is a removal, so it sends changed only when a user value existed.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    const QVariant before = objectForKey(key);
    IniValueCodec::write(*m_settings, key, value);
    emitIfChanged(key, before);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    // Without a user value nothing is removed and no signal is sent, even when the key has a
    // registration.
    if (!hasUserValue(key))
        return;
    const QVariant before = objectForKey(key);
    IniValueCodec::remove(*m_settings, key);
    emitIfChanged(key, before);
}

bool UserDefaults::synchronize()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

// A stored qint64 3 replaced by an int 3 is the same number and sends nothing. true replaced by 1
// is a flag against a number and sends changed. The string "3" and the integer 3 differ by type.
// An invalid value before and after counts as unchanged.
void UserDefaults::emitIfChanged(const QString& key, const QVariant& before)
{
    const QVariant after = objectForKey(key);
    // Numbers compare by value (an int and a 64-bit int of one value are the same),
    // but a flag and a number are different values.
    const bool beforeIsBool = before.metaType().id() == QMetaType::Bool;
    const bool afterIsBool = after.metaType().id() == QMetaType::Bool;
    const bool bothNumbers = isNumberType(before.metaType().id()) && isNumberType(after.metaType().id());
    const bool same = bothNumbers ? (beforeIsBool == afterIsBool && before == after)
                                  : (before.metaType() == after.metaType() && before == after);
    if (!same)
        emit changed(key);
}

// A real reads YES unless it is zero or NaN, and any other number unless it is zero. Strings,
// dates, data, lists, maps and no value all read NO.
bool UserDefaults::toBool(const QVariant& value)
{
    const int id = value.metaType().id();
    if (id == QMetaType::Bool)
        return value.toBool();
    if (isRealType(id)) {
        const double d = value.toDouble();
        return d != 0.0 && !std::isnan(d);
    }
    if (isNumberType(id))
        return toInteger(value) != 0 || value.toULongLong() != 0;
    return false;
}

qint64 UserDefaults::toInteger(const QVariant& value)
{
    const int id = value.metaType().id();
    if (!isNumberType(id))
        return 0;
    if (id == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // 3.9 gives 3, -3.9 gives -3, 1e30 gives the largest qint64 and -1e30 the smallest. The
    // comparisons come before the cast because casting an out-of-range double is undefined in C++.
    if (isRealType(id)) {
        // Truncated toward zero; out of range saturates, NaN reads 0.
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    // For example, 18446744073709551615 reads as 9223372036854775807.
    if (id == QMetaType::ULongLong || id == QMetaType::ULong || id == QMetaType::UInt) {
        const quint64 u = value.toULongLong();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(u);
    }
    return value.toLongLong();
}

double UserDefaults::toDouble(const QVariant& value)
{
    const int id = value.metaType().id();
    if (!isNumberType(id))
        return 0.0;
    if (id == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    return value.toDouble();
}

QString UserDefaults::toString(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QString)
        return {};
    return value.toString();
}

QByteArray UserDefaults::toData(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QByteArray)
        return {};
    return value.toByteArray();
}
