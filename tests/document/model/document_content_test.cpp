#include "document/model/document_content.h"
#include "document/model/document_model_context.h"
#include "support/memory_scan.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

namespace {

ArrayPtr namedRecords(std::initializer_list<const char*> names)
{
    auto records = Array::create();
    for (const char* name : names)
        records->append(Dictionary::create({{RecordKey::name, Value(QString::fromLatin1(name))}}));
    return records;
}

TEST(DocumentContentTest, TheContextShowsWhateverTheContentHolds)
{
    // The file layer replaces the arrays (an unlock); the context's controllers show the new
    // ones without being told separately.
    DocumentContent content;
    DocumentModelContext context(&content, nullptr);
    content.replace(namedRecords({"a", "b"}), Array::create({Dictionary::create({{CategoryKey::title, Value(QStringLiteral("Web"))}})}));
    EXPECT_EQ(context.recordController()->arrangedCount(), 2);
    EXPECT_EQ(context.categoryController()->content(), content.categories());
    EXPECT_EQ(context.categoryArrayCotrollerForMenu()->arrangedCount(), 1);
    EXPECT_EQ(context.myArray(), content.records());

    // An edit through the controller is an edit of the content itself.
    context.recordController()->addObject(Dictionary::create({{RecordKey::name, Value(QStringLiteral("c"))}}));
    EXPECT_EQ(content.records()->size(), 3u);

    content.drop();
    EXPECT_EQ(context.recordController()->arrangedCount(), 0);
    EXPECT_EQ(context.categoryController()->content(), content.categories());
}

TEST(DocumentContentTest, DropLetsGoOfEverythingButTheLockState)
{
    DocumentContent content;
    content.replace(namedRecords({"a"}), nullptr);
    content.setEmails(Array::create({Dictionary::create()}));
    content.setCreationDate(Date{5.0});
    content.setPassword(QStringLiteral("secret1"));
    content.setLocked(true);
    content.drop();
    EXPECT_TRUE(content.records()->isEmpty());
    EXPECT_TRUE(content.categories()->isEmpty());
    EXPECT_TRUE(content.emails()->isEmpty());
    EXPECT_FALSE(content.creationDate());
    EXPECT_TRUE(content.password().isEmpty());
    EXPECT_TRUE(content.isLocked());
}

TEST(DocumentContentTest, TheLockStateHasOneOwner)
{
    DocumentContent content;
    DocumentModelContext context(&content, nullptr);
    QSignalSpy changes(&content, &DocumentContent::lockChanged);
    QSignalSpy edits(&context, &DocumentModelContext::changeCountUpdated);
    content.setLocked(true);
    content.setLocked(true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(context.isLocked());
    // A locked document is never marked edited.
    context.updateChangeCount(DocumentChangeType::Done);
    EXPECT_EQ(edits.count(), 0);
    content.setLocked(false);
    EXPECT_TRUE(context.isDecrypted());
    context.updateChangeCount(DocumentChangeType::Done);
    EXPECT_EQ(edits.count(), 1);
}

TEST(DocumentContentTest, TheContextUsesTheDocumentsUndoStack)
{
    QUndoStack undo;
    DocumentModelContext context(nullptr, &undo);
    EXPECT_EQ(context.undoStack(), &undo);
    DocumentModelContext alone;
    EXPECT_NE(alone.undoStack(), nullptr);
}

// Every text reachable from the arrays, counted through a walk that stops at containers seen.
std::size_t textsLeft(const Value& v, std::unordered_set<const void*>& seen)
{
    if (const QString* s = v.stringPtr())
        return s->isEmpty() ? 0 : 1;
    if (v.isLink())
        return 0;
    const void* container = v.isArray() ? static_cast<const void*>(v.toArray().get())
                                        : static_cast<const void*>(v.toDictionary().get());
    if (!container || !seen.insert(container).second)
        return 0;
    std::size_t n = 0;
    if (const ArrayPtr a = v.toArray())
        for (const Value& item : *a)
            n += textsLeft(item, seen);
    if (const DictionaryPtr d = v.toDictionary())
        for (const auto& [key, item] : *d)
            n += textsLeft(item, seen);
    return n;
}

TEST(DocumentContentTest, WipingReachesEveryTextOnceWhateverTheShape)
{
    // The walk marks the containers it entered: it must end on a cycle, enter a container
    // reached twice once, and keep its marks when there are far more containers than records.
    struct Case {
        const char* shape;
        std::function<ArrayPtr()> make;
    };
    const auto secret = [](int i) { return Value(QStringLiteral("secret %1").arg(i)); };
    const Case cases[] = {
        {"flat records", [&] {
             auto records = Array::create();
             for (int i = 0; i < 300; ++i)
                 records->append(Dictionary::create({{RecordKey::password, secret(i)}}));
             return records;
         }},
        {"a few records holding many nested containers", [&] {
             auto records = Array::create();
             for (int r = 0; r < 3; ++r) {
                 auto record = Dictionary::create({{RecordKey::name, secret(r)}});
                 DictionaryPtr inner = record;
                 for (int depth = 0; depth < 200; ++depth) {
                     auto next = Dictionary::create({{QStringLiteral("note"), secret(depth)}});
                     inner->insert(QStringLiteral("more"), Array::create({Value(next)}));
                     inner = next;
                 }
                 records->append(record);
             }
             return records;
         }},
        {"one dictionary reached from many places", [&] {
             auto shared = Dictionary::create({{RecordKey::note, secret(0)}});
             auto records = Array::create();
             for (int i = 0; i < 100; ++i)
                 records->append(Dictionary::create({{RecordKey::password, secret(i)}, {QStringLiteral("shared"), shared}}));
             records->append(shared);
             return records;
         }},
        {"many records sharing texts, wiped in parts", [&] {
             const QString shared = QStringLiteral("shared %1").arg(42);
             auto records = Array::create();
             for (int i = 0; i < 12000; ++i)
                 records->append(Dictionary::create({{RecordKey::password, shared},
                                                     {RecordKey::name, secret(i)},
                                                     {RecordKey::note, secret(i + 1)},
                                                     {RecordKey::email, secret(i % 7)}}));
             return records;
         }},
        {"many records holding containers, more than the table of claims has room for", [&] {
             auto records = Array::create();
             for (int i = 0; i < 6000; ++i) {
                 auto inner = Dictionary::create({{RecordKey::note, secret(i)}});
                 records->append(Dictionary::create({{RecordKey::password, secret(i)},
                                                     {QStringLiteral("more"), Array::create({Value(inner)})}}));
             }
             return records;
         }},
        {"a cycle through an array", [&] {
             auto records = Array::create();
             auto record = Dictionary::create({{RecordKey::password, secret(1)}});
             record->insert(QStringLiteral("self"), records);
             records->append(record);
             return records;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const ArrayPtr records = c.make();
        std::unordered_set<const void*> seen;
        ASSERT_GT(textsLeft(Value(records), seen), 0u);
        DocumentContent::wipeTexts({records, nullptr});
        seen.clear();
        EXPECT_EQ(textsLeft(Value(records), seen), 0u);
        // The cycle is the test's own to break.
        for (const Value& item : *records)
            if (const DictionaryPtr d = item.toDictionary())
                d->remove(QStringLiteral("self"));
    }
}

// The texts of a large content are wiped by several threads: texts that records in different
// parts share, and texts that a single record holds, are all overwritten before they are freed.
TEST(DocumentContentTest, WipingInPartsLeavesNoCopyOfATextBehind)
{
    constexpr char kKey = 0x5A;
    // The needles, UTF-16 as a QString holds them, built XOR-ed so that they cannot find
    // themselves.
    const auto hidden = [&](const char* text) {
        QByteArray out;
        for (const char* c = text; *c; ++c) {
            out.append(static_cast<char>(*c ^ kKey));
            out.append(static_cast<char>(0 ^ kKey));
        }
        return out;
    };
    const char* const sharedText = "wiped-in-parts-shared-Q7";
    const char* const ownText = "wiped-in-parts-own-K3";
    // Each text built in one buffer. Hundreds of each: a few freed blocks may be handed out
    // again to what the scan itself allocates, not all of them.
    const auto text = [](const char* start, int i) {
        QString t(64, QLatin1Char('x'));
        for (qsizetype k = 0; start[k]; ++k)
            t[k] = QLatin1Char(start[k]);
        t[60] = QLatin1Char('a' + i % 26);
        return t;
    };
    constexpr int kRecords = 12000;
    constexpr int kSharedTexts = 300; // each held by kRecords / kSharedTexts records, across parts
    constexpr int kOwnTexts = 300;
    auto records = Array::create();
    {
        std::vector<QString> shared;
        for (int i = 0; i < kSharedTexts; ++i)
            shared.push_back(text(sharedText, i));
        for (int i = 0; i < kRecords; ++i) {
            records->append(Dictionary::create(
                {{RecordKey::password, shared[static_cast<std::size_t>(i % kSharedTexts)]},
                 {RecordKey::pin, i % (kRecords / kOwnTexts) == 0 ? text(ownText, i) : QString()},
                 {RecordKey::name, QStringLiteral("record %1").arg(i)}}));
        }
    } // the records are the texts' only holders
    // (The scan may count a text twice: once where it is, once in its own read buffer.)
    ASSERT_GE(memory_scan::occurrences(hidden(sharedText), kKey), kSharedTexts);
    ASSERT_GE(memory_scan::occurrences(hidden(ownText), kKey), kOwnTexts);
    DocumentContent::wipeTexts({records});
    // Looked for while the records live: freed among them, a text's block stays as it was
    // left rather than going back to the system with them.
    EXPECT_EQ(memory_scan::occurrences(hidden(sharedText), kKey), 0);
    EXPECT_EQ(memory_scan::occurrences(hidden(ownText), kKey), 0);
}

} // namespace
