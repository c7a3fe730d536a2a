// The search index of an unlocked window: made whole once the table has painted, without a
// keystroke, and a search typed before it is ready answered as one typed after.

#include "document/window/mydocument_fixture.h"

#include "document/window/record_filter_controls.h"
#include "toolkit/search/text_folding.h"

namespace {

using namespace mydocument_testing;

// Enough records that the index is made in several parts at once.
constexpr int kRecordCount = 6000;

QString nameOf(int i)
{
    static const char* const names[] = {"Caf\u00E9 %1", "Stra\u00DFe %1", "Bank %1", "mail-%1"};
    return QString::fromUtf8(names[i % 4]).arg(i);
}

class SearchIndexWindowTest : public MyDocumentTest {
protected:
    // A document of kRecordCount records in one category, saved to `path`.
    void writeLargeDocument()
    {
        QXCryptoDoc file;
        auto category = Dictionary::create(
            {{CategoryKey::title, Value(QStringLiteral("Web"))}, {CategoryKey::uniqueID, Value(qint64{1})}});
        auto records = Array::create();
        for (int i = 0; i < kRecordCount; ++i) {
            auto r = Dictionary::create({{RecordKey::name, Value(nameOf(i))},
                                         {RecordKey::password, Value(QStringLiteral("pw%1").arg(i))},
                                         {RecordKey::categoryID, Value(qint64{1})}});
            if (i % 5 == 0)
                r->insert(RecordKey::note, Value(QStringLiteral("first line\nSecond %1").arg(i % 7)));
            records->append(Value(r));
        }
        file.content()->replace(records, Array::create({Value(category)}));
        file.setPlainPassword(kPassword);
        writeDocumentFile(file, path);
    }

    // The locked document, unlocked through its password field; no event is handled after
    // the Return.
    MyDocument* unlockedThroughTheField()
    {
        MyDocument* doc = reopen();
        QLineEdit* field = doc->windowParts()->passwordToDecryptField();
        field->setText(kPassword);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(doc->isEncrypted());
        return doc;
    }

    // The names the table shows, and the names a search for `text` must show.
    static QStringList shownNames(MyDocument* doc)
    {
        QStringList names;
        for (const DictionaryPtr& r : doc->context()->recordController()->arrangedObjects())
            names << r->value(RecordKey::name).toString();
        names.sort();
        return names;
    }
    static QStringList expectedNames(MyDocument* doc, const QString& text)
    {
        const QString folded = TextFolding::foldForSearch(text);
        QStringList names;
        for (const Value& item : *doc->content()->records()) {
            const DictionaryPtr r = item.toDictionary();
            for (const QString& key : RecordSearchIndex::searchedKeys())
                if (TextFolding::foldForSearch(r->value(key).toString()).contains(folded)) {
                    names << r->value(RecordKey::name).toString();
                    break;
                }
        }
        names.sort();
        return names;
    }
};

TEST_F(SearchIndexWindowTest, AKeystrokeBeforeTheIndexIsReadyIsAnsweredAsAfter)
{
    writeLargeDocument();
    MyDocument* doc = unlockedThroughTheField();
    RecordFilterControls* filter = doc->windowParts()->filterControls();
    ASSERT_FALSE(filter->isSearchIndexReady()); // nothing has painted yet
    QLineEdit* search = doc->windowParts()->toolbarSearchField();
    // Typed at once, one key after another, each answered before the next.
    QTest::keyClicks(search, QStringLiteral("STRASSE 1"));
    EXPECT_TRUE(filter->isSearchIndexReady());
    const QStringList afterTyping = shownNames(doc);
    EXPECT_EQ(afterTyping, expectedNames(doc, QStringLiteral("strasse 1")));
    EXPECT_GT(afterTyping.size(), 100);
    for (const char* text : {"caf\u00E9 1", "second 3", "pw12", ""}) {
        search->setText(QString::fromUtf8(text));
        EXPECT_EQ(shownNames(doc), expectedNames(doc, QString::fromUtf8(text))) << text;
    }
    EXPECT_EQ(doc->context()->recordController()->arrangedCount(), kRecordCount);
}

TEST_F(SearchIndexWindowTest, TheIndexIsMadeOnceTheTableHasPaintedAndGoesAtTheLock)
{
    writeLargeDocument();
    MyDocument* doc = unlockedThroughTheField();
    RecordFilterControls* filter = doc->windowParts()->filterControls();
    EXPECT_TRUE(QTest::qWaitFor([filter] { return filter->isSearchIndexReady(); }, 20000));
    EXPECT_EQ(filter->searchIndex()->entryCount(), std::size_t(kRecordCount));
    doc->windowParts()->toolbarSearchField()->setText(QStringLiteral("second 4"));
    EXPECT_EQ(shownNames(doc), expectedNames(doc, QStringLiteral("second 4")));
    EXPECT_FALSE(shownNames(doc).isEmpty());

    // The lock takes the index with the plaintext; the next unlock makes it again.
    doc->doLockDocument(true);
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(filter->isSearchIndexReady());
    EXPECT_EQ(filter->searchIndex()->entryCount(), 0u);
    QLineEdit* field = doc->windowParts()->passwordToDecryptField();
    field->setText(kPassword);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_FALSE(doc->isEncrypted());
    EXPECT_TRUE(QTest::qWaitFor([filter] { return filter->isSearchIndexReady(); }, 20000));
    EXPECT_EQ(filter->searchIndex()->entryCount(), std::size_t(kRecordCount));
}

} // namespace
