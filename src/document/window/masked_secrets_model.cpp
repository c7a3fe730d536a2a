/*
 * A proxy that keeps the source model's rows and columns and changes only data(). In a masked
 * secret column, the display text is replaced by SecretColumnText's masked form, the look roles
 * pass through, and every other role comes back empty.
 */
#include "document/window/masked_secrets_model.h"

#include "document/search/secret_column_text.h"

MaskedSecretsModel::MaskedSecretsModel(QObject* parent) : QIdentityProxyModel(parent) {}

void MaskedSecretsModel::setSecretColumns(QSet<int> columns)
{
    beginResetModel();
    m_secretColumns = std::move(columns);
    endResetModel();
}

void MaskedSecretsModel::setMasked(bool masked)
{
    // A reset redraws every attached view, so an unchanged flag skips it.
    if (m_masked == masked)
        return;
    beginResetModel();
    m_masked = masked;
    endResetModel();
}

QVariant MaskedSecretsModel::data(const QModelIndex& index, int role) const
{
    if (!m_masked || !index.isValid() || !m_secretColumns.contains(index.column()))
        return QIdentityProxyModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return SecretColumnText::displayText(Value(QIdentityProxyModel::data(index, Qt::DisplayRole).toString()), false);
    case Qt::FontRole:
    case Qt::TextAlignmentRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::SizeHintRole:
        return QIdentityProxyModel::data(index, role);
    default:
        return {};
    }
}
