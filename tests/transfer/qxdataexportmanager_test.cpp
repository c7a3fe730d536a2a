// The export manager: field lists, the settings sheet, the save panel with its format
// choice, the written file (mode, atomic failure, alert) and the requester's consent.

#include "transfer/mydataexportmanager.h"
#include "transfer/qxdataexportmanager.h"

#include "export_fixture.h"
#include "platform/ui/file_panels.h"
#include "platform/ui/sheets.h"
#include "support/fake_alert_presenter.h"
#include "support/python_tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace export_fixture;

namespace {

// Save panels answered by the test; `during` runs while the panel is "open", as a user
// working the accessory view would.
class ScriptedSavePanels : public FilePanels {
public:
    // The constructor installs this object as the shared panel provider and keeps the one it
    // replaced, and the destructor puts that one back. Because the fixture owns one instance, each
    // test answers every panel it opens and leaves the global provider as it found it.
    ScriptedSavePanels() : m_previous(FilePanels::setShared(this)) {}
    ~ScriptedSavePanels() override { FilePanels::setShared(m_previous); }

    QStringList runOpenPanel(const OpenPanelOptions&) override { return {}; }
    // Every request is recorded before the answer is given, so tests can count how many panels
    // opened and check their options. `during` runs between the two `m_running` flips, and
    // `answer` is returned whatever `during` did. An empty answer is what the cancel test uses.
    QString runSavePanel(const SavePanelOptions& options) override
    {
        requests.append(options);
        m_running = true;
        if (during)
            during(options);
        m_running = false;
        return answer;
    }
    // Extension changes are kept only while a panel is open, that is, from inside `during`. Calls
    // made outside a panel are dropped.
    void setSavePanelExtension(const QString& extension) override
    {
        if (m_running)
            extensionChanges.append(extension);
    }

    QString answer;
    std::function<void(const SavePanelOptions&)> during;
    // This list is never cleared by the class itself. A test that opens several panels must clear
    // it between cases for its `size() == 1` checks to hold.
    QList<SavePanelOptions> requests;
    QStringList extensionChanges;

private:
    FilePanels* m_previous = nullptr;
    bool m_running = false;
};

// Gives the "publicKey" of each dictionary in list order, such as "Name" and "Password", so whole
// lists can be compared as string lists.
QStringList names(const ArrayPtr& list)
{
    QStringList out;
    for (const Value& v : *list)
        out << v.toDictionary()->value("publicKey").toString();
    return out;
}

// Returns empty bytes when the file cannot be opened. A missing file then fails a comparison with
// expected content instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
// file-type bits. A regular file created 0600 therefore compares equal to 0600. A failed stat
// gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class ExportManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test at once when no temporary directory could be made,
        // before any export path is built from it.
        ASSERT_TRUE(dir.isValid());
        window.resize(400, 300);
    }

    // Runs posted calls (the save panel is opened on the next pass of the event loop).
    static void drainPostedCalls() { QCoreApplication::sendPostedEvents(); }

    // Returns the sheet now attached to the fixture window, or null. Tests use it to see whether
    // run() showed the settings sheet and whether a button click took it away.
    QDialog* attachedSheet() { return Sheets::attachedSheet(&window); }

    // The format chosen in the settings sheet's pop-up, as a user picks it.
    static void chooseFormat(QXDataExportManager& manager, const char* title)
    {
        // Looks the pop-up up by object name and the item by its visible title. setCurrentIndex
        // alone does not emit activated, which Qt sends only for user interaction. The signal is
        // therefore emitted by hand to reach the manager's handler as a real pick would.
        auto* formats = manager.exportSettingsPanel()->findChild<QComboBox*>("fileFormatToSavePopup");
        ASSERT_TRUE(formats);
        const int item = formats->findText(QString::fromUtf8(title));
        ASSERT_GE(item, 0) << title;
        formats->setCurrentIndex(item);
        emit formats->activated(item);
    }

    // Text typed into a field of the settings sheet.
    static void type(QXDataExportManager& manager, const char* field, const QString& text)
    {
        // Requires the field to be enabled, so typing into a custom text while another format is
        // chosen fails the test. setText does not emit textEdited, so the signal is emitted
        // explicitly.
        auto* edit = manager.exportSettingsPanel()->findChild<QLineEdit*>(QString::fromUtf8(field));
        ASSERT_TRUE(edit) << field;
        ASSERT_TRUE(edit->isEnabled()) << field;
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // The passwords hold a comma, double quotes and a newline. Each format's quoting and its
    // handling of line breaks inside a value therefore show up in the written bytes.
    ArrayPtr twoRecords()
    {
        return records({record({{"name", "Bank"}, {"password", "s3cret,\"x\""}}),
                        record({{"name", "Mail"}, {"password", "p\nq"}})});
    }

    // Members are built in declaration order, so `panels` installs itself after the directory and
    // window exist. They are destroyed in reverse, so the previous provider is restored first.
    QTemporaryDir dir;
    QWidget window;
    ScriptedSavePanels panels;
};

TEST_F(ExportManagerTest, FieldListsMoveEntriesAndKeepEachOnce)
{
    QXDataExportManager manager(twoRecords(), documentFields(), &window);
    ArrayController* left = manager.leftKeyArrayController();
    ArrayController* right = manager.rightKeyArrayController();
    // The left list starts with all ten fields and the right list starts empty. Each step below
    // acts on the state the previous step left.
    EXPECT_EQ(names(manager.leftKeyArray()).size(), 10);
    EXPECT_TRUE(manager.rightKeyArray()->isEmpty());

    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList left;
        QStringList right;
    };
    const Step steps[] = {
        {"add selected (two, in list order)",
         [&] {
             // The indices are given in reverse order, yet the right list receives Name before
             // Password. Entries move in left-list order, not in selection order.
             left->setSelectionIndexes({5, 1});
             manager.addSelectedToRight();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note"},
         {"Name", "Password"}},
        {"add selected with nothing selected", [&] {
             left->setSelectionIndexes({});
             manager.addSelectedToRight();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note"},
         {"Name", "Password"}},
        {"move up the second", [&] {
             right->setSelectionIndex(1);
             manager.moveUp();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note"},
         {"Password", "Name"}},
        {"move up the first does nothing", [&] {
             right->setSelectionIndex(0);
             manager.moveUp();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note"},
         {"Password", "Name"}},
        {"move down the first", [&] {
             right->setSelectionIndex(0);
             manager.moveDown();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note"},
         {"Name", "Password"}},
        {"move down the last does nothing", [&] {
             right->setSelectionIndex(1);
             manager.moveDown();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note"},
         {"Name", "Password"}},
        {"move with nothing selected does nothing", [&] {
             right->setSelectionIndexes({});
             manager.moveUp();
             manager.moveDown();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note"},
         {"Name", "Password"}},
        {"remove selected goes to the end of the left list", [&] {
             // A removed entry does not return to its old place. It is appended after Note at the
             // end of the left list, and a later "add all" keeps that order.
             right->setSelectionIndex(0);
             manager.removeSelectedFromRight();
         },
         {"Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note", "Name"},
         {"Password"}},
        {"add all", [&] { manager.addAllToRight(); },
         {},
         {"Password", "Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note", "Name"}},
        {"remove all", [&] { manager.removeAllFromRight(); },
         {"Password", "Category", "Url", "Account", "User ID", "Pin", "Security", "Email", "Note", "Name"},
         {}},
    };
    // After each step, both the model arrays and the controllers' arranged counts are checked, so
    // the two views of each list cannot drift apart. SCOPED_TRACE names the failing step.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(names(manager.leftKeyArray()), step.left);
        EXPECT_EQ(names(manager.rightKeyArray()), step.right);
        EXPECT_EQ(left->arrangedCount(), qsizetype(step.left.size()));
        EXPECT_EQ(right->arrangedCount(), qsizetype(step.right.size()));
    }
    // The full field list stays at ten whatever the split between the two lists.
    EXPECT_EQ(names(manager.allKeyArray()).size(), 10);
}

TEST_F(ExportManagerTest, SettingsSheetThenSavePanelWritesANewFileReadableOnlyByItsOwner)
{
    // Under umask 022, a plain create would give 0644. Expecting 0600 below shows that the manager
    // sets the mode itself instead of relying on the mask.
    const mode_t oldMask = ::umask(022);
    // The consent predicate always allows the export. The display name "Bank.kymo" becomes the
    // suggested name "Bank Export" checked below.
    MyDataExportManager manager(twoRecords(), documentFields(), &window, "Bank.kymo", [] { return true; });
    manager.run();
    QDialog* sheet = attachedSheet();
    ASSERT_EQ(sheet, manager.exportSettingsPanel());
    auto* exportButton = sheet->findChild<QPushButton*>("DoExportSettingButton");
    ASSERT_TRUE(exportButton);
    EXPECT_FALSE(exportButton->isEnabled()) << "nothing chosen yet";

    manager.leftKeyArrayController()->setSelectionIndexes({1, 5});
    manager.addSelectedToRight();
    manager.setUseFieldNamesAsFirstRow(true);
    // QuotedCsv wraps every value in quotes and doubles the inner ones, so s3cret,"x" becomes
    // "s3cret,""x""". The newline in p\nq stays inside its quotes, and no line end follows the
    // last record.
    manager.setFileFormatToSave(ExportFormat::QuotedCsv);
    EXPECT_TRUE(exportButton->isEnabled());

    const QString path = dir.filePath("Bank Export.csv");
    panels.answer = path;
    // The click closes the sheet at once, but the save panel is only posted. It opens when
    // drainPostedCalls runs the posted call, so the request checks must come after that.
    exportButton->click();
    EXPECT_EQ(attachedSheet(), nullptr);
    EXPECT_TRUE(panels.requests.isEmpty()) << "the panel waits for the next pass of the event loop";
    drainPostedCalls();

    ASSERT_EQ(panels.requests.size(), 1);
    EXPECT_EQ(panels.requests[0].suggestedName, "Bank Export");
    EXPECT_EQ(panels.requests[0].extension, "csv");
    EXPECT_TRUE(panels.requests[0].allowsOtherFileTypes) << "a name typed with its own extension keeps it";
    EXPECT_EQ(panels.requests[0].window, &window);
    EXPECT_EQ(panels.requests[0].accessoryView, nullptr) << "the format is chosen on the sheet alone";
    EXPECT_EQ(readAll(path), QByteArray("\"Name\",\"Password\"\n\"Bank\",\"s3cret,\"\"x\"\"\"\n\"Mail\",\"p\nq\""));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(manager.dataArray(), nullptr) << "the records are let go once written";
    ::umask(oldMask);
}

// The export now holds every password: whatever file it replaces, it is a new file that
// only its owner may read.
TEST_F(ExportManagerTest, AnExportReplacingAnOpenFileIsOwnerOnly)
{
    // The existing file is made 0644 with other content, to show that the export's mode does not
    // come from the file it replaces.
    const mode_t oldMask = ::umask(022);
    const QString path = dir.filePath("old.tsv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QXDataExportManager manager(twoRecords(), documentFields(), &window);
    manager.addAllToRight();
    panels.answer = path;
    manager.exportToTextFile();
    ::umask(oldMask);
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // Only old.tsv remains, hidden entries included, so no temporary or backup file is left beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.tsv"});
    // The default writes no header row, so the file begins with the first record. Its leading tab
    // shows that the first field is empty for these records.
    EXPECT_TRUE(readAll(path).startsWith("\tBank\t")) << readAll(path).toStdString();
}

// A custom format whose template is HTML (filled from an HTML preset, or written to a file
// named .html or .htm) escapes its values as the HTML formats do: read by a real HTML
// parser, the file holds no element but the table's and gives back every value exactly.
// Any other custom template writes values as they are.
TEST_F(ExportManagerTest, CustomHtmlTemplateEscapesEveryValue)
{
    // Both values would form elements if written raw: a script element in the category and an img
    // with an onerror attribute in the name.
    const QString script = QStringLiteral("<script>alert('cat')</script>");
    const QString name = QStringLiteral("Tom & \"Jerry\" <img src=x onerror=alert(1)>");
    struct Case {
        const char* preset; // the item chosen in the sheet's preset pop-up
        const char* file;
        bool escaped;
    };
    // The first two cases are HTML through their preset. The next two are HTML through the file
    // name, even with a non-HTML preset, and the match ignores case and includes .htm. Only the
    // last case is neither, so only it writes values as they are.
    const Case cases[] = {
        {"HTML page", "export.custom.txt", true}, {"HTML table", "export.txt", true},
        {"Tab separated", "export.htm", true},    {"CSV", "export.HTML", true},
        {"Tab separated", "export.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The category is reached through a nested dictionary, using the key path
        // "categoryPtr.cat_category" given in the field list.
        const auto category = Dictionary::create({{"cat_category", script}});
        QXDataExportManager manager(records({record({{"name", name}, {"categoryPtr", category}})}),
                                    fields({{"Category", "categoryPtr.cat_category"}, {"Name", "name"}}),
                                    &window);
        manager.addAllToRight();
        manager.run();
        chooseFormat(manager, "Custom");
        auto* presets = manager.exportSettingsPanel()->findChild<QComboBox*>("customPresetPopup");
        ASSERT_TRUE(presets);
        const int item = presets->findText(QString::fromUtf8(c.preset));
        ASSERT_GE(item, 0);
        presets->setCurrentIndex(item);
        emit presets->activated(item);
        manager.exportSettingsPanel()->findChild<QPushButton*>("DoExportSettingButton")->click();
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        // The answer is set after the export click and still reaches the panel, because the panel
        // runs only inside drainPostedCalls.
        panels.answer = path;
        drainPostedCalls();
        ASSERT_EQ(manager.fileFormatToSave(), ExportFormat::Custom);
        const QByteArray written = readAll(path);
        EXPECT_EQ(written.contains("<script>"), !c.escaped) << written.toStdString();
        if (!c.escaped)
            continue;
        EXPECT_TRUE(written.contains("&lt;script&gt;")) << written.toStdString();
        // The file is read back by a Python helper using an HTML parser. GTEST_SKIP ends the whole
        // test, not only this case, when python3 cannot start.
        const PythonToolRun back = runPythonTool("export_reader.py", {"html", path});
        if (!back.started)
            GTEST_SKIP() << "python3 could not be started";
        ASSERT_TRUE(back.ok()) << back.problem();
        EXPECT_TRUE(back.json["otherTags"].toArray().isEmpty()) << back.out.toStdString();
        // Rows are checked only when the template wrote table rows. The single row must give back
        // Category then Name, in field order, exactly as they were before escaping.
        if (written.contains("<tr>")) {
            const QJsonArray row{script, name};
            EXPECT_EQ(back.json["rows"].toArray(), QJsonArray{row});
        }
    }
}

// The format is chosen once, on the settings sheet: the save panel offers its extension and
// no second choice, and the file is written in it. Custom texts can be typed only while the
// custom format is chosen, and what was typed is what is written.
TEST_F(ExportManagerTest, TheFormatChosenOnTheSheetIsTheFormatWritten)
{
    struct Case {
        const char* format;
        const char* extension;
        QByteArray written;
    };
    // In the custom case, the end-of-record text is typed as a backslash and n, yet the output
    // holds a real line feed, and the checked box adds it after the last record too. Tab separated
    // turns the newline inside a value into a space and ends with no line feed. Quoted CSV keeps
    // that newline inside quotes, and HTML page turns quotes into &quot;.
    const Case cases[] = {
        {"Custom", "txt", "[Name|Password];\n[Bank|s3cret,\"x\"];\n[Mail|p\nq];\n"},
        {"Tab separated", "tsv", "Name\tPassword\nBank\ts3cret,\"x\"\nMail\tp q"},
        {"Quoted CSV", "csv", "\"Name\",\"Password\"\n\"Bank\",\"s3cret,\"\"x\"\"\"\n\"Mail\",\"p\nq\""},
        {"HTML page", "html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table><tr><td>Name</td><td>Password</td></tr>"
                              "<tr><td>Bank</td><td>s3cret,&quot;x&quot;</td></tr><tr><td>Mail</td><td>p\nq</td>"
                              "</tr></table></body></html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QXDataExportManager manager(twoRecords(), fields({{"Name", "name"}, {"Password", "password"}}), &window);
        manager.run();
        QDialog* sheet = attachedSheet();
        ASSERT_TRUE(sheet);
        auto* formats = sheet->findChild<QComboBox*>("fileFormatToSavePopup");
        ASSERT_TRUE(formats);
        EXPECT_EQ(formats->currentText(), "Tab separated") << "the format a new export starts with";
        auto* customBox = sheet->findChild<QWidget*>("customFormatBox");
        ASSERT_TRUE(customBox);
        EXPECT_FALSE(customBox->isEnabled()) << "custom texts are typed only for the custom format";

        sheet->findChild<QPushButton*>("addAllToRightButton")->click();
        // The header-row box starts off, so one click turns it on, which gives each expected
        // output its Name/Password first row.
        sheet->findChild<QCheckBox*>("useFieldNamesAsFirstRowCheck")->click();
        chooseFormat(manager, c.format);
        const bool custom = QByteArray(c.format) == "Custom";
        EXPECT_EQ(customBox->isEnabled(), custom);
        if (custom) {
            type(manager, "start_of_recordField", "[");
            // The C++ escape gives the two characters backslash and n, not a line feed. The line
            // feed in the expected output therefore comes from the manager reading the escape.
            type(manager, "end_of_recordField", "];\\n");
            type(manager, "field_separatorField", "|");
            sheet->findChild<QCheckBox*>("use_end_of_record_in_last_recordCheck")->click();
        }
        const QString path = dir.filePath(QStringLiteral("export.") + QString::fromUtf8(c.extension));
        panels.answer = path;
        sheet->findChild<QPushButton*>("DoExportSettingButton")->click();
        drainPostedCalls();
        ASSERT_EQ(panels.requests.size(), 1);
        EXPECT_EQ(panels.requests[0].extension, c.extension);
        EXPECT_EQ(panels.requests[0].accessoryView, nullptr) << "no second format choice";
        EXPECT_EQ(readAll(path), c.written);
        // Cleared so that the next case's `size() == 1` counts only its own panel.
        panels.requests.clear();
    }
}

TEST_F(ExportManagerTest, CancelOnTheSheetOrInThePanelWritesNothing)
{
    {
        QXDataExportManager manager(twoRecords(), documentFields(), &window);
        manager.addAllToRight();
        manager.run();
        ASSERT_TRUE(attachedSheet());
        // Cancelling on the sheet posts no panel and releases the records at once.
        manager.exportSettingsPanel()->findChild<QPushButton*>("CancelExportSettingButton")->click();
        drainPostedCalls();
        EXPECT_TRUE(panels.requests.isEmpty());
        EXPECT_EQ(manager.dataArray(), nullptr);
    }
    {
        // The lock takes the sheet away the same way.
        QXDataExportManager manager(twoRecords(), documentFields(), &window);
        manager.addAllToRight();
        manager.run();
        // Ending the sheet from outside, not through its buttons, also leads to no panel.
        ASSERT_TRUE(Sheets::endSheet(&window));
        drainPostedCalls();
        EXPECT_TRUE(panels.requests.isEmpty());
    }
    {
        QXDataExportManager manager(twoRecords(), documentFields(), &window);
        manager.addAllToRight();
        // An empty answer is a cancel from the panel. The panel was shown once, nothing is written
        // and the records are still released.
        panels.answer.clear();
        manager.exportToTextFile();
        EXPECT_EQ(panels.requests.size(), 1);
        EXPECT_EQ(manager.dataArray(), nullptr);
    }
    // After all three ways of giving up, the directory holds no file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportManagerTest, RequesterThatMayNotExportGetsNothingWritten)
{
    bool unlocked = false;
    // Consent is asked for when run() starts. A false answer shows no sheet at all.
    MyDataExportManager locked(twoRecords(), documentFields(), &window, "Bank.kymo", [&] { return unlocked; });
    locked.run();
    EXPECT_EQ(attachedSheet(), nullptr) << "no sheet for a locked document";

    // Unlocked when the export starts, locked while the save panel is open.
    unlocked = true;
    MyDataExportManager manager(twoRecords(), documentFields(), &window, "Bank.kymo", [&] { return unlocked; });
    manager.addAllToRight();
    const QString path = dir.filePath("x.tsv");
    panels.answer = path;
    // Consent turns false while the panel is open. Nothing is written although a path was
    // answered, so consent is asked for again after the panel returns.
    panels.during = [&](const SavePanelOptions&) { unlocked = false; };
    manager.exportToTextFile();
    EXPECT_EQ(panels.requests.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(manager.dataArray(), nullptr);

    // With an empty consent function, writeExportFile returns false and creates no file.
    MyDataExportManager noAnswer(twoRecords(), documentFields(), &window, "Bank.kymo", {});
    noAnswer.addAllToRight();
    EXPECT_FALSE(noAnswer.writeExportFile(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExportManagerTest, FailedWriteIsReportedAndLeavesNoFile)
{
    struct Case {
        const char* what;
        QString path;
    };
    // The folder makes the second case's path name a directory, so writing there fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("aFolder"));
    const Case cases[] = {
        {"folder that does not exist", dir.filePath("missing/x.csv")},
        {"a folder stands at the path", dir.filePath("aFolder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAlertPresenter alerts;
        // The fake alert answers with its first button, so presenting the alert returns without a
        // user.
        alerts.answer(kAlertFirstButtonReturn);
        QXDataExportManager manager(twoRecords(), documentFields(), &window);
        manager.addAllToRight();
        panels.answer = c.path;
        manager.exportToTextFile();
        // Each failure shows exactly one alert, and its informative text names the file's last
        // path component.
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].messageText, "The Export Could Not Be Saved");
        EXPECT_TRUE(alerts.requests[0].informativeText.contains(QFileInfo(c.path).fileName()));
        EXPECT_EQ(manager.dataArray(), nullptr);
    }
    // Neither failure leaves a file behind, hidden temporaries included, and the folder at the
    // path stays empty.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_TRUE(QDir(dir.filePath("aFolder")).isEmpty());
}

TEST_F(ExportManagerTest, PresetsFillTheCustomFieldsOfTheSheet)
{
    QXDataExportManager manager(twoRecords(), documentFields(), &window);
    auto* popup = manager.exportSettingsPanel()->findChild<QComboBox*>("customPresetPopup");
    ASSERT_TRUE(popup);
    // The preset pop-up starts with no item chosen.
    EXPECT_EQ(popup->currentIndex(), -1);
    popup->setCurrentIndex(1);
    emit popup->activated(1); // "Quoted CSV", tag 2
    // Picking a preset copies its texts into customStrings and into the sheet's fields, so the
    // separator field now shows ",".
    EXPECT_EQ(manager.customStrings(), ExportFormat::preset(2));
    auto* separator = manager.exportSettingsPanel()->findChild<QLineEdit*>("field_separatorField");
    ASSERT_TRUE(separator);
    EXPECT_EQ(separator->text(), ",");
    // Typing into a field changes the custom text.
    separator->setText(";");
    emit separator->textEdited(";");
    EXPECT_EQ(manager.field_separator(), ";");
    // A tag offered by no pop-up item still loads preset(99). The separator field then shows empty
    // text, so the fields follow customStrings and not the pop-up.
    manager.setCustomFields(99);
    EXPECT_EQ(manager.customStrings(), ExportFormat::preset(99));
    EXPECT_EQ(separator->text(), "");
}

TEST(MyDataExportManagerTest, SuggestedNames)
{
    // Only a lowercase ".kymo" suffix is removed, and only once. "Bank.KYMO" keeps its suffix, and
    // ".kymo" leaves an empty stem, so its suggestion starts with a space.
    const std::pair<const char*, const char*> cases[] = {
        {"Bank.kymo", "Bank Export"},
        {"Bank.KYMO", "Bank.KYMO Export"},
        {"Untitled", "Untitled Export"},
        {"a.kymo.kymo", "a.kymo Export"},
        {".kymo", " Export"},
        {"100%.kymo", "100% Export"},
    };
    for (const auto& [displayName, suggested] : cases)
        EXPECT_EQ(MyDataExportManager::suggestedFileNameFor(QString::fromUtf8(displayName)),
                  QString::fromUtf8(suggested));
    // A manager with empty arrays and no window still answers "Export" as its suggested name and
    // writes no header row by default.
    QXDataExportManager plain(Array::create(), Array::create(), nullptr);
    EXPECT_EQ(plain.suggestedFileName(), "Export");
    EXPECT_EQ(plain.fileFormatToSave(), 1);
    EXPECT_FALSE(plain.useFieldNamesAsFirstRow());
}

} // namespace
