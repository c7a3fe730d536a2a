#include "document/window/masked_secrets_model.h"

MaskedSecretsModel::MaskedSecretsModel(QObject* parent) : QIdentityProxyModel(parent) {}

void MaskedSecretsModel::setSecretColumns(QSet<int> columns)
{
    beginResetModel();
    m_secretColumns = std::move(columns);
    endResetModel();
}

void MaskedSecretsModel::setMasked(bool masked)
{
    if (m_masked == masked)
        return;
    beginResetModel();
    m_masked = masked;
    endResetModel();
}

QString MaskedSecretsModel::bullets(const QString& text)
{
    return QString(text.size(), QChar(0x2022));
}

QVariant MaskedSecretsModel::data(const QModelIndex& index, int role) const
{
    if (!m_masked || !index.isValid() || !m_secretColumns.contains(index.column()))
        return QIdentityProxyModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return bullets(QIdentityProxyModel::data(index, Qt::DisplayRole).toString());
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
