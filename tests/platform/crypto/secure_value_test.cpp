#include "platform/crypto/secure_value.h"

#include <gtest/gtest.h>

namespace {

// A string with a heap buffer of its own (a literal's static data is nobody's to wipe).
QString owned(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(SecureValue, WipesWhatTheGraphAloneHoldsAndSparesWhatOthersHold)
{
    const QString keptOutside = owned("shared-note");
    auto sharedRecord = Dictionary::create({{"password", owned("kept-elsewhere")}});
    const DictionaryPtr undoHolds = sharedRecord; // something outside still uses this one

    auto record = Dictionary::create({{"password", owned("hunter2")},
                                      {"notes", keptOutside},
                                      {"blob", Value(QByteArray("secret-bytes"))},
                                      {"count", 3}});
    auto nested = Array::create({Value(owned("in-array")), Value(record)});
    auto root = Array::create({Value(nested), Value(sharedRecord), Value(owned("top"))});
    Value graph(root);
    root.reset();
    nested.reset();
    record.reset();
    sharedRecord.reset();

    // "hunter2", the data, "in-array", "top": four buffers held only by the graph.
    EXPECT_EQ(crypto::secureWipe(graph), 4u);
    EXPECT_TRUE(graph.isNull());
    EXPECT_EQ(keptOutside, "shared-note");
    EXPECT_EQ(undoHolds->value("password").toString(), "kept-elsewhere");
}

TEST(SecureValue, ScalarsAndEmptyValues)
{
    struct Case {
        const char* what;
        Value value;
        std::size_t wiped;
    };
    Case cases[] = {
        {"null", Value(), 0},
        {"number", Value(42), 0},
        {"owned string", Value(owned("pw")), 1},
        {"literal string", Value(QStringLiteral("literal")), 0},
        {"empty string", Value(QString()), 0},
        {"data", Value(QByteArray("abc")), 1},
        {"empty array", Value(Array::create()), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crypto::secureWipe(c.value), c.wiped);
        EXPECT_TRUE(c.value.isNull());
    }
}

} // namespace
