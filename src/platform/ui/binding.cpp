/*
 * Implements property bindings and the transforming proxy. A PropertyBinding pushes getter values,
 * transformed, into a target property through refresh. When the constructor manages to connect the
 * property's notify signal to commit, edits flow back through the reverse transformer into the
 * setter, and m_refreshing keeps refresh's own write from being committed back.
 * TransformingProxyModel keeps transformers keyed by column and role, and applies them in data and
 * setData.
 */
#include "platform/ui/binding.h"

#include <QMetaMethod>
#include <QMetaProperty>

PropertyBinding::PropertyBinding(QObject* target, const char* property, Getter getter,
                                 Setter setter, const QString& transformerName)
    : QObject(target),
      m_target(target),
      m_property(property),
      m_getter(std::move(getter)),
      m_setter(std::move(setter))
{
    if (!transformerName.isEmpty()) {
        m_transformer = ValueTransformer::valueTransformerForName(transformerName);
        // An unknown transformer name marks the binding invalid. refresh then returns at once, and
        // since m_twoWay stays false, commit does too.
        m_valid = m_transformer != nullptr;
    }
    if (!m_valid || !target)
        return;

    const QMetaObject* meta = target->metaObject();
    const int propertyIndex = meta->indexOfProperty(m_property.constData());
    const bool reversible = !m_transformer || m_transformer->allowsTwoWayBinding();
    if (m_setter && reversible && propertyIndex >= 0) {
        const QMetaProperty metaProperty = meta->property(propertyIndex);
        if (metaProperty.hasNotifySignal()) {
            // The slot is looked up by signature because the notify signal is known only by index,
            // and QMetaObject::connect pairs indices. m_twoWay is true only when that connection
            // was made.
            const int slot = metaObject()->indexOfSlot("commit()");
            m_twoWay = QMetaObject::connect(target, metaProperty.notifySignalIndex(), this, slot) !=
                       QMetaObject::Connection();
        }
    }
    refresh();
}

PropertyBinding* PropertyBinding::bindKey(QObject* target, const char* property,
                                          const DictionaryPtr& dictionary, const QString& key,
                                          const QString& transformerName, bool twoWay)
{
    // A null dictionary reads as an empty Value, and a write to it is dropped.
    Getter getter = [dictionary, key] { return dictionary ? dictionary->value(key) : Value(); };
    Setter setter;
    if (twoWay) {
        setter = [dictionary, key](const Value& v) {
            if (dictionary)
                dictionary->insert(key, v);
        };
    }
    return new PropertyBinding(target, property, std::move(getter), std::move(setter),
                               transformerName);
}

void PropertyBinding::refresh()
{
    if (!m_valid || !m_target || !m_getter)
        return;
    QVariant shown = variantFromValue(m_getter());
    if (m_transformer)
        shown = m_transformer->transformedValue(shown);
    // No value resets the property (or gives it its type's default value).
    m_refreshing = true;
    m_target->setProperty(m_property.constData(), shown);
    m_refreshing = false;
}

void PropertyBinding::commit()
{
    if (m_refreshing || !m_twoWay || !m_target || !m_setter)
        return;
    QVariant edited = m_target->property(m_property.constData());
    if (m_transformer)
        edited = m_transformer->reverseTransformedValue(edited);
    m_setter(valueFromVariant(edited));
}

// ---------------------------------------------------------------- TransformingProxyModel

bool TransformingProxyModel::setColumnTransformer(int column, const QString& transformerName,
                                                  int role, int sourceRole)
{
    auto transformer = ValueTransformer::valueTransformerForName(transformerName);
    if (!transformer)
        return false;
    // Example key: column 2 with role 0 gives 0x0000000200000000. A later call for the same column
    // and role replaces the mapping.
    m_mappings.insert(key(column, role),
                      Mapping{std::move(transformer), sourceRole < 0 ? role : sourceRole});
    const int rows = rowCount();
    // Views are told that every row of the column changed for that role, since values they already
    // fetched were made without the new transformer.
    if (rows > 0)
        emit dataChanged(index(0, column), index(rows - 1, column), {role});
    return true;
}

QVariant TransformingProxyModel::data(const QModelIndex& proxyIndex, int role) const
{
    const auto it = m_mappings.constFind(key(proxyIndex.column(), role));
    if (it == m_mappings.constEnd() || !sourceModel())
        return QIdentityProxyModel::data(proxyIndex, role);
    const QVariant source = sourceModel()->data(mapToSource(proxyIndex), it->sourceRole);
    return it->transformer->transformedValue(source);
}

bool TransformingProxyModel::setData(const QModelIndex& proxyIndex, const QVariant& value, int role)
{
    const auto it = m_mappings.constFind(key(proxyIndex.column(), role));
    if (it == m_mappings.constEnd())
        return QIdentityProxyModel::setData(proxyIndex, value, role);
    // A one-way transformer refuses the edit rather than pass an untransformed value to the
    // source.
    if (!sourceModel() || !it->transformer->allowsTwoWayBinding())
        return false;
    return sourceModel()->setData(mapToSource(proxyIndex),
                                  it->transformer->reverseTransformedValue(value), it->sourceRole);
}
