#pragma once

// Shared pieces of the document format tests: small documents, rewriting a file's root
// dictionary and the canonical JSON dump of values (the form tests/tools/kymo_tool.py prints).

#include "document/format/qxcryptodoc.h"
#include "platform/archive/keyed_archive.h"
#include "support/value_dump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstring>
#include <functional>

namespace format_test {

inline DictionaryPtr makeColor(double r, double g, double b, double a)
{
    return Dictionary::create({{"r", r}, {"g", g}, {"b", b}, {"a", a}});
}

inline DictionaryPtr makeCategory(const QString& title, qint64 uniqueID)
{
    return Dictionary::create({{"cat_category", title},
                               {"cat_backColor", makeColor(0.75, 0.75, 0.75, 1.0)},
                               {"cat_textColor", makeColor(1, 1, 1, 1)},
                               {"cat_howManyUsingThis", qint64{0}},
                               {"cat_uniqueID", uniqueID},
                               {"records", Array::create()}});
}

// A record in `category` (none when null), linked both ways as the model keeps it.
inline DictionaryPtr makeRecord(const QString& name, const DictionaryPtr& category)
{
    auto r = Dictionary::create({{"name", name},
                                 {"account", "account " + name},
                                 {"url", "https://example.com/" + name},
                                 {"userID", "user-" + name},
                                 {"password", QStringLiteral("p\u00e4ss-") + name},
                                 {"pin", "1234"},
                                 {"security", "secret " + name},
                                 {"email", name + "@example.com"},
                                 {"note", "line one\nline two"},
                                 {"creationDate", Date{500000000.125}},
                                 {"modificationDate", Date{600000000.5}},
                                 {"usageCount", qint64{2}}});
    if (category) {
        r->insert("categoryPtr", Value::linkTo(category));
        category->value("records").toArray()->append(r);
        category->insert("cat_howManyUsingThis",
                         static_cast<qint64>(category->value("records").toArray()->size()));
    }
    return r;
}

// An unlocked document with a password, two categories, three records (one without a
// category), two e-mail entries and a creation date.
inline void fill(QXCryptoDoc& doc, const QString& password = QStringLiteral("secret-1"))
{
    doc.setPlainPassword(password);
    auto bank = makeCategory("Bank", 1);
    auto mail = makeCategory(QStringLiteral("Mail \u00e8"), 2);
    doc.content()->replace(doc.content()->records(), Array::create({bank, mail}));
    doc.content()->replace(Array::create({makeRecord("alpha", bank), makeRecord("beta", mail),
                                  makeRecord("gamma", nullptr)}), doc.content()->categories());
    doc.content()->setEmails(Array::create(
        {Dictionary::create({{"email", "a@example.com"}, {"creationDate", Date{650000000.25}}}),
         Dictionary::create({{"email", "b@example.com"}, {"creationDate", Date{650000001.0}}})}));
    doc.content()->setCreationDate(Date{400000000.75});
}

// The file's root dictionary changed by `change`, archived again.
inline QByteArray rewriteRoot(const QByteArray& file, const std::function<void(Dictionary&)>& change)
{
    const std::optional<Value> root = KeyedUnarchiver::unarchive(file);
    if (!root || !root->isDictionary())
        return {};
    change(*root->toDictionary());
    return KeyedArchiver::archivedData(*root);
}

// ------------------------------------------------------------------ canonical dump

using value_dump::dump;
using value_dump::hexBits;

} // namespace format_test
