/*
 * Builds and reads records and categories stored as plain dictionaries. A record links to its
 * category through a categoryPtr value, and a category lists its records in a records array. Clock
 * reads go through an optional DateSource, so callers can supply fixed times; without one,
 * Date::now is read. Given a null dictionary, the readers return null, zero, false or an empty
 * string, and the writers do nothing.
 */
#include "document/model/record.h"

DictionaryPtr Record::create(const DictionaryPtr& category, const DateSource& now)
{
    // These are two separate calls, so with a source that advances, the creation and modification
    // dates can differ.
    const Date created = now ? now() : Date::now();
    const Date modified = now ? now() : Date::now();
    DictionaryPtr record = Dictionary::create({
        {RecordKey::name, Value(QString())},
        {RecordKey::account, Value(QString())},
        {RecordKey::url, Value(QString())},
        {RecordKey::userID, Value(QString())},
        {RecordKey::password, Value(QString())},
        {RecordKey::pin, Value(QString())},
        {RecordKey::security, Value(QString())},
        {RecordKey::email, Value(QString())},
        {RecordKey::note, Value(QString())},
        {RecordKey::creationDate, Value(created)},
        {RecordKey::modificationDate, Value(modified)},
        {RecordKey::usageCount, Value(qint64(0))},
    });
    if (category)
        record->insert(RecordKey::categoryPtr, Value::linkTo(category));
    return record;
}

DictionaryPtr Record::duplicate(const DictionaryPtr& record, const DateSource& now)
{
    if (!record)
        return nullptr;
    // Shallow copy: the category link is copied as it is, but nothing here adds the copy to the
    // category's records list.
    DictionaryPtr copy = record->shallowCopy();
    copy->insert(RecordKey::creationDate, Value(now ? now() : Date::now()));
    copy->insert(RecordKey::modificationDate, Value(now ? now() : Date::now()));
    // Removing the key makes usageCount read 0 for the copy.
    copy->remove(RecordKey::usageCount);
    return copy;
}

DictionaryPtr Record::category(const DictionaryPtr& record)
{
    if (!record)
        return nullptr;
    return record->value(RecordKey::categoryPtr).toDictionary();
}

void Record::setCategory(const DictionaryPtr& record, const DictionaryPtr& category)
{
    if (!record)
        return;
    if (category)
        record->insert(RecordKey::categoryPtr, Value::linkTo(category));
    else
        record->remove(RecordKey::categoryPtr);
}

qint64 Record::usageCount(const DictionaryPtr& record)
{
    return record ? record->value(RecordKey::usageCount).toInt64() : 0;
}

QString Category::title(const DictionaryPtr& category)
{
    return category ? category->value(CategoryKey::title).toString() : QString();
}

qint64 Category::uniqueID(const DictionaryPtr& category)
{
    return category ? category->value(CategoryKey::uniqueID).toInt64() : 0;
}

ArrayPtr Category::records(const DictionaryPtr& category)
{
    if (!category)
        return nullptr;
    // Reading through this helper changes the category: a missing or non-array records value is
    // replaced by a fresh empty list.
    ArrayPtr list = category->value(CategoryKey::records).toArray();
    if (!list) {
        list = Array::create();
        category->insert(CategoryKey::records, Value(list));
    }
    return list;
}

bool Category::containsRecord(const DictionaryPtr& category, const DictionaryPtr& record)
{
    if (!category || !record)
        return false;
    const ArrayPtr list = category->value(CategoryKey::records).toArray();
    if (!list)
        return false;
    // Newest entries are the likeliest match: search from the end.
    const auto& items = list->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->isDictionary() && it->toDictionary() == record)
            return true;
    return false;
}

qint64 Category::recordCount(const DictionaryPtr& category)
{
    if (!category)
        return 0;
    const ArrayPtr list = category->value(CategoryKey::records).toArray();
    // Counts the list itself, apart from the stored cat_howManyUsingThis, which only updateCount
    // refreshes.
    return list ? qint64(list->size()) : 0;
}

void Category::updateCount(const DictionaryPtr& category)
{
    if (category)
        category->insert(CategoryKey::howManyUsingThis, Value(recordCount(category)));
}
