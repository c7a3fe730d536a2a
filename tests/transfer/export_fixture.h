#pragma once

// Records and field lists for the export tests: the ten field descriptors a document
// offers for export, and records made of chosen field values.

#include "platform/value/value.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace export_fixture {

inline DictionaryPtr field(const QString& publicKey, const QString& innerKey)
{
    return Dictionary::create({{"publicKey", publicKey}, {"innerKey", innerKey}});
}

// The document's ten export fields, in its order.
inline ArrayPtr documentFields()
{
    return Array::create({field("Category", "categoryPtr.cat_category"), field("Name", "name"),
                          field("Url", "url"), field("Account", "account"), field("User ID", "userID"),
                          field("Password", "password"), field("Pin", "pin"), field("Security", "security"),
                          field("Email", "email"), field("Note", "note")});
}

inline ArrayPtr fields(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    auto list = Array::create();
    for (const auto& [publicKey, innerKey] : entries)
        list->append(field(QString::fromUtf8(publicKey), QString::fromUtf8(innerKey)));
    return list;
}

inline DictionaryPtr record(std::initializer_list<std::pair<const char*, Value>> entries)
{
    auto r = Dictionary::create();
    for (const auto& [key, value] : entries)
        r->insert(QString::fromUtf8(key), value);
    return r;
}

inline ArrayPtr records(std::initializer_list<DictionaryPtr> list)
{
    auto array = Array::create();
    for (const DictionaryPtr& r : list)
        array->append(r);
    return array;
}

} // namespace export_fixture
