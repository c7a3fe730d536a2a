#pragma once

// How the user defaults keep their values in a QSettings INI file, so that a person can
// read, compare and edit the file, and every value still reads back as the kind it was
// written as:
//
//     [General]
//     StartupActionTag=3                  integers as decimal numbers
//     tableFontSize=12.0                  reals always with a point or an exponent (nan, inf, -inf)
//     notifyUpdate=false                  flags as true / false
//     tableFontFamily=Lucida Grande       strings as they are
//     lastCheckDateForUpdate=2026-12-13T09:42:46.123Z   dates in ISO 8601, UTC, milliseconds
//     StartupSelectedDocBookmark="@ByteArray(AAEC/w==)" data in Base64, marked as QSettings marks bytes
//
//     [recentDocuments]                   a list: a QSettings array, one "value" per item
//     1\value=...
//     size=1
//
//     [someDictionary]                    a dictionary: a group, one key per entry
//     key=...
//
// A string whose text would read as another kind (say "20", "true" or a date) is written
// in double quotes, which reading takes off again; so is one that is quoted already. A
// string read where the caller expects a string (`asString`) is taken as a string
// whatever it looks like, so that a hand-edited `tableFontFamily=12` stays a font name.
// Keys are written as QSettings escapes them; '/', '\' and '%' in a key, and a dictionary
// key "size", are percent-encoded first so that they cannot be taken for structure.
//
// Failure rules: reading never fails. Text that matches no kind is a string; a group that
// is neither a whole array nor a dictionary reads as the dictionary of what it holds. An
// empty dictionary leaves nothing in the file and reads back as no value. Values of other
// Qt types are left to QSettings' own form.

#include <QString>
#include <QVariant>

class QSettings;

class IniValueCodec {
public:
    // Writes `value` under `key` in the settings' current group, replacing whatever the key
    // held (a scalar, a list or a dictionary).
    static void write(QSettings& settings, const QString& key, const QVariant& value);
    // The value under `key` in the current group; invalid when there is none.
    static QVariant read(QSettings& settings, const QString& key, bool asString = false);
    // Whether the current group holds a value under `key`.
    static bool contains(QSettings& settings, const QString& key);
    // Removes `key` with everything under it.
    static void remove(QSettings& settings, const QString& key);

    // A scalar's text, and the value a text reads as.
    static QString scalarText(const QVariant& value);
    static QVariant scalarValue(const QString& text);
};
