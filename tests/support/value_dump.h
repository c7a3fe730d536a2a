/*
 * Turns a Value graph into a QJsonValue whose form does not depend on how each side prints
 * numbers, so two independent readers of the same file can be compared as JSON. dump handles each
 * Value type and recurses into arrays, dictionaries and objects, while dumpNode handles the nodes
 * inside an opaque object's fields; the two call each other. Reals, dates and rect coordinates go
 * through hexBits, and integers become decimal strings, so no value passes through a JSON double.
 */
#pragma once

// A canonical JSON dump of a Value, the same form as the Python tools in tests/tools print, so
// that a graph can be compared with what a decoder sharing no code with ours read.

#include "platform/value/value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstring>

namespace value_dump {

// Copies the double's raw bit pattern into a 64-bit integer and prints it as 16 zero-padded hex
// digits, so NaN payloads and the sign of zero survive; for example 1.0 gives "3ff0000000000000".
inline QString hexBits(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0'));
}

// Declared ahead because dumpNode and dump call each other.
inline QJsonValue dump(const Value& v);

inline QJsonValue dumpNode(const OpaqueObject::Node& n)
{
    switch (n.kind) {
    case OpaqueObject::Node::Kind::Inline: return dump(n.value);
    case OpaqueObject::Node::Kind::Reference: return QJsonObject{{"ref", dump(n.value)}};
    case OpaqueObject::Node::Kind::Array: {
        QJsonArray items;
        for (const auto& item : n.items)
            items.append(dumpNode(item));
        return QJsonObject{{"nodes", items}};
    }
    case OpaqueObject::Node::Kind::Dictionary: {
        QJsonArray entries;
        for (const auto& [key, item] : n.entries)
            entries.append(QJsonArray{key, dumpNode(item)});
        return QJsonObject{{"entries", entries}};
    }
    }
    // Reached only for a kind outside the enum; yields an undefined QJsonValue.
    return {};
}

inline QJsonValue dump(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null: return QJsonValue::Null;
    case Value::Type::Bool: return QJsonObject{{"bool", v.toBool()}};
    // Signed and unsigned integers share the "int" key and are written as decimal strings, so
    // values beyond a double's 53-bit precision stay exact.
    case Value::Type::Int: return QJsonObject{{"int", QString::number(v.toInt64())}};
    case Value::Type::UInt: return QJsonObject{{"int", QString::number(v.toUInt64())}};
    case Value::Type::Real: return QJsonObject{{"real", hexBits(v.toDouble())}};
    case Value::Type::String: return QJsonObject{{"str", v.toString()}};
    case Value::Type::Data: return QJsonObject{{"data", QString::fromLatin1(v.toData().toHex())}};
    case Value::Type::Date: return QJsonObject{{"date", hexBits(v.toDate().secondsSince2001)}};
    case Value::Type::Rect: {
        const Rect r = v.toRect();
        return QJsonObject{
            {"rect", QJsonArray{hexBits(r.x), hexBits(r.y), hexBits(r.width), hexBits(r.height)}}};
    }
    case Value::Type::Array: {
        QJsonArray items;
        for (const Value& item : *v.toArray())
            items.append(dump(item));
        return QJsonObject{{"array", items}};
    }
    case Value::Type::Dictionary: {
        // Entries become [key, value] pairs in an array rather than a JSON object, keeping the
        // dictionary's own iteration order instead of a JSON object's sorted keys.
        QJsonArray entries;
        for (const auto& [key, item] : *v.toDictionary())
            entries.append(QJsonArray{key, dump(item)});
        return QJsonObject{{"dict", entries}};
    }
    case Value::Type::Object: {
        const OpaquePtr o = v.toObject();
        QJsonArray fields;
        for (const auto& [key, node] : o->fields)
            fields.append(QJsonArray{key, dumpNode(node)});
        return QJsonObject{{"object", o->className}, {"fields", fields}};
    }
    // A link is dumped only as this marker, with none of its target.
    case Value::Type::Link: return QStringLiteral("link");
    }
    return {};
}

} // namespace value_dump
