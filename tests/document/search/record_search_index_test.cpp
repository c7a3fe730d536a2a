#include "document/search/record_search_index.h"

#include "document/model/record.h"
#include "toolkit/search/text_folding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

// Texts of many kinds, so that entries made together hold ASCII and folded text side by side.
DictionaryPtr mixedRecord(int i)
{
    static const char* const names[] = {"Caf\u00E9 %1", "Stra\u00DFe %1", "BANK %1", "\u0130stanbul %1",
                                        "cafe\u0301 %1", "mail-%1"};
    auto r = Dictionary::create({{RecordKey::name, Value(QString::fromUtf8(names[i % 6]).arg(i))},
                                 {RecordKey::url, Value(QStringLiteral("https://site%1.example").arg(i % 97))},
                                 {RecordKey::password, Value(QStringLiteral("secret%1").arg(i))}});
    if (i % 3 == 0)
        r->insert(RecordKey::note, Value(QStringLiteral("line one\nNOTE %1").arg(i % 11)));
    return r;
}

// Entries made all at once, in parts on the machine's threads, answer every search as entries
// made one by one do, for every record; edits, records added later and a clear still work.
TEST(RecordSearchIndex, EntriesMadeAllAtOnceAnswerAsEntriesMadeOnFirstUse)
{
    auto records = Array::create();
    for (int i = 0; i < 9000; ++i)
        records->append(Value(mixedRecord(i)));
    // Items that are no record, and one record twice, are passed over as a search passes them.
    records->append(Value(QStringLiteral("not a record")));
    records->append(records->at(5));

    RecordSearchIndex all;
    all.buildAll(*records);
    EXPECT_TRUE(all.isReady());
    RecordSearchIndex lazy;
    const char* const searches[] = {"caf\u00E9", "STRASSE", "istanbul", "bank 12", "site9", "note 7",
                                    "secret1", "e\nnote", "mail-8999", "zzz"};
    for (const char* search : searches) {
        int hits = 0;
        for (const Value& item : *records) {
            const DictionaryPtr r = item.isDictionary() ? item.toDictionary() : nullptr;
            if (!r)
                continue;
            const bool expected = found(lazy, r, QString::fromUtf8(search));
            ASSERT_EQ(found(all, r, QString::fromUtf8(search)), expected) << search << " " << r->value(RecordKey::name).toString().toStdString();
            hits += expected ? 1 : 0;
        }
        EXPECT_EQ(hits > 0, std::strcmp(search, "zzz") != 0 && std::strcmp(search, "secret1") != 0) << search;
    }

    // An edit told after the whole build, and a record the build never saw.
    const DictionaryPtr edited = records->at(10).toDictionary();
    edited->insert(RecordKey::name, Value(QStringLiteral("renamed")));
    all.invalidate(edited);
    EXPECT_TRUE(found(all, edited, QStringLiteral("RENAMED")));
    EXPECT_FALSE(found(all, edited, QStringLiteral("bank 10")));
    const DictionaryPtr added = mixedRecord(2);
    added->insert(RecordKey::email, Value(QStringLiteral("late@example.org")));
    EXPECT_TRUE(found(all, added, QStringLiteral("LATE@")));
    EXPECT_FALSE(found(all, records->at(11).toDictionary(), QStringLiteral("late@")));

    all.clear();
    EXPECT_FALSE(all.isReady());
    EXPECT_EQ(all.entryCount(), 0u);
    all.buildAll(*Array::create());
    EXPECT_TRUE(all.isReady());
}

// Lists asked about again and again, as keystrokes filter the same sorted list, stay right when
// the list changes between the walks: edits, records gone and new ones in their place, another
// order, the same text asked twice, a compaction.
TEST(RecordSearchIndex, RepeatedWalksOverChangingListsAnswerAsAFreshIndex)
{
    std::vector<DictionaryPtr> list;
    for (int i = 0; i < 3000; ++i)
        list.push_back(mixedRecord(i));
    // One index asked record after record, one asked for the whole list at once.
    RecordSearchIndex index;
    RecordSearchIndex batch;
    {
        auto all = Array::create(); // only the list holds the records afterwards
        for (const DictionaryPtr& r : list)
            all->append(Value(r));
        index.buildAll(*all);
        batch.buildAll(*all);
    }
    std::vector<std::uint8_t> answers;
    const auto walk = [&](const char* text, int round) {
        RecordSearchIndex fresh;
        batch.containsEach(list, TextFolding::foldForSearch(QString::fromUtf8(text)), answers);
        ASSERT_EQ(answers.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const DictionaryPtr& r = list[i];
            const bool expected = found(fresh, r, QString::fromUtf8(text));
            ASSERT_EQ(found(index, r, QString::fromUtf8(text)), expected)
                << text << " round " << round << " " << r->value(RecordKey::name).toString().toStdString();
            ASSERT_EQ(answers[i] != 0, expected) << "at once: " << text << " round " << round << " "
                                                 << r->value(RecordKey::name).toString().toStdString();
        }
    };
    const char* const texts[] = {"e", "er", "bank 1", "bank 1", "caf\u00E9", "note 3"};
    for (int round = 0; round < 12; ++round) {
        for (const char* text : texts)
            walk(text, round);
        switch (round % 4) {
        case 0: // edits
            for (std::size_t i = std::size_t(round); i < list.size(); i += 97) {
                list[i]->insert(RecordKey::name, Value(QStringLiteral("Bank 1 edited %1").arg(round)));
                index.invalidate(list[i]);
                batch.invalidate(list[i]);
            }
            break;
        case 1: // records gone, new ones (often at the same addresses) in their place
            for (std::size_t i = std::size_t(round); i < list.size(); i += 53) {
                list[i].reset();
                list[i] = mixedRecord(int(i) * 5 + 7 * round);
            }
            break;
        case 2: // another order
            std::reverse(list.begin(), list.end());
            break;
        case 3: // the entries of gone records dropped, the slots numbered anew
            index.prune();
            batch.prune();
            break;
        }
    }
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
