// The view of a table in which the secret columns show bullets: what each role gives in a
// masked column, and everything passing through once masking is off.

#include "document/window/masked_secrets_model.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Fills one row whose three columns each hold the same value as display text, tooltip and a custom
// role, then masks columns 1 and 2 and reads each role back through the masked model.
TEST(MaskedSecretsModelTest, SecretColumnsShowOneBulletPerCharacterAndNothingElseOfTheSecret)
{
    QStandardItemModel source(1, 3);
    const QString values[] = {QStringLiteral("Bank"), QStringLiteral("pa\"ss \U0001F511"), QString()};
    for (int column = 0; column < 3; ++column) {
        auto* item = new QStandardItem(values[column]);
        item->setToolTip(values[column]);
        item->setData(values[column], Qt::UserRole + 1);
        item->setTextAlignment(Qt::AlignRight);
        source.setItem(0, column, item);
    }
    MaskedSecretsModel masked;
    masked.setSourceModel(&source);
    masked.setSecretColumns({1, 2});

    struct Case {
        int column;
        int role;
        QVariant expected;
    };
    // Worked count: p, a, the quote, s, s and the space are 6 UTF-16 units, and the key adds 2,
    // which gives 8 bullets.
    const QString eightBullets(8, QChar(0x2022)); // the key is two UTF-16 units
    const Case cases[] = {
        {0, Qt::DisplayRole, QStringLiteral("Bank")},
        {0, Qt::ToolTipRole, QStringLiteral("Bank")},
        {1, Qt::DisplayRole, eightBullets},
        {1, Qt::EditRole, QVariant()},
        {1, Qt::ToolTipRole, QVariant()},
        {1, Qt::UserRole + 1, QVariant()},
        {2, Qt::DisplayRole, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " role " << c.role);
        const QVariant value = masked.index(0, c.column).data(c.role);
        // An invalid expected value means the role must give nothing at all, not an empty string.
        if (c.expected.isValid()) {
            EXPECT_EQ(value.toString(), c.expected.toString());
        } else {
            EXPECT_FALSE(value.isValid());
        }
    }

    EXPECT_EQ(masked.index(0, 1).data(Qt::TextAlignmentRole), source.index(0, 1).data(Qt::TextAlignmentRole))
        << "the look of the cell comes through";

    // With masking off, even the secret column passes its text and tooltip through unchanged.
    masked.setMasked(false);
    EXPECT_EQ(masked.index(0, 1).data().toString(), values[1]);
    EXPECT_EQ(masked.index(0, 1).data(Qt::ToolTipRole).toString(), values[1]);
}

} // namespace
