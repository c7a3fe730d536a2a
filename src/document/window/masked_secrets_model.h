#pragma once

// MaskedSecretsModel: a view of an item model in which chosen columns (the secret ones)
// show a bullet (U+2022) for each UTF-16 unit of their text in place of the text, as the
// record table shows secrets while "Show Passwords in Table" is off. An empty or missing
// value shows an empty cell.
//
// In a masked column only the masked text and the look of the cell (font, alignment,
// colours, size) come through: the edit text, the tool and status tips, the accessible
// texts and every other role give nothing, so that no reader of the model finds the secret.
// With masking off (setMasked(false)) every column passes through unchanged.

#include <QIdentityProxyModel>
#include <QSet>

class MaskedSecretsModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit MaskedSecretsModel(QObject* parent = nullptr);

    // The source model's columns to mask.
    void setSecretColumns(QSet<int> columns);
    void setMasked(bool masked);
    bool isMasked() const { return m_masked; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QSet<int> m_secretColumns;
    bool m_masked = true;
};
