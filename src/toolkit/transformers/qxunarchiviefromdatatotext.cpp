/*
 * Extracts plain text from keyed-archive data. A root that is a string is returned as it is. A
 * root object whose class name or class list includes NSAttributedString yields the string stored
 * under its NSString field.
 */
#include "toolkit/transformers/qxtransformers.h"

#include "platform/archive/keyed_archive.h"
#include "toolkit/transformers/value_readings.h"

namespace {

bool isAttributedString(const OpaqueObject& object)
{
    const QString base = QStringLiteral("NSAttributedString");
    return object.className == base || object.classes.contains(base);
}

} // namespace

QVariant QXUnarchivieFromDataToText::transformedValue(const QVariant& value) const
{
    const auto data = ValueReadings::dataValue(value);
    if (!data)
        return {};
    const auto root = KeyedUnarchiver::unarchive(*data);
    if (!root)
        return {};
    if (const QString* text = root->stringPtr())
        return QVariant(*text);
    // An attributed string keeps its characters under "NSString"; its attributes are dropped.
    const OpaquePtr object = root->toObject();
    if (!object || !isAttributedString(*object))
        return {};
    const OpaqueObject::Node* node = object->field(QStringLiteral("NSString"));
    // Only a reference node or an inline node can carry the string. Any other node kind, or a node
    // holding no string, gives no value.
    if (!node || (node->kind != OpaqueObject::Node::Kind::Reference &&
                  node->kind != OpaqueObject::Node::Kind::Inline))
        return {};
    if (const QString* text = node->value.stringPtr())
        return QVariant(*text);
    return {};
}
