#pragma once

// Records and categories are string-keyed dictionaries that keep every key they were read
// with. These helpers name their keys and read and write the linked parts; the
// dictionaries themselves stay the model.
//
// A record's `categoryPtr` is a non-owning link to its category; the category's `records`
// lists its records (the record values, shared). A record whose `categoryPtr` is a
// category is listed once in that category's `records`, and the category's
// `cat_howManyUsingThis` is the length of that list.

#include "platform/value/value.h"

#include <QString>

#include <functional>

namespace RecordKey {
inline const QString name = QStringLiteral("name");
inline const QString account = QStringLiteral("account");
inline const QString url = QStringLiteral("url");
inline const QString userID = QStringLiteral("userID");
inline const QString password = QStringLiteral("password");
inline const QString pin = QStringLiteral("pin");
inline const QString security = QStringLiteral("security");
inline const QString email = QStringLiteral("email");
inline const QString note = QStringLiteral("note");
inline const QString creationDate = QStringLiteral("creationDate");
inline const QString modificationDate = QStringLiteral("modificationDate");
inline const QString usageCount = QStringLiteral("usageCount");
inline const QString categoryPtr = QStringLiteral("categoryPtr");
// In a file, in place of categoryPtr: the category's cat_uniqueID.
inline const QString categoryID = QStringLiteral("categoryID");
// Transient, on imported records until the import is finished.
inline const QString categoryNAME = QStringLiteral("categoryNAME");
} // namespace RecordKey

namespace CategoryKey {
inline const QString title = QStringLiteral("cat_category");
inline const QString backColor = QStringLiteral("cat_backColor");
inline const QString textColor = QStringLiteral("cat_textColor");
inline const QString howManyUsingThis = QStringLiteral("cat_howManyUsingThis");
inline const QString uniqueID = QStringLiteral("cat_uniqueID");
inline const QString records = QStringLiteral("records");
} // namespace CategoryKey

using DateSource = std::function<Date()>;

class Record {
public:
    Record() = delete;

    // A new record with its 13 keys: nine empty strings, the two dates (two readings of
    // the clock), usage count 0 and the link to the category (left out when there is none).
    static DictionaryPtr create(const DictionaryPtr& category, const DateSource& now);
    // Every key and value of the record (values shared), with fresh dates and no usage
    // count. It stays in the same category.
    static DictionaryPtr duplicate(const DictionaryPtr& record, const DateSource& now);

    // The record's category, or null (no link, or the category is gone).
    static DictionaryPtr category(const DictionaryPtr& record);
    static void setCategory(const DictionaryPtr& record, const DictionaryPtr& category);
    // The usage count as a signed 64-bit integer; an absent count reads 0.
    static qint64 usageCount(const DictionaryPtr& record);
};

class Category {
public:
    Category() = delete;

    // The title; "" when it has none.
    static QString title(const DictionaryPtr& category);
    static qint64 uniqueID(const DictionaryPtr& category);
    // The records list, made when the category has none yet.
    static ArrayPtr records(const DictionaryPtr& category);
    static bool containsRecord(const DictionaryPtr& category, const DictionaryPtr& record);
    // Number of records listed (0 when there is no list).
    static qint64 recordCount(const DictionaryPtr& category);
    // Sets cat_howManyUsingThis to the length of the records list.
    static void updateCount(const DictionaryPtr& category);
};
