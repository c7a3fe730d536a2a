#pragma once

// Generated documents for the benchmarks: realistic records (bench_support's makeRecords),
// 20 coloured categories, an e-mail list and a creation date, linked as an unlocked document
// holds them.

#include "bench_support.h"

#include "document/format/qxcryptodoc.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace bench {

inline constexpr int kGeneratedCategoryCount = 20;
inline constexpr int kGeneratedEmailCount = 40;

inline DictionaryPtr makeColorDict(double r, double g, double b, double a)
{
    return Dictionary::create({{"r", r}, {"g", g}, {"b", b}, {"a", a}});
}

// Fills an unlocked document with `count` records whose texts are of the kind given.
inline void fillDocument(QXCryptoDoc& doc, std::size_t count, const QString& password,
                         TextKind kind = TextKind::Ascii)
{
    doc.setPlainPassword(password);

    auto categories = Array::create();
    std::vector<DictionaryPtr> byID(kGeneratedCategoryCount + 1);
    for (int id = 1; id <= kGeneratedCategoryCount; ++id) {
        auto c = Dictionary::create(
            {{"cat_category", QStringLiteral("Category %1").arg(id)},
             {"cat_backColor", makeColorDict(id / 20.0, 0.5, 1.0 - id / 20.0, 1.0)},
             {"cat_textColor", makeColorDict(1, 1, 1, 1)},
             {"cat_howManyUsingThis", qint64{0}},
             {"cat_uniqueID", qint64{id}},
             {"records", Array::create()}});
        byID[id] = c;
        categories->append(c);
    }

    // The generated records carry a categoryID of 1..20; an unlocked record also links to its
    // category, as one read from a file does.
    ArrayPtr records = makeRecords(count, 1, kind);
    for (const Value& item : *records) {
        const DictionaryPtr r = item.toDictionary();
        const qint64 id = r->value("categoryID").toInt64();
        const DictionaryPtr& c = byID[static_cast<std::size_t>(id)];
        r->reserve(r->size() + 1); // as relinking a record read from a file does
        r->insert("categoryPtr", Value::linkTo(c));
        c->value("records").toArray()->append(item);
    }
    for (const DictionaryPtr& c : byID) {
        if (c)
            c->insert("cat_howManyUsingThis",
                      static_cast<qint64>(c->value("records").toArray()->size()));
    }

    auto emails = Array::create();
    for (int i = 0; i < kGeneratedEmailCount; ++i)
        emails->append(Dictionary::create(
            {{"email", QStringLiteral("person.%1@example.org").arg(i)},
             {"creationDate", Date{650000000.0 + i * 3600.5}}}));

    DocumentContent* content = doc.content();
    content->replace(records, categories);
    content->setEmails(emails);
    content->setCreationDate(Date{600000000.5});
}

// Reads the file and unlocks it with the password into `doc`, as the application does until
// the content is ready: one buffer of the file's size, let go of once the (locked) document is
// read. Says what failed on the standard error; false then.
inline bool readAndUnlock(QXCryptoDoc& doc, const QString& path, const QString& password)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    QByteArray file(static_cast<qsizetype>(in.size()), Qt::Uninitialized);
    const bool whole = in.read(file.data(), file.size()) == file.size();
    in.close();
    const bool read = whole && doc.readFromData(file);
    file = QByteArray();
    if (!read) {
        std::fprintf(stderr, "%s is not a document\n", qPrintable(path));
        return false;
    }
    doc.setPlainPassword(password);
    const qint32 status = doc.Decript();
    if (status != QXCryptoDoc::kDecriptSuccess) {
        std::fprintf(stderr, "%s did not unlock (status %d)\n", qPrintable(path), status);
        return false;
    }
    return true;
}

} // namespace bench
