// Import and export through a real document's own commands: the import from a file written
// by another program through the open panel and the mapping sheet, both exports read back by
// Python's csv module, the round trip export -> import, the enabled rules, and a lock during
// the mapping sheet.

#include "document/model/import_export.h"

#include "document/document_commands.h"
#include "document/window/mydocument_fixture.h"
#include "platform/ui/commands.h"
#include "support/fake_file_panels.h"
#include "support/python_tool.h"
#include "transfer/import_column_model.h"
#include "transfer/import_settings_panel.h"
#include "transfer/mydataimportmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <map>

namespace {

using namespace mydocument_testing;
namespace Cmd = DocumentCommand;

// Destination indexes of the document's pop-up.
enum Dest { Category = 2, Name = 3, Url = 4, UserID = 6, Password = 7, Note = 11 };

// The nine text fields of a record and its category's title.
using Fields = std::map<QString, QString>;
const QString kCategory = QStringLiteral("category");

Fields fieldsOf(const DictionaryPtr& record)
{
    Fields fields;
    for (const QString& key : {RecordKey::name, RecordKey::url, RecordKey::account, RecordKey::userID,
                               RecordKey::password, RecordKey::pin, RecordKey::security, RecordKey::email,
                               RecordKey::note})
        fields[key] = record->value(key).toString();
    fields[kCategory] = Category::title(Record::category(record));
    return fields;
}

std::map<QString, Fields> recordsByName(MyDocument* doc)
{
    std::map<QString, Fields> records;
    for (const Value& r : *doc->content()->records())
        records[r.toDictionary()->value(RecordKey::name).toString()] = fieldsOf(r.toDictionary());
    return records;
}

bool anyRecordHasCategoryName(MyDocument* doc)
{
    for (const Value& r : *doc->content()->records())
        if (r.toDictionary()->contains(RecordKey::categoryNAME))
            return true;
    return false;
}

class ImportExportTest : public MyDocumentTest {
protected:
    // The import's and the export's steps each wait for a later pass of the event loop.
    static void settle()
    {
        for (int i = 0; i < 12; ++i)
            QCoreApplication::processEvents();
    }

    static ImportSettingsPanel* mappingSheet(MyDocument* doc)
    {
        return qobject_cast<ImportSettingsPanel*>(Sheets::attachedSheet(doc->window()));
    }

    // The document's import command with `path` chosen in its open panel; the mapping sheet
    // it leads to.
    ImportSettingsPanel* startImport(MyDocument* doc, const QString& path)
    {
        FakeFilePanels panels;
        panels.openAnswers = {{path}};
        EXPECT_TRUE(doc->performAction(Cmd::importFromTextFile, nullptr));
        EXPECT_EQ(panels.openRequests.size(), 1);
        if (!panels.openRequests.isEmpty()) {
            EXPECT_EQ(panels.openRequests[0].window, doc->window());
        }
        // The file is read on a thread of its own.
        if (const auto* manager =
                qobject_cast<QXDataImportManager*>(doc->importExport()->myDataImportManager()))
            EXPECT_TRUE(QTest::qWaitFor([manager] { return !manager->isLoading(); }, 120000));
        settle();
        return mappingSheet(doc);
    }

    static void useTool(ImportSettingsPanel* sheet, const QString& title)
    {
        QComboBox* tools = sheet->toolsPopUpButton();
        const int index = tools->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        tools->setCurrentIndex(index);
        emit tools->activated(index);
        settle();
    }

    // A column's destination chosen in its pop-up.
    static void pick(ImportSettingsPanel* sheet, int column, int destination)
    {
        ImportColumnModel* model = sheet->columnModel();
        ASSERT_TRUE(model->setData(model->index(column, ImportColumnModel::DestinationColumn), destination,
                                   Qt::EditRole));
        settle();
    }

    static void clickImport(ImportSettingsPanel* sheet)
    {
        sheet->findChild<QPushButton*>(QStringLiteral("doImportButton"))->click();
        settle();
    }

    // Runs an export command of the document: every field, the header row, quoted CSV,
    // saved to `path`. Returns the save panel's request.
    SavePanelOptions exportThrough(MyDocument* doc, const QString& command, const QString& path)
    {
        FakeFilePanels panels;
        panels.saveAnswers = {path};
        EXPECT_TRUE(doc->performAction(command, nullptr));
        QDialog* sheet = Sheets::attachedSheet(doc->window());
        EXPECT_TRUE(sheet);
        if (!sheet)
            return {};
        auto* formats = sheet->findChild<QComboBox*>(QStringLiteral("fileFormatToSavePopup"));
        EXPECT_TRUE(formats);
        if (!formats)
            return {};
        formats->setCurrentIndex(2); // Quoted CSV
        emit formats->activated(2);
        sheet->findChild<QPushButton*>(QStringLiteral("addAllToRightButton"))->click();
        auto* header = sheet->findChild<QCheckBox*>(QStringLiteral("useFieldNamesAsFirstRowCheck"));
        if (!header->isChecked())
            header->click();
        sheet->findChild<QPushButton*>(QStringLiteral("DoExportSettingButton"))->click();
        settle();
        EXPECT_EQ(panels.saveRequests.size(), 1);
        return panels.saveRequests.value(0);
    }

    // The rows Python's csv module reads from the file.
    static std::vector<QStringList> csvRows(const QString& path)
    {
        const PythonToolRun run = runPythonTool(QStringLiteral("export_reader.py"), {QStringLiteral("csv"), path});
        EXPECT_TRUE(run.ok()) << run.problem();
        std::vector<QStringList> rows;
        for (const auto& row : run.json.value(QStringLiteral("rows")).toArray()) {
            QStringList fields;
            for (const auto& field : row.toArray())
                fields << field.toString();
            rows.push_back(fields);
        }
        return rows;
    }

    static bool pythonAvailable() { return runPythonTool(QStringLiteral("export_reader.py"), {}).started; }

    // A record of the document in the category of that title (made when there is none).
    static void addRecord(MyDocument* doc, const QString& categoryTitle, const Fields& fields)
    {
        DocumentModelContext* context = doc->context();
        DictionaryPtr category;
        for (const Value& c : *context->myCategoryArray())
            if (Category::title(c.toDictionary()) == categoryTitle)
                category = c.toDictionary();
        if (!category)
            category = context->categoryController()->addWithName(categoryTitle);
        DictionaryPtr record = Record::create(category, context->clock());
        for (const auto& [key, value] : fields)
            record->insert(key, Value(value));
        context->recordController()->addObject(record);
    }

    // Records whose values hold what delimited text finds hard: quotes, separators, line
    // breaks, surrounding spaces, markup and non-ASCII text.
    MyDocument* documentWithHardValues()
    {
        MyDocument* doc = track(newProtectedDocument());
        addRecord(doc, QStringLiteral("Money"),
                  {{RecordKey::name, QStringLiteral("Bank")},
                   {RecordKey::url, QStringLiteral("https://bank.example/?a=1&b=2")},
                   {RecordKey::account, QStringLiteral("  spaced  ")},
                   {RecordKey::userID, QStringLiteral("\u00FCser")},
                   {RecordKey::password, QStringLiteral("s3\"cr,et")},
                   {RecordKey::pin, QStringLiteral("0042")},
                   {RecordKey::security, QStringLiteral("Q: \"pet\"?")},
                   {RecordKey::email, QStringLiteral("a@b.example")},
                   {RecordKey::note, QStringLiteral("line 1\nline 2\n")}});
        addRecord(doc, QStringLiteral("Web; Mail"),
                  {{RecordKey::name, QStringLiteral("Mail \U0001F511")},
                   {RecordKey::password, QStringLiteral("\"\"")},
                   {RecordKey::note, QStringLiteral("He said \"hi\",\nthen <b>left</b>")}});
        addRecord(doc, QStringLiteral("Money"), {{RecordKey::name, QStringLiteral("Card")}});
        return doc;
    }
};

TEST_F(ImportExportTest, ImportFromAFileOfAnotherProgramThroughTheMappingSheet)
{
    MyDocument* doc = track(newProtectedDocument());
    doc->updateChangeCount(DocumentChangeType::Cleared);
    ASSERT_FALSE(doc->isDocumentEdited());

    ImportSettingsPanel* sheet =
        startImport(doc, QStringLiteral(KEYMORA_TEST_DATA_DIR "/import/password_manager_export.csv"));
    ASSERT_TRUE(sheet) << "the mapping sheet is on the document window";
    // "Group","Title","Username","Password","URL","Notes": every name is known.
    useTool(sheet, ImportSettingsPanel::fromFirstRowToolTitle());
    auto* manager = qobject_cast<MyDataImportManager*>(doc->importExport()->myDataImportManager());
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->numberOfImportedFields(), 6);
    clickImport(sheet);

    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    const std::map<QString, Fields> records = recordsByName(doc);
    ASSERT_EQ(records.size(), 5u);
    const Fields& mail = records.at(QStringLiteral("Mail"));
    EXPECT_EQ(mail.at(kCategory), "Web");
    EXPECT_EQ(mail.at(RecordKey::userID), "alice@example.org");
    EXPECT_EQ(mail.at(RecordKey::password), "pa\"ss,word");
    EXPECT_EQ(mail.at(RecordKey::url), "https://mail.example.org");
    EXPECT_EQ(mail.at(RecordKey::note), "first line\nsecond line");
    const Fields& bank = records.at(QStringLiteral("Caf\u00E9 cr\u00E8me"));
    EXPECT_EQ(bank.at(kCategory), "Bank");
    EXPECT_EQ(bank.at(RecordKey::password), QStringLiteral("\u00FC\u00F1\u00EE\u00E7\u00F8d\u00E9 \u20AC \U0001F511"));
    EXPECT_EQ(bank.at(RecordKey::note), "He said \"hi\",\nthen\nleft");
    EXPECT_FALSE(records.at(QStringLiteral("No group")).at(kCategory).isEmpty())
        << "an empty category gets the category a new record would get";
    EXPECT_EQ(records.at(QStringLiteral("Semi;colon")).at(kCategory), "Work;Team");
    EXPECT_EQ(records.at(QStringLiteral("Quotes only")).at(RecordKey::password), "\"\"");

    QStringList titles;
    for (const Value& c : *doc->context()->myCategoryArray())
        titles << Category::title(c.toDictionary());
    EXPECT_EQ(titles.count("Web"), 1) << "two records naming a new title share one new category";
    EXPECT_FALSE(anyRecordHasCategoryName(doc));
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->context()->recordController()->arrangedCount(), 5) << "the table shows them";
}

// The categories of the document, each with the names of the records it lists, and every
// record's link to its category.
std::map<QString, QStringList> categoryListing(MyDocument* doc)
{
    std::map<QString, QStringList> listing;
    for (const Value& c : *doc->context()->myCategoryArray()) {
        const DictionaryPtr category = c.toDictionary();
        QStringList names;
        for (const Value& r : *Category::records(category))
            names << r.toDictionary()->value(RecordKey::name).toString();
        names.sort();
        EXPECT_EQ(Category::recordCount(category), category->value(CategoryKey::howManyUsingThis).toInt64())
            << Category::title(category).toStdString();
        listing[Category::title(category)] = names;
    }
    for (const Value& r : *doc->content()->records()) {
        const DictionaryPtr record = r.toDictionary();
        EXPECT_TRUE(Category::containsRecord(Record::category(record), record))
            << record->value(RecordKey::name).toString().toStdString();
    }
    return listing;
}

QString undoTitle(MyDocument* doc, const QString& action)
{
    UserInterfaceItem item(action, 0);
    return doc->validateUserInterfaceItem(item) ? item.title() : QString();
}

// A KeePassXC CSV export, its header mapped by "Assign from Field Names" alone, imported
// into a saved document; one Edit > Undo takes the whole import back (records, the
// categories it made, the edited state), Redo brings it again.
TEST_F(ImportExportTest, AKeePassXCExportMappedByItsHeaderAndTakenBackByOneUndo)
{
    MyDocument* doc = savedDocument();
    ASSERT_FALSE(doc->isDocumentEdited());
    const QStringList namesBefore = recordNames(doc);
    const std::map<QString, QStringList> listingBefore = categoryListing(doc);

    ImportSettingsPanel* sheet =
        startImport(doc, QStringLiteral(KEYMORA_TEST_DATA_DIR "/import/keepassxc_2_7_export.csv"));
    ASSERT_TRUE(sheet);
    auto* manager = qobject_cast<MyDataImportManager*>(doc->importExport()->myDataImportManager());
    ASSERT_TRUE(manager);
    auto* importButton = sheet->findChild<QPushButton*>(QStringLiteral("doImportButton"));
    EXPECT_FALSE(importButton->isEnabled()) << "nothing is mapped yet";
    useTool(sheet, ImportSettingsPanel::fromFirstRowToolTitle());
    std::vector<int> destinations;
    for (const auto& column : manager->destFieldArray())
        destinations.push_back(column.destination);
    // "Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"
    EXPECT_EQ(destinations, (std::vector<int>{Dest::Category, Dest::Name, Dest::UserID, Dest::Password, Dest::Url,
                                              Dest::Note, 0, 0, 0, 0}));
    EXPECT_TRUE(importButton->isEnabled());
    clickImport(sheet);

    const std::map<QString, Fields> records = recordsByName(doc);
    ASSERT_EQ(records.size(), std::size_t(namesBefore.size() + 4));
    const Fields& mail = records.at(QStringLiteral("Webmail"));
    EXPECT_EQ(mail.at(kCategory), "Root/Web");
    EXPECT_EQ(mail.at(RecordKey::userID), "alice@example.org");
    EXPECT_EQ(mail.at(RecordKey::password), "pa\"ss,word");
    EXPECT_EQ(mail.at(RecordKey::url), "https://mail.example.org");
    EXPECT_EQ(mail.at(RecordKey::note), "Recovery codes:\n1111-2222\n3333-4444");
    EXPECT_EQ(records.at(QStringLiteral("Caf\u00E9 Bank")).at(RecordKey::password),
              QStringLiteral("\u00FC\u00F1\u00EE\u00E7\u00F8d\u00E9 \u20AC"));
    EXPECT_EQ(records.at(QStringLiteral("Router")).at(kCategory), "Root");
    EXPECT_TRUE(doc->isDocumentEdited());
    const std::map<QString, QStringList> listingAfter = categoryListing(doc);
    EXPECT_EQ(listingAfter.at(QStringLiteral("Root/Web")), (QStringList{"Forum", "Webmail"}));

    EXPECT_EQ(undoTitle(doc, StandardCommand::undo), QStringLiteral("Undo Import"));
    doc->performAction(StandardCommand::undo, nullptr);
    settle();
    EXPECT_EQ(recordNames(doc), namesBefore);
    EXPECT_EQ(categoryListing(doc), listingBefore) << "the categories the import made are gone";
    EXPECT_FALSE(doc->isDocumentEdited()) << "the document is as it was saved";
    EXPECT_EQ(doc->context()->recordController()->arrangedCount(), namesBefore.size());
    EXPECT_EQ(doc->categoryManagement()->categorySubMenuTitles().size(), qsizetype(listingBefore.size()));

    EXPECT_EQ(undoTitle(doc, StandardCommand::redo), QStringLiteral("Redo Import"));
    doc->performAction(StandardCommand::redo, nullptr);
    settle();
    EXPECT_EQ(recordsByName(doc), records);
    EXPECT_EQ(categoryListing(doc), listingAfter);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_FALSE(anyRecordHasCategoryName(doc));

    // Saved after an undo, the file holds none of the import.
    doc->performAction(StandardCommand::undo, nullptr);
    settle();
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    settle();
    EXPECT_EQ(recordNames(again), namesBefore);
    EXPECT_EQ(categoryListing(again), listingBefore);
}

// With no column that leads to a field, Import is not offered and nothing is made: not for
// an empty file, a file whose columns are all left out, nor one whose only choices lead
// nowhere. Cancel then leaves the document as it was.
TEST_F(ImportExportTest, AnImportWithNothingMappedIsNotOffered)
{
    MyDocument* doc = savedDocument();
    const QStringList namesBefore = recordNames(doc);
    struct Case {
        QByteArray text;
        std::vector<int> picks;
    };
    const Case cases[] = {
        {"", {}},
        {"a,b\nc,d\n", {}},
        {"a,b\nc,d\n", {1, 1}}, // the second fixed item leads to no field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString file = dir.filePath(QStringLiteral("unmapped.csv"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
        }
        ImportSettingsPanel* sheet = startImport(doc, file);
        ASSERT_TRUE(sheet);
        for (std::size_t i = 0; i < c.picks.size(); ++i)
            pick(sheet, int(i), c.picks[i]);
        auto* importButton = sheet->findChild<QPushButton*>(QStringLiteral("doImportButton"));
        EXPECT_FALSE(importButton->isEnabled());
        // The sheet's default button, and the action sent anyway, import nothing.
        QTest::keyClick(sheet, Qt::Key_Return);
        qobject_cast<MyDataImportManager*>(doc->importExport()->myDataImportManager())->DoImport();
        settle();
        EXPECT_EQ(mappingSheet(doc), sheet) << "the sheet stays";
        sheet->findChild<QPushButton*>(QStringLiteral("cancelImportButton"))->click();
        settle();
        EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
        EXPECT_EQ(recordNames(doc), namesBefore);
        EXPECT_FALSE(doc->isDocumentEdited());
    }
}

// A file of more short lines than one import makes into records is refused with its count
// before a record is built; the record typed before it, not yet saved, stays.
TEST_F(ImportExportTest, AnImportOfTooManyLinesIsRefusedAndTheDocumentKeepsItsRecords)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    settle();
    typeInto(doc->windowParts()->detailPane()->nameField(), QStringLiteral("Typed"));
    ASSERT_TRUE(doc->isDocumentEdited());
    const QStringList namesBefore = recordNames(doc);
    ASSERT_TRUE(namesBefore.contains("Typed"));

    const qsizetype lines = QXDataImportManager::kMaxImportedRecords + 1;
    const QString file = dir.filePath(QStringLiteral("commas.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(",,,,,,,,,\n").repeated(lines));
    }
    EXPECT_EQ(startImport(doc, file), nullptr) << "no mapping sheet";
    auto* box = qobject_cast<QMessageBox*>(Sheets::attachedSheet(doc->window()));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->informativeText().contains(QString::number(lines))) << box->informativeText().toStdString();
    box->accept();
    settle();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_EQ(recordNames(doc), namesBefore);
    EXPECT_TRUE(doc->isDocumentEdited());
    auto* manager = qobject_cast<MyDataImportManager*>(doc->importExport()->myDataImportManager());
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->outsideDataArray()->isEmpty());
    EXPECT_TRUE(manager->lines().empty());
}

TEST_F(ImportExportTest, ExportAllAndShownRecordsReadBackByPythonsCsvModule)
{
    if (!pythonAvailable())
        GTEST_SKIP() << "python3 (" KEYMORA_PYTHON3 ") could not be started";
    MyDocument* doc = documentWithHardValues();
    const QStringList header{"Category", "Name", "Url", "Account", "User ID",
                             "Password", "Pin",  "Security", "Email", "Note"};
    const auto rowOf = [](const Fields& f) {
        return QStringList{f.at(kCategory),          f.at(RecordKey::name),     f.at(RecordKey::url),
                           f.at(RecordKey::account), f.at(RecordKey::userID),   f.at(RecordKey::password),
                           f.at(RecordKey::pin),     f.at(RecordKey::security), f.at(RecordKey::email),
                           f.at(RecordKey::note)};
    };
    std::vector<QStringList> stored{header};
    for (const Value& r : *doc->content()->records())
        stored.push_back(rowOf(fieldsOf(r.toDictionary())));

    const QString all = dir.filePath(QStringLiteral("all.csv"));
    const SavePanelOptions request = exportThrough(doc, Cmd::exportAllToTextFile, all);
    EXPECT_EQ(request.suggestedName, "Untitled Export");
    EXPECT_EQ(request.window, doc->window());
    EXPECT_EQ(csvRows(all), stored) << "every value exactly, in stored order";
    EXPECT_TRUE(doc->importExport()->exportMgr());

    // The shown records: a filter and an order of the table.
    ArrayController* shown = doc->context()->recordController();
    shown->setFilterPredicate([](const DictionaryPtr& r) { return r->value(RecordKey::name).toString() != "Bank"; });
    shown->setSortDescriptors({{RecordKey::name, false, ArrayController::Comparison::Compare}});
    const QString some = dir.filePath(QStringLiteral("shown.csv"));
    exportThrough(doc, Cmd::exportToTextFile, some);
    const std::vector<QStringList> rows = csvRows(some);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], QStringLiteral("Mail \U0001F511"));
    EXPECT_EQ(rows[2][1], "Card");
}

TEST_F(ImportExportTest, RoundTripQuotedCsvExportThenImportGivesTheSameRecords)
{
    MyDocument* source = documentWithHardValues();
    const QString path = dir.filePath(QStringLiteral("round trip.csv"));
    exportThrough(source, Cmd::exportAllToTextFile, path);

    MyDocument* target = track(newProtectedDocument());
    ImportSettingsPanel* sheet = startImport(target, path);
    ASSERT_TRUE(sheet);
    useTool(sheet, ImportSettingsPanel::fromFirstRowToolTitle());
    auto* manager = qobject_cast<MyDataImportManager*>(target->importExport()->myDataImportManager());
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->numberOfImportedFields(), 10) << "the header row names every field";
    clickImport(sheet);

    EXPECT_EQ(recordsByName(target), recordsByName(source));
    EXPECT_TRUE(target->isDocumentEdited());
    EXPECT_FALSE(anyRecordHasCategoryName(target));
}

TEST_F(ImportExportTest, EnabledRules)
{
    MyDocument* doc = savedDocument();
    const auto enabled = [&](const QString& action) {
        UserInterfaceItem item(action, 0);
        return doc->validateUserInterfaceItem(item);
    };
    EXPECT_TRUE(enabled(Cmd::importFromTextFile));
    EXPECT_TRUE(enabled(Cmd::exportToTextFile));
    EXPECT_TRUE(enabled(Cmd::exportAllToTextFile));

    // Nothing shown: nothing for the shown export; every record may still go.
    doc->context()->recordController()->setFilterPredicate([](const DictionaryPtr&) { return false; });
    EXPECT_FALSE(enabled(Cmd::exportToTextFile));
    EXPECT_TRUE(enabled(Cmd::exportAllToTextFile));
    doc->context()->recordController()->setFilterPredicate({});

    // Without import and export services the commands would do nothing: disabled.
    {
        const ImportExportServices::Factory installed = ImportExportServices::setFactory({});
        MyDocument* bare = track(newProtectedDocument());
        for (const QString& action : {Cmd::importFromTextFile, Cmd::exportAllToTextFile}) {
            UserInterfaceItem item(action, 0);
            EXPECT_FALSE(bare->validateUserInterfaceItem(item)) << action.toStdString();
        }
        ImportExportServices::setFactory(installed);
    }

    doc->lockAutomatically();
    settle();
    ASSERT_TRUE(doc->isEncrypted());
    for (const QString& action : {Cmd::importFromTextFile, Cmd::exportToTextFile, Cmd::exportAllToTextFile})
        EXPECT_FALSE(enabled(action)) << action.toStdString();
    // A command sent anyway while locked shows nothing.
    FakeFilePanels panels;
    for (const QString& action : {Cmd::importFromTextFile, Cmd::exportToTextFile, Cmd::exportAllToTextFile})
        doc->performAction(action, nullptr);
    settle();
    EXPECT_TRUE(panels.openRequests.isEmpty());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
}

TEST_F(ImportExportTest, LockDuringTheMappingSheetEndsItAndImportsNothing)
{
    MyDocument* doc = savedDocument();
    const QStringList before = recordNames(doc);
    const QString path = dir.filePath(QStringLiteral("two.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Name,Password\nNew One,pw1\nNew Two,pw2\n");
    }
    ImportSettingsPanel* sheet = startImport(doc, path);
    ASSERT_TRUE(sheet);
    useTool(sheet, ImportSettingsPanel::fromFirstRowToolTitle());
    auto* manager = qobject_cast<MyDataImportManager*>(doc->importExport()->myDataImportManager());
    ASSERT_TRUE(manager);

    doc->lockAutomatically();
    settle();
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr) << "no sheet stays on a locked window";
    EXPECT_TRUE(manager->lines().empty()) << "the line table, which may hold passwords, is emptied";

    doc->submitPasswordToDecrypt(kPassword);
    settle();
    ASSERT_FALSE(doc->isEncrypted());
    EXPECT_EQ(recordNames(doc), before);
    EXPECT_FALSE(anyRecordHasCategoryName(doc));
    EXPECT_FALSE(doc->isDocumentEdited());
}

// A generated document of some thousands of records, sorted by name descending, takes an
// import whose records sort far down the table: the first imported record the table shows
// (under its sort and search filter, not the first of the file) is selected and its row
// shown whole, also after Undo and Redo; when the filter shows none of them, the selection
// stays where it was.
TEST_F(ImportExportTest, TheFirstImportedRecordTheTableShowsIsSelectedAndScrolledIntoView)
{
    constexpr int kRecordCount = 3000;
    const auto nameOf = [](int i) { return QStringLiteral("Record %1").arg(i, 4, 10, QLatin1Char('0')); };
    {
        const DictionaryPtr category = Dictionary::create(
            {{CategoryKey::title, Value(QStringLiteral("Web"))}, {CategoryKey::uniqueID, Value(qint64{1})}});
        auto categories = Array::create();
        categories->append(Value(category));
        auto records = Array::create();
        for (int i = 0; i < kRecordCount; ++i) {
            auto r = Dictionary::create({{RecordKey::name, Value(nameOf(i))}});
            Record::setCategory(r, category);
            Category::records(category)->append(Value(r));
            records->append(Value(r));
        }
        Category::updateCount(category);
        writeSortedByNameDescending(records, categories, path);
    }
    struct Case {
        const char* what;
        QString search;       // typed into the search field before the import
        QStringList imported; // the names in the file, in its order
        QString selected;     // the record selected after the import
    };
    const Case cases[] = {
        // The second of the file sorts first; both far below the top of the table.
        {"no filter", QString(), {"Record 1200x", "Record 1500x"}, "Record 1500x"},
        // The filter hides the first of the file; the one it shows lands past the first screen.
        {"filter shows one", QStringLiteral("Record 07"), {"Record 1300y", "Record 0701y"}, "Record 0701y"},
        // Nothing imported shows: the search's first hit stays selected.
        {"filter shows none", QStringLiteral("Record 07"), {"Record 1300z", "Record 2000z"}, "Record 0799"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MyDocument* doc = reopen();
        doc->window()->resize(900, 600);
        settle();
        doc->submitPasswordToDecrypt(kPassword);
        settle();
        ASSERT_FALSE(doc->isEncrypted());
        FilteringArrayController* records = doc->context()->recordController();
        const auto selectedName = [records] {
            const DictionaryPtr record = records->firstSelectedObject();
            return record ? record->value(RecordKey::name).toString() : QStringLiteral("(none)");
        };
        if (!c.search.isEmpty())
            QTest::keyClicks(doc->windowParts()->toolbarSearchField(), c.search);
        settle();
        ASSERT_EQ(selectedName(), nameOf(c.search.isEmpty() ? kRecordCount - 1 : 799));
        QScrollBar* bar = doc->windowParts()->myTableView()->verticalScrollBar();
        bar->setValue(bar->minimum());

        const QString file = dir.filePath(QStringLiteral("%1.csv").arg(QString::fromLatin1(c.what)));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Name,Password\n" + c.imported.join(QStringLiteral(",pw\n")).toUtf8() + ",pw\n");
        }
        ImportSettingsPanel* sheet = startImport(doc, file);
        ASSERT_TRUE(sheet);
        useTool(sheet, ImportSettingsPanel::fromFirstRowToolTitle());
        clickImport(sheet);
        ASSERT_EQ(doc->content()->records()->size(), std::size_t(kRecordCount + c.imported.size()));
        EXPECT_EQ(selectedName().toStdString(), c.selected.toStdString());
        EXPECT_TRUE(selectedRowWhollyInView(doc));

        // Redo selects and shows it again, wherever the table was left.
        doc->performAction(StandardCommand::undo, nullptr);
        settle();
        records->setSelectionIndex(0);
        bar->setValue(bar->minimum());
        doc->performAction(StandardCommand::redo, nullptr);
        settle();
        ASSERT_EQ(doc->content()->records()->size(), std::size_t(kRecordCount + c.imported.size()));
        EXPECT_EQ(selectedName().toStdString(), c.selected.toStdString());
        EXPECT_TRUE(selectedRowWhollyInView(doc));
    }
}

} // namespace
