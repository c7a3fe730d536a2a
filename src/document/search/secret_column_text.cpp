/*
 * Decides which table columns hold secrets and what their cells show: the value itself, or as many
 * bullets as it has UTF-16 units.
 */
#include "document/search/secret_column_text.h"

#include "document/model/record.h"

bool SecretColumnText::isSecretColumn(const QString& identifier)
{
    return !recordKeyOfColumn(identifier).isEmpty();
}

QString SecretColumnText::recordKeyOfColumn(const QString& identifier)
{
    // The secret columns are named after their record keys.
    for (const QString* key : {&RecordKey::password, &RecordKey::pin, &RecordKey::security})
        if (identifier == *key)
            return *key;
    return {};
}

QString SecretColumnText::displayText(const Value& value, bool showPasswordsInTable)
{
    const QString* text = value.stringPtr();
    if (!text)
        return {};
    if (showPasswordsInTable)
        return *text;
    // size() counts UTF-16 units, so a value of 3 units shows as 3 bullets.
    return QString(text->size(), QChar(0x2022));
}
