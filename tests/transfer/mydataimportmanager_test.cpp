// Importing into a document model through the manager and its mapping sheet: files written
// by other programs arrive with every field intact, the record template, the hand-back, and
// the ways an import ends without records (cancel, lock, unreadable file).

#include "import_fixture.h"

#include "support/fake_importer.h"
#include "transfer/delimited_text_splitter.h"
#include "transfer/import_column_model.h"
#include "transfer/qxsmartstringfilereader.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

QString fixture(const QString& name)
{
    return QDir(QStringLiteral(KEYMORA_TEST_DATA_DIR "/import")).filePath(name);
}

// The rows Python's csv module reads from a fixture, with line ends made single line
// feeds as the importer makes them.
std::vector<QStringList> expectedRows(const QString& name)
{
    QFile f(fixture(name + ".expected.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<QStringList> rows;
    for (const auto& row : QJsonDocument::fromJson(f.readAll()).array()) {
        QStringList fields;
        for (const auto& field : row.toArray()) {
            QString text = field.toString();
            fields << QXSmartStringFileReader::replaceStringWithNewline(text);
        }
        rows.push_back(fields);
    }
    return rows;
}

class MyDataImportManagerTest : public ImportFixture {};

TEST_F(MyDataImportManagerTest, FilesWrittenByOtherProgramsArriveIntact)
{
    struct Case {
        QString file;
        int format;
        qint32 encoding;
    };
    const Case cases[] = {
        {"python_csv_minimal.csv", 0, 0},
        {"password_manager_export.csv", 0, 0},
        {"utf16_bom_semicolon.csv", 0, 0},
        {"utf16_bom_semicolon.csv", 3, QXSmartStringFileReader::UTF16},
        {"mac_roman.csv", 0, 0},
        {"mac_roman.csv", 2, QXSmartStringFileReader::MacOSRoman},
        // KeePassXC's export with a key of 38 lines in a note, and a two-column file with a
        // note over three lines: comma, by detection.
        {"keepassxc_ssh_key.csv", 0, 0},
        {"two_columns_note.csv", 0, 0},
        // Tab-separated UTF-16 without a byte-order mark, all guessed.
        {"utf16le_no_bom.tsv", 0, 0},
        {"windows_1252.csv", 0, QXSmartStringFileReader::WindowsLatin1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const std::vector<QStringList> rows = expectedRows(c.file);
        const qsizetype before = qsizetype(doc.myArray()->size());
        load(fixture(c.file), c.format, c.encoding);
        ASSERT_TRUE(attachedPanel());
        ASSERT_EQ(entriesOf(manager->lines()), rows);

        EXPECT_EQ(attachedPanel()->findChild<QLabel*>("currentRecordLabel")->text(),
                  QStringLiteral("Line 1 of %1").arg(rows.size()));

        // Every column into a text field (the nine there are), the first line skipped.
        const std::vector<int> textFields{Dest::Name, Dest::Account, Dest::UserID, Dest::Password, Dest::Pin,
                                          Dest::Note,  Dest::Url,     Dest::Email,  Dest::Security};
        const QString keys[] = {RecordKey::name, RecordKey::account, RecordKey::userID,
                                RecordKey::password, RecordKey::pin, RecordKey::note,
                                RecordKey::url,  RecordKey::email,   RecordKey::security};
        std::vector<int> all = textFields;
        all.resize(rows.front().size());
        choose(all);
        manager->setDoNotImportFirstRecord(true);
        manager->DoImport();
        settle();
        ASSERT_EQ(qsizetype(doc.myArray()->size()), before + qsizetype(rows.size()) - 1);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const DictionaryPtr record = doc.myArray()->at(std::size_t(before) + r - 1).toDictionary();
            for (qsizetype k = 0; k < rows[r].size() && std::size_t(k) < textFields.size(); ++k)
                EXPECT_EQ(record->value(keys[k]).toString(), rows[r].at(k)) << "row " << r << " field " << k;
        }
    }
    expectLinksConsistent();
}

// A KeePassXC export whose note holds a private key: the sheet shows its records, not its
// lines, and the preview of the key's record shows the whole note in its one column.
TEST_F(MyDataImportManagerTest, AKeyInANoteStaysInItsRecordOnTheSheet)
{
    const std::vector<QStringList> rows = expectedRows("keepassxc_ssh_key.csv");
    load(fixture("keepassxc_ssh_key.csv"));
    ImportSettingsPanel* panel = attachedPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<QLabel*>("currentRecordLabel")->text(), "Line 1 of 4");
    EXPECT_EQ(manager->destFieldArray().size(), 10u);
    panel->findChild<QPushButton*>("nextRecordButton")->click();
    panel->findChild<QPushButton*>("nextRecordButton")->click();
    EXPECT_EQ(panel->findChild<QLabel*>("currentRecordLabel")->text(), "Line 3 of 4");
    const QString note = rows[2].at(5);
    ASSERT_EQ(note.count(u'\n'), 37) << "a key of 38 lines";
    ImportColumnModel* model = panel->columnModel();
    EXPECT_EQ(model->index(1, ImportColumnModel::ValueColumn).data().toString(), "Build server");
    EXPECT_EQ(model->index(5, ImportColumnModel::ValueColumn).data().toString(),
              ImportColumnModel::previewText(note));
    EXPECT_EQ(model->index(6, ImportColumnModel::ValueColumn).data().toString(), "");
    EXPECT_EQ(model->index(7, ImportColumnModel::ValueColumn).data().toString(), "30");

    choose({Dest::Category, Dest::Name, Dest::UserID, Dest::Password, Dest::Url, Dest::Note});
    manager->setDoNotImportFirstRecord(true);
    manager->DoImport();
    settle();
    ASSERT_EQ(doc.myArray()->size(), 3u);
    const DictionaryPtr server = recordNamed("Build server");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->value(RecordKey::note).toString(), note);
    EXPECT_EQ(Category::title(Record::category(server)), "Root/Servers");
    EXPECT_EQ(recordNamed("Bank, savings")->value(RecordKey::password).toString(), "p\"w,1;2");
    expectLinksConsistent();
}

// A file from Windows, read as Mac OS Roman by the guess, is read again when a Western
// encoding is chosen on the sheet: the preview then shows its letters, the columns keep their
// destinations, and the records take the text as the file meant it. An encoding the file is
// not in is reported and the file comes back as it was read before.
TEST_F(MyDataImportManagerTest, TheSheetsEncodingChoiceReadsTheFileAgain)
{
    load(fixture("windows_1252.csv"));
    ImportSettingsPanel* panel = attachedPanel();
    ASSERT_TRUE(panel);
    auto* encodings = panel->findChild<QComboBox*>("fileEncodingPopup");
    ASSERT_TRUE(encodings);
    EXPECT_EQ(encodings->currentText(), "Automatic");
    ImportColumnModel* model = panel->columnModel();
    const auto preview = [&] {
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, ImportColumnModel::ValueColumn).data().toString();
        return shown;
    };
    panel->findChild<QPushButton*>("nextRecordButton")->click();
    // The guess keeps its order: not UTF-8, so Mac OS Roman, where 0xE9 is E with grave and
    // 0x80 A with diaeresis.
    EXPECT_EQ(preview().value(0), "Caf\u00c8");
    EXPECT_TRUE(preview().value(1).startsWith("\u00c4100")) << preview().value(1).toStdString();
    choose({Dest::Name, Dest::Password, Dest::Note});

    const auto chooseEncoding = [&](const QString& title) {
        const int index = encodings->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        encodings->setCurrentIndex(index);
        emit encodings->activated(index); // as the user's choice in the pop-up
    };
    struct Case {
        QString title;
        QStringList secondLine;
    };
    const Case cases[] = {
        {"Western (ISO Latin 1)",
         {"Caf\u00e9", "\u0080100 \u00e0 la carte", "na\u00efve \u0096 \u0093quoted\u0094"}},
        {"Western (Windows Latin 1)",
         {"Caf\u00e9", "\u20ac100 \u00e0 la carte", "na\u00efve \u2013 \u201cquoted\u201d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        chooseEncoding(c.title);
        settle();
        ASSERT_EQ(attachedPanel(), panel) << "the sheet is back";
        EXPECT_EQ(encodings->currentText(), c.title);
        EXPECT_EQ(panel->findChild<QLabel*>("currentRecordLabel")->text(), "Line 1 of 3");
        panel->findChild<QPushButton*>("nextRecordButton")->click();
        EXPECT_EQ(preview(), c.secondLine);
        EXPECT_EQ(manager->numberOfImportedFields(), 3) << "the destinations stay";
    }

    // UTF-8 cannot read it: the alert says so, and the file comes back as Windows Latin 1.
    chooseEncoding("UTF-8");
    settle();
    auto* box = qobject_cast<QMessageBox*>(Sheets::attachedSheet(window.get()));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), "The text is not valid UTF-8. It is shown again as it was read before.");
    box->accept();
    settle();
    ASSERT_EQ(attachedPanel(), panel);
    EXPECT_EQ(encodings->currentText(), "Western (Windows Latin 1)");
    EXPECT_EQ(manager->numberOfImportedFields(), 3);

    changes.clear();
    manager->setDoNotImportFirstRecord(true);
    manager->DoImport();
    settle();
    const std::vector<QStringList> rows = expectedRows("windows_1252.csv");
    ASSERT_EQ(doc.myArray()->size(), 2u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const DictionaryPtr record = recordNamed(rows[r].at(0));
        ASSERT_TRUE(record) << r;
        EXPECT_EQ(record->value(RecordKey::password).toString(), rows[r].at(1));
        EXPECT_EQ(record->value(RecordKey::note).toString(), rows[r].at(2));
    }
    EXPECT_EQ(changes, std::vector<int>{int(DocumentChangeType::Done)});
}

// The shape other password managers export, mapped by the first line and the pop-ups.
TEST_F(MyDataImportManagerTest, HeaderRowMappedFromTheFirstLineAndThePopUps)
{
    load(fixture("password_manager_export.csv"));
    ASSERT_TRUE(attachedPanel());
    manager->tryAssignFromFirstRow();
    // "Password" and "URL" equal descriptor titles in another letter case; "Group", "Title",
    // "Username" and "Notes" are the names other programs give those fields.
    std::vector<int> destinations;
    for (const auto& column : manager->destFieldArray())
        destinations.push_back(column.destination);
    EXPECT_EQ(destinations,
              (std::vector<int>{Dest::Category, Dest::Name, Dest::UserID, Dest::Password, Dest::Url, Dest::Note}));
    EXPECT_TRUE(manager->doNotImportFirstRecord());
    EXPECT_EQ(manager->numberOfImportedFields(), 6);

    // A choice in a pop-up still moves a destination from one column to another.
    manager->dataLoadingPopUpSelected(2, Dest::Name);
    settle();
    EXPECT_EQ(manager->destFieldArray()[1].destination, 0);
    manager->dataLoadingPopUpSelected(1, Dest::Name);
    manager->dataLoadingPopUpSelected(2, Dest::UserID);
    settle();
    EXPECT_EQ(manager->numberOfImportedFields(), 6);
    changes.clear();
    attachedPanel()->findChild<QPushButton*>("doImportButton")->click();
    EXPECT_TRUE(changes.empty()); // the hand-back waits for a later pass
    EXPECT_TRUE(doc.myArray()->isEmpty());
    settle();
    EXPECT_EQ(changes, std::vector<int>{int(DocumentChangeType::Done)});
    ASSERT_EQ(doc.myArray()->size(), 5u);

    const DictionaryPtr mail = recordNamed("Mail");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->value(RecordKey::password).toString(), "pa\"ss,word");
    EXPECT_EQ(mail->value(RecordKey::note).toString(), "first line\nsecond line");
    EXPECT_EQ(mail->value(RecordKey::url).toString(), "https://mail.example.org");
    EXPECT_EQ(mail->value(RecordKey::userID).toString(), "alice@example.org");
    EXPECT_EQ(Category::title(Record::category(mail)), "Web");
    EXPECT_EQ(Record::category(recordNamed("Quotes only")), Record::category(mail));
    EXPECT_EQ(Category::title(Record::category(recordNamed("Semi;colon"))), "Work;Team");
    EXPECT_EQ(recordNamed("Caf\u00e9 cr\u00e8me")->value(RecordKey::note).toString(),
              "He said \"hi\",\nthen\nleft");
    // The record without a group went where a new record goes.
    EXPECT_TRUE(Record::category(recordNamed("No group")));
    for (const Value& v : *doc.myArray())
        EXPECT_FALSE(v.toDictionary()->contains(RecordKey::categoryNAME));
    expectLinksConsistent();
    EXPECT_TRUE(manager->lines().empty());
}

TEST_F(MyDataImportManagerTest, RecordTemplateAndShortLines)
{
    load(writeFile("short.csv", "Alpha,pw1,note\n,pw2\nGamma\n"));
    choose({Dest::Name, Dest::Password, Dest::Note});
    manager->DoImport();
    settle();
    ASSERT_EQ(doc.myArray()->size(), 3u);
    const DictionaryPtr alpha = doc.myArray()->at(0).toDictionary();
    EXPECT_EQ(alpha->value(RecordKey::password).toString(), "pw1");
    const DictionaryPtr second = doc.myArray()->at(1).toDictionary();
    EXPECT_EQ(second->value(RecordKey::name).toString(), ""); // an empty field sets ""
    EXPECT_EQ(second->value(RecordKey::note).toString(), ""); // a missing one keeps the template
    const DictionaryPtr gamma = doc.myArray()->at(2).toDictionary();
    EXPECT_EQ(gamma->value(RecordKey::password).toString(), "");
    EXPECT_EQ(gamma->value(RecordKey::usageCount), Value(qint64(0)));
    EXPECT_TRUE(gamma->value(RecordKey::creationDate).isDate());
    EXPECT_TRUE(gamma->value(RecordKey::modificationDate).isDate());
    EXPECT_NE(gamma->value(RecordKey::creationDate), gamma->value(RecordKey::modificationDate));
    EXPECT_FALSE(gamma->contains(RecordKey::categoryNAME));
    EXPECT_EQ(gamma->size(), 13u); // the template's twelve keys and the category link

    // A file without a name column gives records named "New".
    load(writeFile("noname.csv", "a,b\n"), 2);
    choose({Dest::Password});
    manager->DoImport();
    settle();
    EXPECT_TRUE(recordNamed("New"));
}

TEST_F(MyDataImportManagerTest, DestinationsOutsideTheKeyTableImportNothing)
{
    load(writeFile("x.csv", "a,b,c\n"), 2);
    for (int d : {-1, 1, 12, 99})
        EXPECT_EQ(manager->fromIndexNumberToFieldKey(d), QString()) << d;
    manager->dataLoadingPopUpSelected(0, 1);  // the second fixed item
    manager->dataLoadingPopUpSelected(1, 12); // beyond the table
    manager->dataLoadingPopUpSelected(2, Dest::Name);
    settle();
    manager->DoImport();
    settle();
    ASSERT_EQ(doc.myArray()->size(), 1u);
    const DictionaryPtr record = doc.myArray()->at(0).toDictionary();
    EXPECT_EQ(record->value(RecordKey::name).toString(), "c");
    EXPECT_EQ(record->size(), 13u);
}

// The header line of other programs' exports, mapped by "Assign from Field Names": each known
// name to its field here in any letter case, the descriptor titles first, every destination
// to one column at most; a header that already matched the titles maps as it did.
TEST_F(MyDataImportManagerTest, AssignFromFieldNamesKnowsOtherProgramsHeaders)
{
    using namespace Dest;
    constexpr int Group = Dest::Category;
    struct Case {
        const char* program;
        QByteArray header;
        std::vector<int> destinations;
    };
    const Case cases[] = {
        {"KeePassXC", R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")",
         {Group, Name, UserID, Password, Url, Note, None, None, None, None}},
        {"Bitwarden", "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp",
         {Group, None, None, Name, Note, None, None, Url, UserID, Password, None}},
        {"LastPass", "url,username,password,totp,extra,name,grouping,fav",
         {Url, UserID, Password, None, Note, Name, Group, None}},
        {"1Password", "Title,Website,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes",
         {Name, Url, UserID, Password, None, None, None, None, Note}},
        {"a browser", "name,url,username,password,note", {Name, Url, UserID, Password, Note}},
        {"KeePass", R"("Account","Login Name","Password","Web Site","Comments")", {Account, UserID, Password, Url, Note}},
        {"any case", "TITLE,login,E-Mail,folder,NOTE,User,PIN", {Name, UserID, Email, Group, Note, None, Pin}},
        {"this program", "Category,Name,Url,Account,User ID,Password,Pin,Security,Email,Note",
         {Group, Name, Url, Account, UserID, Password, Pin, Security, Email, Note}},
        {"titles first", "Title,Name,Username,user id,Notes", {None, Name, None, UserID, Note}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        QByteArray line;
        for (std::size_t i = 0; i < c.destinations.size(); ++i)
            line += (i ? "," : "") + QByteArray::number(qulonglong(i));
        load(writeFile("export.csv", c.header + "\n" + line + "\n"), ImportFormat::Comma);
        ImportSettingsPanel* panel = attachedPanel();
        ASSERT_TRUE(panel);
        QComboBox* tools = panel->toolsPopUpButton();
        const int tool = tools->findText(ImportSettingsPanel::fromFirstRowToolTitle());
        ASSERT_GE(tool, 0);
        emit tools->activated(tool);
        settle();
        std::vector<int> destinations;
        for (const auto& column : manager->destFieldArray())
            destinations.push_back(column.destination);
        EXPECT_EQ(destinations, c.destinations);
        panel->reject();
        settle();
    }
}

// Cancel, the sheet's own close and a lock that ends the sheet all import nothing and
// leave no lines behind.
TEST_F(MyDataImportManagerTest, EndingTheSheetOtherwiseImportsNothing)
{
    const QString path = writeFile("a.csv", "secret,pw\n");
    const std::function<void()> enders[] = {
        [&] { attachedPanel()->findChild<QPushButton*>("cancelImportButton")->click(); },
        [&] { attachedPanel()->reject(); },
        [&] {
            doc.content()->setLocked(true); // what the automatic lock does to a window's sheets
            Sheets::endSheet(window.get(), kSheetClosedReturn);
        },
    };
    for (const auto& end : enders) {
        doc.content()->setLocked(false);
        load(path);
        ASSERT_TRUE(attachedPanel());
        choose({Dest::Name, Dest::Password});
        changes.clear();
        end();
        settle();
        EXPECT_FALSE(Sheets::attachedSheet(window.get()));
        EXPECT_TRUE(manager->lines().empty());
        EXPECT_TRUE(manager->outsideDataArray()->isEmpty());
        EXPECT_TRUE(changes.empty()); // no hand-back
        EXPECT_TRUE(doc.myArray()->isEmpty());
    }
}

TEST_F(MyDataImportManagerTest, ALockBeforeTheSheetOpensImportsNothing)
{
    startImport(writeFile("a.csv", "x,y\n"));
    doc.content()->setLocked(true); // locked before the file is read and the sheet comes up
    settle();
    EXPECT_FALSE(Sheets::attachedSheet(window.get()));
    EXPECT_TRUE(manager->lines().empty());

    // Locked while the sheet is shown, and the Import button pressed anyway.
    doc.content()->setLocked(false);
    load(writeFile("b.csv", "x,y\nz,w\n"));
    ASSERT_TRUE(attachedPanel());
    choose({Dest::Name});
    doc.content()->setLocked(true);
    manager->DoImport();
    settle();
    EXPECT_TRUE(doc.myArray()->isEmpty());
    EXPECT_TRUE(manager->lines().empty());
    EXPECT_TRUE(manager->outsideDataArray()->isEmpty());

    // A locked document starts no import at all.
    FakeFilePanels panels;
    import->importFromTextFile(window.get());
    EXPECT_TRUE(panels.openRequests.isEmpty());
}

// The records wait in the manager: a requester gone before the hand-back receives nothing,
// and the document never holds a record with categoryNAME.
TEST_F(MyDataImportManagerTest, RecordsReachTheDocumentOnlyAtTheHandBack)
{
    load(writeFile("a.csv", "Web,x\n"));
    choose({Dest::Category, Dest::Name});
    manager->DoImport();
    EXPECT_TRUE(doc.myArray()->isEmpty());
    ASSERT_EQ(manager->outsideDataArray()->size(), 1u);
    EXPECT_TRUE(manager->outsideDataArray()->at(0).toDictionary()->contains(RecordKey::categoryNAME));
    settle();
    EXPECT_TRUE(manager->outsideDataArray()->isEmpty());
    ASSERT_EQ(doc.myArray()->size(), 1u);

}

// The requester is held weakly and asked again when the hand-back runs.
TEST_F(MyDataImportManagerTest, HandBackGoesOnlyToARequesterThatIsStillThere)
{
    const QString path = writeFile("b.csv", "Web,y\n");
    FakeImporter stays;
    {
        MyDataImportManager shortLived(importFieldDescriptors(), window.get(), &stays);
        shortLived.loadDataFromFileForWin(path, window.get());
        waitForLoading(&shortLived);
        settle();
        shortLived.dataLoadingPopUpSelected(0, Dest::Name);
        shortLived.DoImport();
        EXPECT_EQ(shortLived.outsideDataArray()->size(), 1u);
    }
    // The manager is gone before its deferred hand-back: nothing arrives.
    settle();
    EXPECT_EQ(stays.handBacks, 0);

    FakeImporter importer;
    MyDataImportManager manager(importFieldDescriptors(), window.get(), &importer);
    manager.loadDataFromFileForWin(path, window.get());
    waitForLoading(&manager);
    settle();
    manager.dataLoadingPopUpSelected(0, Dest::Name);
    manager.DoImport();
    settle();
    EXPECT_EQ(importer.handBacks, 1);

    auto gone = std::make_unique<FakeImporter>();
    MyDataImportManager orphan(importFieldDescriptors(), window.get(), gone.get());
    orphan.loadDataFromFileForWin(path, window.get());
    waitForLoading(&orphan);
    settle();
    orphan.dataLoadingPopUpSelected(0, Dest::Name);
    orphan.DoImport();
    gone.reset(); // before the hand-back
    settle();
    EXPECT_EQ(orphan.outsideDataArray()->size(), 1u); // built, never taken

    // A requester that refuses records gets no mapping sheet.
    FakeImporter refusing;
    refusing.canTake = false;
    MyDataImportManager refused(importFieldDescriptors(), window.get(), &refusing);
    refused.loadDataFromFileForWin(path, window.get());
    waitForLoading(&refused);
    settle();
    EXPECT_FALSE(Sheets::attachedSheet(window.get()));
    refused.DoImport();
    settle();
    EXPECT_EQ(refused.outsideDataArray()->size(), 0u);
    EXPECT_EQ(refusing.handBacks, 0);
}

TEST_F(MyDataImportManagerTest, AFileThatCannotBeReadSaysWhy)
{
    struct Case {
        QString path;
        qint32 encoding;
        QString reason;
    };
    const Case cases[] = {
        {dir.filePath("missing.csv"), 0, "The file could not be found."},
        {dir.path(), 0, "It is a folder, not a file."},
        {writeFile("bad.csv", "a\xff"), QXSmartStringFileReader::UTF8, "The text is not valid UTF-8."},
    };
    for (const Case& c : cases) {
        load(c.path, 0, c.encoding);
        auto* box = qobject_cast<QMessageBox*>(Sheets::attachedSheet(window.get()));
        ASSERT_TRUE(box) << c.reason.toStdString();
        EXPECT_EQ(box->text(), QXDataImportManager::cannotReadMessage(c.path));
        EXPECT_EQ(box->informativeText(), c.reason);
        box->accept();
        settle();
        EXPECT_FALSE(Sheets::attachedSheet(window.get())); // no mapping sheet after it
        EXPECT_TRUE(manager->lines().empty());
    }
    EXPECT_TRUE(doc.myArray()->isEmpty());
}

// One stray quote on line 3 closes nothing: the sheet shows all six lines, the records after
// it arrive whole and the stray field keeps its quote.
TEST_F(MyDataImportManagerTest, AStrayQuoteLosesNoRecord)
{
    load(writeFile("stray.csv", "Name,Url,User ID,Password,Note\n"
                                "H2-1,https://h1.example,u1,p1,note1\n"
                                "H2-2,https://h2.example,u2,\"p2 unclosed,note2\n"
                                "H2-3,https://h3.example,u3,p3,note3\n"
                                "H2-4,https://h4.example,u4,p4,\"quoted note4\"\n"
                                "H2-5,https://h5.example,u5,p5,note5\n"));
    ImportSettingsPanel* panel = attachedPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<QLabel*>("currentRecordLabel")->text(), "Line 1 of 6");
    manager->tryAssignFromFirstRow();
    manager->DoImport();
    settle();
    ASSERT_EQ(doc.myArray()->size(), 5u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(recordNamed(QStringLiteral("H2-%1").arg(i))) << i;
    EXPECT_EQ(recordNamed("H2-2")->value(RecordKey::password).toString(), "\"p2 unclosed,note2");
    EXPECT_EQ(recordNamed("H2-2")->value(RecordKey::note).toString(), "");
    EXPECT_EQ(recordNamed("H2-3")->value(RecordKey::password).toString(), "p3");
    EXPECT_EQ(recordNamed("H2-4")->value(RecordKey::note).toString(), "quoted note4");
}

// A file with more columns than anyone maps is refused, with the count, before its fields
// are built; one with as many as can be mapped is offered on the sheet.
TEST_F(MyDataImportManagerTest, AFileWithTooManyColumnsIsRefusedWithItsCount)
{
    struct Case {
        QByteArray text;
        qsizetype columns;
    };
    const Case cases[] = {
        {QByteArray(1000, ',') + "\nname,pw\n", 1001},
        {QByteArray(300000, ','), 300001},
        {QByteArray(1000, '\t') + "\n", 1001},
    };
    for (const Case& c : cases) {
        const QString path = writeFile("wide.csv", c.text);
        load(path);
        auto* box = qobject_cast<QMessageBox*>(Sheets::attachedSheet(window.get()));
        ASSERT_TRUE(box) << c.columns;
        EXPECT_EQ(box->text(), QXDataImportManager::cannotReadMessage(path));
        EXPECT_TRUE(box->informativeText().contains(QString::number(c.columns)))
            << box->informativeText().toStdString();
        EXPECT_TRUE(box->informativeText().contains("1000"));
        box->accept();
        settle();
        EXPECT_FALSE(Sheets::attachedSheet(window.get()));
        EXPECT_TRUE(manager->lines().empty());
        EXPECT_TRUE(manager->destFieldArray().empty());
    }
    load(writeFile("widest.csv", QByteArray(999, ',') + "\n"));
    ASSERT_TRUE(attachedPanel());
    EXPECT_EQ(manager->destFieldArray().size(), 1000u);
    attachedPanel()->reject();
    settle();
}

// A value of a million characters shows shortened in the sheet's preview; the record keeps
// all of it.
TEST_F(MyDataImportManagerTest, LongValuesAreShortenedInThePreviewOnly)
{
    const QString longValue = QString(1000000, QLatin1Char('x')) + QStringLiteral("\U0001F511end");
    load(writeFile("long.csv", "Bank," + longValue.toUtf8() + ",\"two\nlines\"\n"), ImportFormat::Comma);
    ImportSettingsPanel* panel = attachedPanel();
    ASSERT_TRUE(panel);
    ImportColumnModel* model = panel->columnModel();
    const QString shown = model->index(1, ImportColumnModel::ValueColumn).data().toString();
    EXPECT_EQ(shown, QString(ImportColumnModel::kPreviewLength, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(model->index(2, ImportColumnModel::ValueColumn).data().toString(),
              QStringLiteral("two\u21B5lines"));
    // A character is never cut in two.
    const QString cut =
        ImportColumnModel::previewText(QString(ImportColumnModel::kPreviewLength - 1, QLatin1Char('y'))
                                       + QStringLiteral("\U0001F511 and more"));
    EXPECT_EQ(cut, QString(ImportColumnModel::kPreviewLength - 1, QLatin1Char('y')) + QChar(0x2026));
    choose({Dest::Name, Dest::Password, Dest::Note});
    manager->DoImport();
    settle();
    ASSERT_TRUE(recordNamed("Bank"));
    EXPECT_EQ(recordNamed("Bank")->value(RecordKey::password).toString(), longValue);
}

// The file is read on a thread of its own: the import returns to the event loop at once
// with the reading sheet on the window, so that the window and the sheet paint while a
// large file is read; the mapping sheet follows once the file is read and split.
TEST_F(MyDataImportManagerTest, TheReadingSheetShowsWhileTheFileIsRead)
{
    QByteArray large;
    for (int i = 0; i < 20000; ++i)
        large += "Record " + QByteArray::number(i) + ",https://example.com/" + QByteArray::number(i)
                 + ",user,pw\n";
    const QString path = writeFile("large.csv", large);
    MyDataImportManager importer(importFieldDescriptors(), window.get(), import.get());
    importer.loadDataFromFileForWin(path, window.get());
    // Back from the call before the file is read: its result comes on a later pass.
    auto* reading = Sheets::attachedSheet(window.get());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->objectName(), "loadingFileSheet");
    EXPECT_TRUE(reading->isVisible());
    auto* indicator = reading->findChild<QProgressBar*>("loadingFileSheetProgressIndicator");
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->maximum(), 0) << "a busy indicator, animated while the loop runs";
    EXPECT_TRUE(importer.isLoading());
    EXPECT_FALSE(reading->grab().isNull());

    waitForLoading(&importer);
    settle();
    ASSERT_TRUE(attachedPanel()) << "the reading sheet gave way to the mapping sheet";
    EXPECT_EQ(importer.lines().size(), 20000);
    EXPECT_EQ(importer.destFieldArray().size(), 4u);
    Sheets::endAllSheets(window.get());
    settle();
}

// A load the user can no longer use ends cleanly: a lock takes the reading sheet away and no
// mapping sheet follows; a manager that goes away while reading waits for the thread.
TEST_F(MyDataImportManagerTest, ALoadGivenUpWhileReadingLeavesNothing)
{
    const QString path = writeFile("a.csv", "secret,pw\nother,pw2\n");
    {
        MyDataImportManager locked(importFieldDescriptors(), window.get(), import.get());
        locked.loadDataFromFileForWin(path, window.get());
        ASSERT_TRUE(locked.isLoading());
        ASSERT_TRUE(Sheets::attachedSheet(window.get()));
        doc.content()->setLocked(true); // what the automatic lock does to a window's sheets
        Sheets::endAllSheets(window.get());
        waitForLoading(&locked);
        settle();
        EXPECT_FALSE(Sheets::attachedSheet(window.get()));
        EXPECT_TRUE(locked.lines().empty());
        doc.content()->setLocked(false);
    }

    FakeImporter importer;
    {
        MyDataImportManager goingAway(importFieldDescriptors(), window.get(), &importer);
        goingAway.loadDataFromFileForWin(path, window.get());
        EXPECT_TRUE(goingAway.isLoading());
    }
    settle();
    EXPECT_FALSE(Sheets::attachedSheet(window.get()));
    EXPECT_EQ(importer.handBacks, 0);

    // Loading again while a load is under way gives the first one up.
    MyDataImportManager twice(importFieldDescriptors(), window.get(), &importer);
    twice.loadDataFromFileForWin(writeFile("first.csv", "one,1\n"), window.get());
    twice.loadDataFromFileForWin(writeFile("second.csv", "two,2\nthree,3\n"), window.get());
    waitForLoading(&twice);
    settle();
    ASSERT_EQ(twice.lines().size(), 2);
    EXPECT_EQ(twice.lines().field(0, 0), u"two");
    ASSERT_TRUE(qobject_cast<ImportSettingsPanel*>(Sheets::attachedSheet(window.get())));
    EXPECT_EQ(Sheets::waitingSheetCount(window.get()), 0);
    Sheets::endAllSheets(window.get());
    settle();
}

// The reading sheet's Cancel (and Escape, which ends it the same way) gives the load up at
// once, without waiting for the file to be read: the sheet goes, no mapping sheet or alert
// follows when the reading thread ends, the document is as it was, and the same manager reads
// a file again afterwards. A manager that goes away right after a Cancel waits for its thread.
TEST_F(MyDataImportManagerTest, TheReadingSheetsCancelLeavesTheDocumentAsItWas)
{
    addRecord(QStringLiteral("Kept"), addCategory(QStringLiteral("Web")))
        ->insert(RecordKey::password, Value(QStringLiteral("old")));
    const QString path = writeFile("a.csv", "secret,pw\nother,pw2\n");
    const auto readingSheet = [&] {
        QDialog* sheet = Sheets::attachedSheet(window.get());
        EXPECT_TRUE(sheet && sheet->objectName() == "loadingFileSheet");
        return sheet;
    };
    const std::function<void(QDialog*)> enders[] = {
        [](QDialog* sheet) { sheet->findChild<QPushButton*>("cancelLoadingButton")->click(); },
        [](QDialog* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); },
    };
    for (const auto& end : enders) {
        changes.clear();
        MyDataImportManager importer(importFieldDescriptors(), window.get(), import.get());
        importer.loadDataFromFileForWin(path, window.get());
        QDialog* reading = readingSheet();
        ASSERT_TRUE(reading);
        end(reading);
        EXPECT_FALSE(importer.isLoading());
        EXPECT_FALSE(Sheets::attachedSheet(window.get())) << "the sheet goes at once";

        EXPECT_TRUE(QTest::qWaitFor([&] { return !importer.hasCancelledReads(); }, 120000));
        settle();
        EXPECT_FALSE(Sheets::attachedSheet(window.get())) << "no mapping sheet, no alert";
        EXPECT_TRUE(importer.lines().empty());
        EXPECT_TRUE(importer.destFieldArray().empty());
        EXPECT_TRUE(importer.outsideDataArray()->isEmpty());
        ASSERT_EQ(doc.myArray()->size(), 1u);
        EXPECT_EQ(doc.myArray()->at(0).toDictionary()->value(RecordKey::password).toString(), "old");
        EXPECT_TRUE(changes.empty());

        importer.loadDataFromFileForWin(path, window.get());
        waitForLoading(&importer);
        settle();
        ASSERT_TRUE(attachedPanel());
        EXPECT_EQ(importer.lines().size(), 2);
        Sheets::endAllSheets(window.get());
        settle();
    }

    {
        MyDataImportManager goingAway(importFieldDescriptors(), window.get(), import.get());
        goingAway.loadDataFromFileForWin(path, window.get());
        readingSheet()->findChild<QPushButton*>("cancelLoadingButton")->click();
    }
    settle();
    EXPECT_FALSE(Sheets::attachedSheet(window.get()));
    EXPECT_EQ(doc.myArray()->size(), 1u);
}

// Many lines become records a pass of the event loop at a time, with the importing sheet on
// the window in between; the sheet's Cancel, its own close or a lock between two passes drops
// what was built and hands nothing back: the document (with a record typed before, not yet
// saved) is as it was.
TEST_F(MyDataImportManagerTest, ManyLinesAreImportedWhileTheWindowPaints)
{
    const qsizetype lines = 2 * QXDataImportManager::kLinesPerPass + 10;
    QByteArray text;
    for (qsizetype i = 0; i < lines; ++i)
        text += "Record " + QByteArray::number(i) + ",pw" + QByteArray::number(i) + "\n";
    const QString path = writeFile("many.csv", text);
    doc.recordController()->addObject(doc.recordController()->newObject());
    struct Case {
        const char* midway;
        std::function<void(QDialog* importing)> act;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"lock",
         [&](QDialog*) {
             doc.content()->setLocked(true);
             Sheets::endAllSheets(window.get());
         }},
        {"Cancel",
         [](QDialog* importing) {
             auto* cancel = importing->findChild<QPushButton*>("cancelImportingButton");
             ASSERT_TRUE(cancel);
             EXPECT_TRUE(cancel->isVisible());
             cancel->click();
         }},
        {"Escape", [](QDialog* importing) { QTest::keyClick(importing, Qt::Key_Escape); }},
        {"nothing, after the others", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.midway);
        doc.content()->setLocked(false);
        const std::size_t before = doc.myArray()->size();
        const std::size_t categoriesBefore = doc.myCategoryArray()->size();
        load(path);
        ASSERT_TRUE(attachedPanel());
        choose({Dest::Name, Dest::Password});
        changes.clear();
        manager->DoImport();
        ASSERT_TRUE(manager->isImporting());
        EXPECT_EQ(manager->outsideDataArray()->size(), std::size_t(QXDataImportManager::kLinesPerPass));
        auto* importing = Sheets::attachedSheet(window.get());
        ASSERT_TRUE(importing);
        EXPECT_EQ(importing->objectName(), "importingFileSheet");
        EXPECT_TRUE(importing->isVisible());
        if (c.act)
            c.act(importing);
        settle();
        EXPECT_FALSE(manager->isImporting());
        EXPECT_FALSE(Sheets::attachedSheet(window.get()));
        EXPECT_TRUE(manager->lines().empty());
        EXPECT_TRUE(manager->outsideDataArray()->isEmpty());
        if (c.act) {
            EXPECT_EQ(doc.myArray()->size(), before);
            EXPECT_EQ(doc.myCategoryArray()->size(), categoriesBefore);
            EXPECT_TRUE(changes.empty()) << "no hand-back";
        } else {
            ASSERT_EQ(doc.myArray()->size(), before + std::size_t(lines));
            EXPECT_EQ(recordNamed("Record 40009")->value(RecordKey::password).toString(), "pw40009");
        }
    }
}

// A file of more lines than one import makes into records is refused with its count before
// any record is built (a million lines of ",": each would be a record of its own); one line
// fewer is offered on the mapping sheet.
TEST_F(MyDataImportManagerTest, AFileOfTooManyLinesIsRefusedWithItsCount)
{
    const qsizetype limit = QXDataImportManager::kMaxImportedRecords;
    struct Case {
        const char* name;
        QByteArray line;
        qsizetype lines;
        bool refused;
    };
    const Case cases[] = {
        {"commas.csv", ",,,,,,,,,\n", limit + 1, true},
        {"tabs.txt", "\t\n", limit + 5, true},
        {"at the limit.csv", ",\n", limit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QString::fromUtf8(c.name), c.line.repeated(c.lines));
        load(path);
        if (!c.refused) {
            ASSERT_TRUE(attachedPanel());
            EXPECT_EQ(manager->lines().size(), limit);
            attachedPanel()->reject();
            settle();
            continue;
        }
        auto* box = qobject_cast<QMessageBox*>(Sheets::attachedSheet(window.get()));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QXDataImportManager::cannotReadMessage(path));
        EXPECT_EQ(box->informativeText(), QXDataImportManager::tooManyLinesReason(c.lines));
        EXPECT_TRUE(box->informativeText().contains(QString::number(c.lines)));
        box->accept();
        settle();
        EXPECT_FALSE(Sheets::attachedSheet(window.get())) << "no mapping sheet after it";
        EXPECT_TRUE(manager->lines().empty());
        EXPECT_TRUE(manager->destFieldArray().empty());
    }
    EXPECT_TRUE(doc.myArray()->isEmpty());
}

TEST_F(MyDataImportManagerTest, CancellingTheOpenPanelDoesNothing)
{
    FakeFilePanels panels; // answers "cancelled"
    import->importFromTextFile(window.get());
    settle();
    ASSERT_EQ(panels.openRequests.size(), 1);
    EXPECT_FALSE(panels.openRequests[0].allowsMultipleSelection);
    EXPECT_TRUE(panels.openRequests[0].allowedExtensions.contains("csv"));
    EXPECT_TRUE(panels.openRequests[0].allowedExtensions.contains("TSV"));
    EXPECT_EQ(panels.openRequests[0].window, window.get());
    EXPECT_FALSE(Sheets::attachedSheet(window.get()));
}

} // namespace
