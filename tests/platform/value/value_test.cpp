/*
 * Checks a dynamic value type and its containers. Value holds null, bools, integers, reals,
 * strings, data, dates, rects, arrays, dictionaries, opaque objects and links, and reading one as
 * the wrong type gives zero, false or empty. Dictionaries keep insertion order, can be made to
 * share one key list with others from the same model, and stay independent when one of them
 * changes. Key paths walk through dictionaries and through links that do not keep their targets
 * alive, and deep copies keep the sharing found inside the original.
 */
#include "platform/value/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <limits>

TEST(Value, DictionaryKeepsOrderAndEveryKeyAcrossItsIndex)
{
    // Past the size at which the dictionary starts hashing, order and lookups must still hold.
    auto d = Dictionary::create();
    // Keys go in from k39 down to k0 with values 0 to 39, so kN holds 39 - N: k0 holds 39.
    for (int i = 0; i < 40; ++i)
        d->insert(QStringLiteral("k%1").arg(39 - i), i);
    ASSERT_EQ(d->size(), 40u);
    EXPECT_EQ(d->keys().first(), "k39");
    EXPECT_EQ(d->value("k0").toInt64(), 39);

    d->insert("k20", "replaced");               // replacing keeps the position
    // k20 was inserted twentieth, so it sits at index 19.
    EXPECT_EQ(d->keys().at(19), "k20");
    EXPECT_EQ(d->value("k20").toString(), "replaced");

    EXPECT_TRUE(d->remove("k39"));
    EXPECT_FALSE(d->remove("k39"));
    // Removing the first key moves every other key up one place; k1 still finds 38.
    EXPECT_EQ(d->keys().first(), "k38");
    EXPECT_EQ(d->value("k1").toInt64(), 38);    // lookups still right after the shift
    // Removing k0 to k29 leaves k38 down to k30, nine keys in their original order.
    for (int i = 0; i < 30; ++i)
        d->remove(QStringLiteral("k%1").arg(i));
    EXPECT_EQ(d->keys(), (QStringList{"k38", "k37", "k36", "k35", "k34", "k33", "k32", "k31", "k30"}));
    // k30 holds 39 - 30 = 9.
    EXPECT_EQ(d->value("k30").toInt64(), 9);
    EXPECT_TRUE(d->value("absent").isNull());
}

// Dictionaries that share a key list stay independent: a change to one never shows in the
// other, whatever the change and whether the list is small or hashed; the same change made
// to both leaves them sharing again.
TEST(Value, DictionariesSharingKeysChangeApart)
{
    struct Change {
        const char* name;
        std::function<void(Dictionary&)> apply;
    };
    const Change changes[] = {
        {"replace a value", [](Dictionary& d) { d.insert("k1", "changed"); }},
        {"add a key", [](Dictionary& d) { d.insert("added", 7); }},
        {"remove a key", [](Dictionary& d) { d.remove("k0"); }},
        {"clear", [](Dictionary& d) { d.clear(); }},
        {"change a value in place", [](Dictionary& d) { d.valueAt(0) = Value("in place"); }},
    };
    // The two sizes give a small key list and a hashed one.
    for (const int keyCount : {3, 20}) {
        auto model = Dictionary::create();
        std::vector<Value> values;
        for (int i = 0; i < keyCount; ++i) {
            model->insert(QStringLiteral("k%1").arg(i), i);
            values.push_back(Value(100 + i));
        }
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(keyCount) + " keys");
            // Each gets the model's keys with these values in order, 100 + i for key ki.
            const DictionaryPtr a = Dictionary::createWithKeysOf(*model, values);
            const DictionaryPtr b = Dictionary::createWithKeysOf(*model, values);
            ASSERT_TRUE(a && b);
            EXPECT_TRUE(a->sharesKeysWith(*b));
            // A snapshot of b; a change to a that leaked into b would make b differ from it.
            const DictionaryPtr copyOfB = b->shallowCopy();
            c.apply(*a);
            EXPECT_EQ(Value(b), Value(copyOfB));
            EXPECT_EQ(b->keys(), model->keys());
            // b's k1 holds 100 + 1 = 101, and the model keeps its own 1.
            EXPECT_EQ(b->value("k1").toInt64(), 101);
            EXPECT_EQ(model->value("k1").toInt64(), 1);
            // The same change made to b makes the two equal again.
            c.apply(*b);
            EXPECT_EQ(Value(a), Value(b));
            EXPECT_EQ(a->keys(), b->keys());
        }
    }

    // Dictionaries that take the same step keep sharing; a different step parts them.
    auto model = Dictionary::create({{"name", "x"}, {"url", "y"}});
    const DictionaryPtr a = Dictionary::createWithKeysOf(*model, {Value("a"), Value("a")});
    const DictionaryPtr b = Dictionary::createWithKeysOf(*model, {Value("b"), Value("b")});
    const DictionaryPtr c = Dictionary::createWithKeysOf(*model, {Value("c"), Value("c")});
    // a and b add the same key with different values and keep sharing; c adds another key and
    // parts.
    a->insert("categoryPtr", 1);
    b->insert("categoryPtr", 2);
    c->insert("other", 3);
    EXPECT_TRUE(a->sharesKeysWith(*b));
    EXPECT_FALSE(a->sharesKeysWith(*c));
    EXPECT_EQ(b->value("categoryPtr").toInt64(), 2);
    EXPECT_EQ(c->keys(), (QStringList{"name", "url", "other"}));
    // One value for a model with two keys gives null.
    EXPECT_EQ(Dictionary::createWithKeysOf(*model, {Value(1)}), nullptr);
}

TEST(Value, WrongTypeReadsAsNothing)
{
    struct Case {
        const char* name;
        Value v;
        std::int64_t i;
        double d;
        bool b;
        QString s;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Strings are not parsed, so "42" reads as 0; reals truncate toward zero and saturate at the
    // int64 limits, as does uint64 max.
    const Case cases[] = {
        {"null", Value(), 0, 0.0, false, ""},
        {"string", Value("42"), 0, 0.0, false, "42"},
        {"data", Value(QByteArray("1")), 0, 0.0, false, ""},
        {"true", Value(true), 1, 1.0, true, ""},
        {"int", Value(-7), -7, -7.0, true, ""},
        {"real truncates", Value(2.9), 2, 2.9, true, ""},
        {"huge real saturates", Value(1e300), std::numeric_limits<std::int64_t>::max(), 1e300, true, ""},
        {"negative huge real", Value(-1e300), std::numeric_limits<std::int64_t>::min(), -1e300, true, ""},
        {"huge uint saturates", Value(std::numeric_limits<std::uint64_t>::max()),
         std::numeric_limits<std::int64_t>::max(), 18446744073709551615.0, true, ""},
        {"date", Value(Date{5}), 0, 0.0, false, ""},
        {"array", Value(Array::create()), 0, 0.0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.v.toInt64(), c.i);
        EXPECT_EQ(c.v.toDouble(), c.d);
        EXPECT_EQ(c.v.toBool(), c.b);
        EXPECT_EQ(c.v.toString(), c.s);
    }
    // NaN reads as 0 and false; a negative integer read as unsigned gives 0.
    EXPECT_EQ(Value(nan).toInt64(), 0);
    EXPECT_FALSE(Value(nan).toBool());
    EXPECT_EQ(Value(-3).toUInt64(), 0u);
    EXPECT_FALSE(Value("x").toDictionary());
}

TEST(Value, CopiesAndMovesKeepEveryTypeAndItsHolders)
{
    const auto dict = Dictionary::create({{"x", 1}});
    const auto object = OpaqueObject::create();
    object->className = "Foreign";
    // The cases cover each stored kind, including an empty and a long string, data with a zero
    // byte, and a link.
    const Value cases[] = {
        Value(), Value(true), Value(-7), Value(std::uint64_t{9}), Value(2.5), Value(QString()),
        Value("a text long enough to be a buffer of its own"), Value(QByteArray("\0\1", 2)),
        Value(Date{5}), Value(Rect{1, 2, 3, 4}), Value(Array::create({Value("item")})),
        Value(dict), Value(object), Value::linkTo(dict),
    };
    for (const Value& v : cases) {
        SCOPED_TRACE(Value::typeName(v.type()));
        Value copy(v);
        EXPECT_EQ(copy.type(), v.type());
        EXPECT_EQ(copy, v);
        Value moved(std::move(copy));
        EXPECT_EQ(moved, v);
        // A moved-from Value is null.
        EXPECT_TRUE(copy.isNull());
        Value assigned("old");
        assigned = v;
        EXPECT_EQ(assigned, v);
        assigned = std::move(moved);
        EXPECT_EQ(assigned, v);
        EXPECT_TRUE(moved.isNull());
    }
    // Even a null QString makes a string value.
    EXPECT_TRUE(Value(QString()).isString());

    // Containers are held, never copied, and let go of with the last value.
    const ArrayPtr array = Array::create();
    {
        const Value a(array);
        Value b = a;
        // array, a and b each hold it: three owners.
        EXPECT_EQ(array.use_count(), 3);
        b = Value(5);
        EXPECT_EQ(array.use_count(), 2);
    }
    EXPECT_EQ(array.use_count(), 1);

    // A value given what it alone holds inside it.
    Value outer(Array::create({Value(Array::create({Value("inner")}))}));
    // outer alone holds the array that the moved element lives in, so the element must stay intact
    // when outer lets its old contents go.
    outer = std::move((*outer.arrayPtr())->items()[0]);
    EXPECT_EQ(outer.toArray()->at(0).toString(), "inner");
    outer = (*outer.arrayPtr())->at(0);
    EXPECT_EQ(outer.toString(), "inner");

    // Changing data reaches no other value.
    const Value data(QByteArray("abc"));
    Value other = data;
    // Writing through the mutable pointer gives other its own bytes; data keeps "abc".
    other.mutableDataPtr()->data()[0] = 'x';
    EXPECT_EQ(data.toData(), QByteArray("abc"));
    EXPECT_EQ(other.toData(), QByteArray("xbc"));
}

TEST(Value, EqualityAndIdentity)
{
    EXPECT_EQ(Value(5), Value(std::uint64_t{5}));      // integer kinds compare by value
    // -1 and uint64 max share their bits but compare unequal.
    EXPECT_NE(Value(-1), Value(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_NE(Value(1), Value(1.0));                   // integer and real stay apart
    EXPECT_NE(Value(1), Value(true));
    // Two NaN values compare equal, unlike NaN doubles.
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));

    auto a = Dictionary::create({{"x", 1}});
    auto b = Dictionary::create({{"x", 1}});
    // Equal contents make equal values; isSameObject compares identity.
    EXPECT_EQ(Value(a), Value(b));
    EXPECT_FALSE(Value(a).isSameObject(Value(b)));
    EXPECT_TRUE(Value(a).isSameObject(Value(a)));
    b->insert("y", 2);
    EXPECT_NE(Value(a), Value(b));
}

TEST(Value, KeyPathsFollowLinksWithoutOwningThem)
{
    auto category = Dictionary::create({{"cat_category", "Bank"}});
    auto record = Dictionary::create({{"name", "n"}, {"categoryPtr", Value::linkTo(category)}});
    EXPECT_EQ(valueForKeyPath(record, "categoryPtr.cat_category").toString(), "Bank");
    // name holds a string, so a path through it gives null, as a missing key does.
    EXPECT_TRUE(valueForKeyPath(record, "name.cat_category").isNull());
    EXPECT_TRUE(valueForKeyPath(record, "missing.x").isNull());

    EXPECT_TRUE(setValueForKeyPath(record, "categoryPtr.cat_category", "Mail"));
    EXPECT_EQ(category->value("cat_category").toString(), "Mail");
    // A path through a non-container cannot be set, so it returns false.
    EXPECT_FALSE(setValueForKeyPath(record, "name.x", 1));

    category.reset(); // the link does not keep its target alive
    // Once the only owning pointer is gone, the link reads as null.
    EXPECT_TRUE(valueForKeyPath(record, "categoryPtr.cat_category").isNull());
}

TEST(Value, DeepCopyKeepsSharingInsideTheCopy)
{
    auto shared = Dictionary::create({{"v", 1}});
    auto root = Array::create({Value(shared), Value(shared)});
    const Value copy = Value(root).deepCopy();
    const ArrayPtr c = copy.toArray();
    ASSERT_TRUE(c);
    EXPECT_NE(c, root);
    EXPECT_FALSE(c->at(0).isSameObject(Value(shared)));
    // Both slots of the copy point to one new dictionary, as both slots of root point to shared.
    EXPECT_TRUE(c->at(0).isSameObject(c->at(1)));
    c->at(0).toDictionary()->insert("v", 2);
    EXPECT_EQ(shared->value("v").toInt64(), 1);
}

TEST(Value, DatesConvertAtTheReferenceDate)
{
    // Dates count seconds from midnight UTC on 1 January 2001: one day and one second later is
    // 86400 + 1 = 86401.
    EXPECT_EQ(Date{0}.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(Date::fromDateTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1), Qt::UTC)).secondsSince2001,
              86401.0);
    // Infinite or out-of-range seconds give an invalid QDateTime.
    EXPECT_FALSE(Date{std::numeric_limits<double>::infinity()}.toDateTime().isValid());
    EXPECT_FALSE(Date{1e300}.toDateTime().isValid());
}
