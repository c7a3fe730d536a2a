#pragma once

// Value transformers: small objects that turn a model value into what a view shows (a flag,
// a number, a string, an image) and, for the reversible ones, turn the view's value back.
//
// Values travel as QVariant, the currency of widget properties and item models:
//   - an invalid QVariant is "no value";
//   - scalars of the model travel as themselves (bool, qint64, quint64, double, QString,
//     QByteArray); the other kinds of Value (dates, arrays, dictionaries, ...) travel as a
//     QVariant holding the Value (QVariant::fromValue; Qt 6 needs no metatype declaration),
//     so that containers keep their identity;
//   - views add their own kinds (QImage, QColor, int, float, ...).
// variantFromValue / valueFromVariant convert at the edge between the model and the views.
//
// A process-wide table maps names to transformer instances. A name that was never stored but
// is the name of a registered transformer class is created on its first lookup and then held
// under that class name. The table is filled on the main thread at start-up and read there.

#include "platform/value/value.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>


class ValueTransformer {
public:
    // The declared kind of forward results.
    enum class ValueClass { Number, String, Image, Color, Array };

    virtual ~ValueTransformer();

    virtual ValueClass transformedValueClass() const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    // Whether a binding may write the reverse result back into the model. Normally the same
    // as allowsReverseTransformation; a transformer whose reverse does not restore the model
    // value (it would overwrite data) says no here.
    virtual bool allowsTwoWayBinding() const { return allowsReverseTransformation(); }

    virtual QVariant transformedValue(const QVariant& value) const = 0;
    // Only meaningful when allowsReverseTransformation(); otherwise gives no value.
    virtual QVariant reverseTransformedValue(const QVariant& value) const;

    // ---- the name table

    using Factory = std::function<std::shared_ptr<ValueTransformer>()>;

    // Stores `transformer` under `name`, replacing whatever was stored there; a null
    // transformer removes the name.
    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer,
                                    const QString& name);
    // The transformer stored under `name`; else, when `name` is a registered class name, a new
    // instance of that class, stored under its name for later lookups; else null.
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const QString& name);
    // Makes a class known to valueTransformerForName by its name. A later registration of the
    // same class name replaces the factory (instances already created stay).
    static void registerTransformerClass(const QString& className, Factory factory);
    static bool isTransformerClassRegistered(const QString& className);
};

// The model value as a QVariant (see above), and back. Kinds a Value cannot hold (images,
// colours, ...) come back as a null Value.
QVariant variantFromValue(const Value& value);
Value valueFromVariant(const QVariant& variant);
