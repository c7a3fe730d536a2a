/*
 * Maps a CSV column header to a record key. A fixed list of known header names is folded to one
 * spelling, once, into a hash; a header is folded the same way and looked up. Folding drops every
 * space, hyphen and underscore (not only the outer ones) and lowers the case, so spellings such as
 * "web site" and "website" meet in one entry.
 */
#include "transfer/import_field_names.h"

#include "document/model/record.h"

#include <QHash>

namespace {

// The name as the table holds it: lower case, without spaces, hyphens and underscores.
QString normalized(const QString& name)
{
    // Example: "E_Mail " folds to "email", and " Login-Name" to "loginname".
    QString folded;
    folded.reserve(name.size());
    for (const QChar c : name) {
        if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            continue;
        folded += c.toLower();
    }
    return folded;
}

const QHash<QString, QString>& table()
{
    // A function-local static is built once, on first use, and C++ makes that initialization
    // thread-safe.
    static const QHash<QString, QString> names = [] {
        const std::pair<const char*, const QString*> entries[] = {
            {"category", &RecordKey::categoryNAME}, {"group", &RecordKey::categoryNAME},
            {"folder", &RecordKey::categoryNAME},   {"grouping", &RecordKey::categoryNAME},
            {"name", &RecordKey::name},             {"title", &RecordKey::name},
            {"url", &RecordKey::url},               {"website", &RecordKey::url},
            {"web site", &RecordKey::url},          {"login uri", &RecordKey::url},
            {"uri", &RecordKey::url},               {"account", &RecordKey::account},
            {"user id", &RecordKey::userID},        {"username", &RecordKey::userID},
            {"user name", &RecordKey::userID},      {"user", &RecordKey::userID},
            {"login", &RecordKey::userID},          {"login name", &RecordKey::userID},
            {"login username", &RecordKey::userID}, {"password", &RecordKey::password},
            {"login password", &RecordKey::password}, {"pin", &RecordKey::pin},
            {"email", &RecordKey::email},           {"e-mail", &RecordKey::email},
            {"email address", &RecordKey::email},   {"mail", &RecordKey::email},
            {"note", &RecordKey::note},             {"notes", &RecordKey::note},
            {"comments", &RecordKey::note},         {"comment", &RecordKey::note},
            {"extra", &RecordKey::note},
        };
        QHash<QString, QString> hash;
        // Several entries fold to the same name ("email" and "e-mail", "user name" and
        // "username"); insert keeps the last one, and each such pair gives the same key, so the
        // table is unchanged by the order.
        for (const auto& [name, key] : entries)
            hash.insert(normalized(QString::fromLatin1(name)), *key);
        return hash;
    }();
    return names;
}

} // namespace

QString ImportFieldNames::recordKeyFor(const QString& headerName)
{
    // An unknown or empty header misses the hash, and value() returns a default-constructed, empty
    // QString.
    return table().value(normalized(headerName));
}
