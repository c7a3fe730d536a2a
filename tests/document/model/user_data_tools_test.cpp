#include "document/window/mydocument_fixture.h"
#include "document/model/user_data_tools.h"

namespace {

using namespace mydocument_testing;

TEST_F(MyDocumentTest, DropsNeedAnUnlockedDocumentAndASelectedRecord)
{
    MyDocument* doc = savedDocument();
    const DictionaryPtr record = doc->context()->recordController()->lastSelectedObject();
    ASSERT_TRUE(record);
    doc->userDataTools()->dropFilePath(dir.filePath(QStringLiteral("no-such-file")));
    EXPECT_EQ(record->value(RecordKey::url).toString(), QString());
    EXPECT_FALSE(doc->isDocumentEdited());

    const double before = record->value(RecordKey::modificationDate).toDate().secondsSince2001;
    // A later clock: the drop gives the record the time it happened.
    doc->context()->setClock([before] { return Date{before + 60.0}; });
    doc->userDataTools()->dropFilePath(path);
    EXPECT_EQ(record->value(RecordKey::url).toString(), QStringLiteral("file://") + path);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(record->value(RecordKey::modificationDate).toDate().secondsSince2001, before + 60.0);

    doc->userDataTools()->dropUrl(QStringLiteral("http://example.org/"));
    EXPECT_EQ(record->value(RecordKey::url).toString(), QStringLiteral("http://example.org/"));

    doc->context()->recordController()->setAvoidsEmptySelection(false);
    doc->context()->recordController()->setSelectionIndexes({});
    doc->userDataTools()->dropUrl(QStringLiteral("http://other.org/"));
    EXPECT_EQ(record->value(RecordKey::url).toString(), QStringLiteral("http://example.org/"));

    ASSERT_TRUE(doc->saveDocument());
    doc->doLockDocument(true);
    doc->userDataTools()->dropUrl(QStringLiteral("http://other.org/"));
    EXPECT_FALSE(doc->isDocumentEdited());
}

} // namespace
