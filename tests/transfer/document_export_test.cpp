// The document's side of an export: which records each action hands over, in which order,
// the suggested name, and nothing while the document is locked.

#include "transfer/document_export.h"

#include "document/model/document_model_context.h"
#include "export_fixture.h"
#include "platform/ui/sheets.h"
#include "transfer/mydataexportmanager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace export_fixture;

namespace {

// Reads the "name" of each record in array order, so the comparisons check order as well as
// membership.
QStringList namesOf(const ArrayPtr& records)
{
    QStringList names;
    for (const Value& r : *records)
        names << r.toDictionary()->value("name").toString();
    return names;
}

class DocumentExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored order is not alphabetical, so the sorted shown order and the stored order
        // give different results.
        auto records = Array::create();
        for (const char* name : {"delta", "alpha", "charlie", "bravo"})
            records->append(record({{"name", name}}));
        model.content()->replace(records, Array::create());
    }

    DocumentModelContext model;
    // Members initialise in declaration order, so the model exists before the exporter is given
    // its address.
    DocumentExport exporter{&model, documentFields()};
    QWidget window;
};

TEST_F(DocumentExportTest, ShownRecordsInTheirShownOrderAllRecordsInStoredOrder)
{
    ArrayController* shown = model.recordController();
    // The filter drops charlie and the sort puts names in ascending order, which makes the shown
    // export alpha, bravo, delta.
    shown->setFilterPredicate([](const DictionaryPtr& r) { return r->value("name").toString() != "charlie"; });
    shown->setSortDescriptors({{"name", true, ArrayController::Comparison::Compare}});

    exporter.exportToTextFile(&window, "Bank.kymo");
    ASSERT_TRUE(exporter.exportMgr());
    EXPECT_EQ(namesOf(exporter.exportMgr()->dataArray()), (QStringList{"alpha", "bravo", "delta"}));
    // "Bank.kymo" becomes "Bank Export": the extension is dropped and the word added.
    EXPECT_EQ(exporter.exportMgr()->suggestedFileName(), "Bank Export");
    EXPECT_EQ(exporter.exportMgr()->allKeyArray()->size(), 10u);
    // The export opens its settings panel as a sheet on the window; ending it before the next
    // export leaves the window free for the next sheet.
    EXPECT_EQ(Sheets::attachedSheet(&window), exporter.exportMgr()->exportSettingsPanel());
    Sheets::endSheet(&window);

    exporter.exportAllToTextFile(&window, "Bank.kymo");
    // The full export ignores both the filter and the sort and keeps the stored order.
    EXPECT_EQ(namesOf(exporter.exportMgr()->dataArray()), (QStringList{"delta", "alpha", "charlie", "bravo"}));
    Sheets::endSheet(&window);
}

TEST_F(DocumentExportTest, NothingWhileLockedAndShownExportNeedsARecord)
{
    EXPECT_TRUE(exporter.canExportShownRecords());
    EXPECT_TRUE(exporter.canExportAllRecords());
    // While locked, both checks fail, and neither export creates a manager or attaches a sheet.
    model.content()->setLocked(true);
    EXPECT_FALSE(exporter.canExportShownRecords());
    EXPECT_FALSE(exporter.canExportAllRecords());
    exporter.exportToTextFile(&window, "Bank.kymo");
    exporter.exportAllToTextFile(&window, "Bank.kymo");
    EXPECT_EQ(exporter.exportMgr(), nullptr);
    EXPECT_EQ(Sheets::attachedSheet(&window), nullptr);

    model.content()->setLocked(false);
    // With no records, only the shown export is refused; exporting all records stays allowed.
    model.content()->replace(Array::create(), Array::create());
    EXPECT_FALSE(exporter.canExportShownRecords());
    EXPECT_TRUE(exporter.canExportAllRecords());
}

TEST_F(DocumentExportTest, LockDuringTheExportWritesNothing)
{
    exporter.exportAllToTextFile(&window, "Bank.kymo");
    MyDataExportManager* manager = exporter.exportMgr();
    ASSERT_TRUE(manager);
    manager->addAllToRight();
    // Locking after the manager was prepared still stops the write: no file appears and the
    // manager's record array is left null.
    model.content()->setLocked(true);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.tsv");
    EXPECT_FALSE(manager->writeExportFile(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(manager->dataArray(), nullptr);
    Sheets::endSheet(&window);
}

} // namespace
