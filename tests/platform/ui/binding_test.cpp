/*
 * Checks binding a widget property to a dictionary key, optionally through a value transformer
 * looked up by name, and a proxy model that transforms chosen columns. SetUp registers two
 * transformers under names and builds a fresh record with a name and a usage count. Each test
 * binds a Qt widget to a key of that record and checks both directions: what the widget shows, and
 * what editing it writes back. A name that was never registered gives an invalid binding or a
 * refused column.
 */
#include "platform/ui/binding.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>

namespace {

// Shows "number is positive" as a flag; the flag goes back as 1 or 0.
class PositiveFlag : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& v) const override
    {
        // An invalid variant, as for a key the record lacks, stays invalid, so the bound property
        // shows its default.
        if (!v.isValid())
            return {};
        // Example: a count of 3 gives 3 > 0, so true; a count of 0 gives false.
        return QVariant(valueFromVariant(v).toInt64() > 0);
    }
    QVariant reverseTransformedValue(const QVariant& v) const override
    {
        // The reverse yields only 1 or 0, so unchecking a box bound to a count of 3 writes 0 and
        // the 3 is lost.
        return QVariant(v.toBool() ? 1 : 0);
    }
};

// Shows a number doubled; reversible in principle, but its reverse would not restore the model.
class DoubledOneWay : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    // Reversal is allowed but two-way binding is not, so bindKey must treat the binding as one-way
    // even when two-way is asked for.
    bool allowsTwoWayBinding() const override { return false; }
    QVariant transformedValue(const QVariant& v) const override
    {
        // Example: a count of 3 shows as 6.
        return QVariant(static_cast<int>(valueFromVariant(v).toInt64() * 2));
    }
    // The reverse always gives -1, so any write-back would show in the record, which the tests
    // check stays at 3.
    QVariant reverseTransformedValue(const QVariant&) const override { return QVariant(-1); }
};

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Transformers are registered under the names the tests pass to bindKey and
        // setColumnTransformer.
        ValueTransformer::setValueTransformer(std::make_shared<PositiveFlag>(),
                                              u"test.positiveFlag"_qs);
        ValueTransformer::setValueTransformer(std::make_shared<DoubledOneWay>(),
                                              u"test.doubledOneWay"_qs);
        // A new record for each test, so write-backs in one test never reach another.
        record = Dictionary::create({{u"name"_qs, Value("Bank")}, {u"usageCount"_qs, Value(3)}});
    }

    DictionaryPtr record;
};

TEST_F(BindingTest, TwoWayThroughATransformer)
{
    QCheckBox box;
    // The final true asks for a two-way binding.
    auto* binding = PropertyBinding::bindKey(&box, "checked", record, u"usageCount"_qs,
                                             u"test.positiveFlag"_qs, true);
    ASSERT_TRUE(binding->isValid());
    EXPECT_TRUE(binding->isTwoWay());
    EXPECT_TRUE(box.isChecked());
    // Showing the value wrote nothing back.
    EXPECT_EQ(record->value(u"usageCount"_qs), Value(3));

    // Unchecking writes the reverse transform back: false becomes 0, stored as an integer, not a
    // bool.
    box.setChecked(false);
    EXPECT_EQ(record->value(u"usageCount"_qs), Value(0));
    EXPECT_TRUE(record->value(u"usageCount"_qs).isInteger());

    // The record is changed directly, and refresh pulls 7 into the box, checking it again; the
    // record stays 7, so refreshing writes nothing back.
    record->insert(u"usageCount"_qs, Value(7));
    binding->refresh();
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(record->value(u"usageCount"_qs), Value(7));
}

TEST_F(BindingTest, WithoutTransformerValuesPassUnchanged)
{
    QLineEdit field;
    // An empty transformer name passes values straight through in both directions.
    PropertyBinding::bindKey(&field, "text", record, u"name"_qs, {}, true);
    EXPECT_EQ(field.text(), u"Bank"_qs);
    field.setText(u"Savings"_qs);
    EXPECT_EQ(record->value(u"name"_qs), Value("Savings"));
}

TEST_F(BindingTest, NoValueShowsThePropertyDefault)
{
    QCheckBox box;
    box.setChecked(true);
    QLineEdit field;
    field.setText(u"old"_qs);
    // "absent" is not in the record; the box starts checked and the field filled, so ending
    // unchecked and empty shows the property default is written.
    PropertyBinding::bindKey(&box, "checked", record, u"absent"_qs, u"test.positiveFlag"_qs);
    PropertyBinding::bindKey(&field, "text", record, u"absent"_qs);
    EXPECT_FALSE(box.isChecked());
    EXPECT_TRUE(field.text().isEmpty());
}

TEST_F(BindingTest, OneWayBindingsNeverWriteBack)
{
    QSpinBox spin;
    spin.setRange(-100, 100);
    // Two-way is requested, but the transformer's refusal of two-way binding wins.
    auto* notTwoWay = PropertyBinding::bindKey(&spin, "value", record, u"usageCount"_qs,
                                               u"test.doubledOneWay"_qs, true);
    EXPECT_FALSE(notTwoWay->isTwoWay());
    // 3 doubled is 6; the range is widened first so that neither value is clamped.
    EXPECT_EQ(spin.value(), 6);
    spin.setValue(9);
    EXPECT_EQ(record->value(u"usageCount"_qs), Value(3));

    QCheckBox box;
    // The transformer allows two-way here, but false asks for one-way.
    auto* noSetter = PropertyBinding::bindKey(&box, "checked", record, u"usageCount"_qs,
                                              u"test.positiveFlag"_qs, false);
    EXPECT_FALSE(noSetter->isTwoWay());
    box.setChecked(false);
    EXPECT_EQ(record->value(u"usageCount"_qs), Value(3));
}

TEST_F(BindingTest, AnUnknownTransformerMakesAnInertBinding)
{
    QCheckBox box;
    // The name was never registered, so the binding is invalid, the box keeps its default, and
    // checking it writes nothing.
    auto* binding = PropertyBinding::bindKey(&box, "checked", record, u"usageCount"_qs,
                                             u"test.noSuchTransformer"_qs, true);
    EXPECT_FALSE(binding->isValid());
    EXPECT_FALSE(box.isChecked());
    box.setChecked(true);
    EXPECT_EQ(record->value(u"usageCount"_qs), Value(3));
}

TEST_F(BindingTest, ProxyTransformsChosenColumnsOnly)
{
    QStandardItemModel source(2, 2);
    source.setData(source.index(0, 0), u"Bank"_qs);
    source.setData(source.index(0, 1), 3);
    source.setData(source.index(1, 0), u"Mail"_qs);
    source.setData(source.index(1, 1), 0);

    TransformingProxyModel proxy;
    proxy.setSourceModel(&source);
    // An unknown name returns false and leaves column 1 as it was.
    EXPECT_FALSE(proxy.setColumnTransformer(1, u"test.noSuchTransformer"_qs));
    // The proxy shows the transformed value under CheckStateRole, read from and written back to
    // the source's DisplayRole.
    ASSERT_TRUE(proxy.setColumnTransformer(1, u"test.positiveFlag"_qs, Qt::CheckStateRole,
                                           Qt::DisplayRole));
    ASSERT_TRUE(proxy.setColumnTransformer(0, u"test.doubledOneWay"_qs, Qt::UserRole,
                                           Qt::DisplayRole));

    // Row 0 holds 3, giving true; row 1 holds 0, giving false.
    EXPECT_EQ(proxy.data(proxy.index(0, 1), Qt::CheckStateRole), QVariant(true));
    EXPECT_EQ(proxy.data(proxy.index(1, 1), Qt::CheckStateRole), QVariant(false));
    // Other roles and columns pass through.
    EXPECT_EQ(proxy.data(proxy.index(0, 1), Qt::DisplayRole), QVariant(3));
    EXPECT_EQ(proxy.data(proxy.index(0, 0), Qt::DisplayRole), QVariant(u"Bank"_qs));

    // Editing a two-way column writes the reverse to the source role.
    EXPECT_TRUE(proxy.setData(proxy.index(1, 1), QVariant(true), Qt::CheckStateRole));
    // true goes back through PositiveFlag as 1.
    EXPECT_EQ(source.data(source.index(1, 1), Qt::DisplayRole), QVariant(1));
    // A one-way column refuses edits.
    EXPECT_FALSE(proxy.setData(proxy.index(0, 0), QVariant(5), Qt::UserRole));
    // DoubledOneWay refuses two-way binding, so setData on its column returns false and the source
    // keeps "Bank".
    EXPECT_EQ(source.data(source.index(0, 0), Qt::DisplayRole), QVariant(u"Bank"_qs));
}

} // namespace
