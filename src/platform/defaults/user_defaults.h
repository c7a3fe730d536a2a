#pragma once

// The user defaults database: the program's one store of preferences.
//
// A value is looked up in the user's settings first, then in the registered defaults;
// a key found in neither has no value. Registered defaults are never written to disk.
//
// Values keep their kind: a boolean, an integer, a real, a string, data, a date, a list
// or a map is read back as what was written, also after a restart. The settings file is a
// text INI file that a person can read and edit, written through QSettings (atomically,
// by QSettings itself) in the form IniValueCodec describes: dates in ISO 8601, data in
// Base64, lists and maps as QSettings arrays and groups. It is created 0600 (in a 0700
// folder when the folder is new) and keeps its mode when rewritten.
//
// Earlier releases kept the settings in a CBOR file beside it (".defaults"); when the INI
// file does not exist yet, the standard defaults carry that file's values over once
// (adoptFormerFile), and leave the old file as it was.
//
// Typed reads never fail: a value of the wrong kind, or none, reads as 0, NO or empty.
// Booleans, integers and reals are all numbers and read as one another (as a
// flag, a number reads YES when it is not zero); a string never reads as a number.
//
// changed(key) is sent whenever the value that a key reads as changes: a write, a
// removal or a registration. Everything happens on the main thread.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QSettings;

class UserDefaults : public QObject {
    Q_OBJECT
public:
    // Defaults kept in the settings file at `path` (created when first written).
    explicit UserDefaults(const QString& path, QObject* parent = nullptr);
    ~UserDefaults() override;

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The defaults in use: the one installed by setStandard, else the user's own,
    // kept under the application's organisation and name in the user's configuration
    // folder ($XDG_CONFIG_HOME, else ~/.config).
    static UserDefaults* standard();
    // Installs defaults (not owned; nullptr goes back to the user's own) and returns the
    // ones installed before, so that a caller can put them back.
    static UserDefaults* setStandard(UserDefaults* defaults);
    // Where the user's own defaults live, and where earlier releases kept them.
    static QString standardPath();
    static QString formerStandardPath();

    QString path() const;

    // When the settings file did not exist as this object was made, and only then (once):
    // takes every value of the earlier releases' CBOR file at `formerPath` into the
    // settings and writes them out. True when values were taken and written.
    bool adoptFormerFile(const QString& formerPath);

    // Registration: the values that keys read as while the user has set nothing. A later
    // registration of a key replaces the earlier one.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const;

    // The initial values of the preferences: what revertToInitialValues() restores.
    void setInitialValues(const QVariantMap& values);
    QVariantMap initialValues() const;
    // Every key with an initial value takes that value again.
    void revertToInitialValues();

    // The value a key reads as (the user's, else the registered one); invalid for none.
    QVariant objectForKey(const QString& key) const;
    // Whether the user's settings hold a value for the key (registration not counted).
    bool hasUserValue(const QString& key) const;

    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QDateTime dateForKey(const QString& key) const;        // invalid when not a date
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;

    // Writing. An invalid QVariant removes the user's value, as removeObjectForKey does.
    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setData(const QString& key, const QByteArray& value) { setObject(key, value); }
    void setDate(const QString& key, const QDateTime& value) { setObject(key, value); }
    void removeObjectForKey(const QString& key);

    // Writes pending changes to disk now (they are also written on the next pass of the
    // event loop and when the object is destroyed). False when the file cannot be written.
    bool synchronize();

    // The typed reads on a bare value, for code that holds one already.
    static bool toBool(const QVariant& value);
    static qint64 toInteger(const QVariant& value);
    static double toDouble(const QVariant& value);
    static QString toString(const QVariant& value);
    static QByteArray toData(const QVariant& value);

signals:
    void changed(const QString& key);

private:
    bool m_fileWasMissing = false;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
    QVariantMap m_initial;

    void emitIfChanged(const QString& key, const QVariant& before);
    // The folder and file name of the user's own defaults, without an extension.
    static QString standardFolder();
};
