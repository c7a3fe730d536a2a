/*
 * Keeps the process-wide table of transformers by name and converts values between the model's
 * Value and QVariant. A lookup tries the stored instances first and falls back to a registered
 * factory, whose product is then stored under the same name. The conversions send model scalars
 * out as plain QVariant types and the other Value kinds wrapped, and bring widget-side numbers,
 * strings, bytes, dates and lists back as Values.
 */
#include "platform/ui/value_transformer.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariantList>

namespace {

struct Registry {
    QHash<QString, std::shared_ptr<ValueTransformer>> instances;
    QHash<QString, ValueTransformer::Factory> factories;
};

Registry& registry()
{
    // Function-local static, so the table is built on the first call, whichever caller makes it.
    static Registry r;
    return r;
}

} // namespace

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::reverseTransformedValue(const QVariant&) const
{
    return {};
}

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer,
                                           const QString& name)
{
    // Instances and factories share one namespace: storing an instance under a class name makes
    // lookups return it instead of building one.
    if (transformer)
        registry().instances.insert(name, std::move(transformer));
    else
        registry().instances.remove(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name)
{
    Registry& r = registry();
    if (const auto it = r.instances.constFind(name); it != r.instances.constEnd())
        return it.value();
    const auto factory = r.factories.constFind(name);
    // A name registered with an empty factory still counts for isTransformerClassRegistered but
    // looks up to null.
    if (factory == r.factories.constEnd() || !factory.value())
        return nullptr;
    std::shared_ptr<ValueTransformer> created = factory.value()();
    // A factory result of null is not remembered, so the next lookup of that name calls the
    // factory again.
    if (created)
        r.instances.insert(name, created);
    return created;
}

void ValueTransformer::registerTransformerClass(const QString& className, Factory factory)
{
    registry().factories.insert(className, std::move(factory));
}

bool ValueTransformer::isTransformerClassRegistered(const QString& className)
{
    return registry().factories.contains(className);
}

// ---------------------------------------------------------------- Value <-> QVariant

QVariant variantFromValue(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return {};
    case Value::Type::Bool: return QVariant(value.toBool());
    case Value::Type::Int: return QVariant(static_cast<qlonglong>(value.toInt64()));
    case Value::Type::UInt: return QVariant(static_cast<qulonglong>(value.toUInt64()));
    case Value::Type::Real: return QVariant(value.toDouble());
    case Value::Type::String: return QVariant(value.toString());
    case Value::Type::Data: return QVariant(value.toData());
    // Dates, rects, containers, objects and links travel wrapped and come back unchanged through
    // the check after valueFromVariant's switch.
    default: return QVariant::fromValue(value);
    }
}

Value valueFromVariant(const QVariant& variant)
{
    if (!variant.isValid())
        return {};
    switch (variant.metaType().id()) {
    case QMetaType::Bool: return Value(variant.toBool());
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    // Every signed width widens to Int and every unsigned one to UInt, so an int 7 and a qint64 7
    // give the same Value.
    case QMetaType::LongLong: return Value(static_cast<std::int64_t>(variant.toLongLong()));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return Value(static_cast<std::uint64_t>(variant.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double: return Value(variant.toDouble());
    case QMetaType::QString: return Value(variant.toString());
    case QMetaType::QByteArray: return Value(variant.toByteArray());
    case QMetaType::QDateTime: return Value(Date::fromDateTime(variant.toDateTime()));
    case QMetaType::QStringList: {
        auto array = Array::create();
        for (const QString& s : variant.toStringList())
            array->append(Value(s));
        return Value(array);
    }
    case QMetaType::QVariantList: {
        auto array = Array::create();
        // Elements convert recursively; an unsupported element becomes a null entry, so indexes
        // are kept.
        for (const QVariant& item : variant.toList())
            array->append(valueFromVariant(item));
        return Value(array);
    }
    default: break;
    }
    if (variant.metaType() == QMetaType::fromType<Value>())
        return variant.value<Value>();
    return {};
}
