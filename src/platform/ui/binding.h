#pragma once

// Bindings: keep a widget property, or a column of a table, showing a model value through a
// named value transformer, and (for two-way bindings) write the edited value back.
//
// There is no automatic observation of the model: whoever changes the model calls refresh()
// (or connects a change signal to it). The view side is observed through the property's
// notify signal.

#include "platform/ui/value_transformer.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PropertyBinding : public QObject {
    Q_OBJECT
public:
    using Getter = std::function<Value()>;
    using Setter = std::function<void(const Value&)>;

    // Binds `property` of `target` to what `getter` reads, through the transformer stored
    // under `transformerName` (none when empty). With a setter, a property that has a notify
    // signal and a transformer that allows two-way binding (or none), each change of the
    // property writes the reverse value back through `setter`. The binding is a child of
    // `target` and shows the model value at once.
    PropertyBinding(QObject* target, const char* property, Getter getter, Setter setter = {},
                    const QString& transformerName = {});

    // False when the named transformer does not exist; such a binding does nothing.
    bool isValid() const { return m_valid; }
    bool isTwoWay() const { return m_twoWay; }

    // Binds `property` to `key` of `dictionary` (held, not owned beyond the binding's life).
    static PropertyBinding* bindKey(QObject* target, const char* property,
                                    const DictionaryPtr& dictionary, const QString& key,
                                    const QString& transformerName = {}, bool twoWay = false);

public slots:
    // Model to view.
    void refresh();
    // View to model (also called by the property's notify signal on two-way bindings).
    void commit();

private:
    QPointer<QObject> m_target;
    QByteArray m_property;
    Getter m_getter;
    Setter m_setter;
    std::shared_ptr<ValueTransformer> m_transformer;
    bool m_valid = true;
    bool m_twoWay = false;
    bool m_refreshing = false;
};

// A proxy that shows chosen columns of a source model through named transformers. Columns
// without a transformer pass through unchanged. Editing a transformed cell writes the reverse
// value to the source when the transformer allows two-way binding, else it is refused.
class TransformingProxyModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Shows `column` under `role` as the transformer stored under `transformerName` makes it
    // from the source's `sourceRole` (the same role when -1). False when no such transformer.
    bool setColumnTransformer(int column, const QString& transformerName,
                              int role = Qt::DisplayRole, int sourceRole = -1);

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    struct Mapping {
        std::shared_ptr<ValueTransformer> transformer;
        int sourceRole = Qt::DisplayRole;
    };
    static quint64 key(int column, int role)
    {
        return (static_cast<quint64>(static_cast<quint32>(column)) << 32) |
               static_cast<quint32>(role);
    }
    QHash<quint64, Mapping> m_mappings;
};
