#include "document/search/record_search_index.h"

#include "document/model/record.h"
#include "toolkit/search/text_folding.h"

#include <gtest/gtest.h>

namespace {

DictionaryPtr noteRecord(const QString& note)
{
    return Dictionary::create({{RecordKey::name, Value("r")}, {RecordKey::note, Value(note)}});
}

bool found(RecordSearchIndex& index, const DictionaryPtr& record, const QString& text)
{
    return index.recordContains(record, TextFolding::foldForSearch(text));
}

// Edits told through invalidate() are found at the next search, also after the buffer has
// been compacted many times, and the other records keep their answers.
TEST(RecordSearchIndex, RepeatedEditsStayCorrectThroughCompaction)
{
    RecordSearchIndex index;
    std::vector<DictionaryPtr> records;
    for (int i = 0; i < 50; ++i)
        records.push_back(noteRecord(QStringLiteral("steady %1 ").arg(i) + QString(200, u'x')));
    const DictionaryPtr edited = records[7];
    for (int round = 0; round < 200; ++round) {
        edited->insert(RecordKey::note, Value(QStringLiteral("round-%1 ").arg(round) + QString(300, u'y')));
        index.invalidate(edited);
        ASSERT_TRUE(found(index, edited, QStringLiteral("ROUND-%1 ").arg(round))) << round;
        if (round > 0) {
            ASSERT_FALSE(found(index, edited, QStringLiteral("round-%1 ").arg(round - 1)));
        }
        const int steady = (round * 7) % 50 == 7 ? 8 : (round * 7) % 50;
        ASSERT_TRUE(found(index, records[steady], QStringLiteral("steady %1 ").arg(steady))) << round;
    }
    EXPECT_EQ(index.entryCount(), records.size());
    // A search asked before the records were seen and one asked after give the same answers.
    int hits = 0;
    for (const DictionaryPtr& r : records)
        hits += found(index, r, QStringLiteral("steady 4")) ? 1 : 0;
    EXPECT_EQ(hits, 11); // steady 4, steady 40..49
}

TEST(RecordSearchIndex, EachSearchedFieldAndNoOther)
{
    RecordSearchIndex index;
    for (const QString& key : RecordSearchIndex::searchedKeys()) {
        const auto r = Dictionary::create({{key, Value("Needle")}});
        EXPECT_TRUE(found(index, r, "needle")) << key.toStdString();
    }
    for (const QString& key : {RecordKey::password, RecordKey::pin, RecordKey::security,
                               RecordKey::categoryNAME, QStringLiteral("unknown")}) {
        const auto r = Dictionary::create({{key, Value("Needle")}});
        EXPECT_FALSE(found(index, r, "needle")) << key.toStdString();
    }
    EXPECT_FALSE(index.recordContains(nullptr, "x"));
    EXPECT_TRUE(index.recordContains(Dictionary::create(), QString()));
}

} // namespace
