// What a document's window put on the clipboard or the X11 selection does not outlive the
// document's lock or close: every way of copying, through the window's own actions and
// fields, on a saved document. What another program put there since stays.

#include "document/window/mydocument_fixture.h"

#include "document/window/category_widgets.h"
#include "support/in_process_pasteboard.h"
#include "support/x11_session.h"

#include <QAction>
#include <QEventLoop>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

namespace {

using namespace mydocument_testing;

// The texts of the record the copies are made from.
const QString kName = QStringLiteral("Shop name 7");
const QString kUrl = QStringLiteral("https://shop.example/login");
const QString kAccount = QStringLiteral("account 7");
const QString kUserID = QStringLiteral("user id 7");
const QString kPassword7 = QStringLiteral("password 7");
const QString kPin = QStringLiteral("pin 7");
const QString kSecurity = QStringLiteral("security 7");
const QString kEmail = QStringLiteral("me@shop.example");
const QString kNote = QStringLiteral("recovery codes 7a 7b 7c");
const QString kTheirs = QStringLiteral("copied in another program");

// A widget of the document's window, by its name in the window's description.
template <typename Widget>
Widget* part(MyDocument* doc, const char* name)
{
    auto* widget = doc->window()->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

QPlainTextEdit* noteField(MyDocument* doc)
{
    return part<QPlainTextEdit>(doc, "noteField");
}

QLineEdit* lineField(MyDocument* doc, const char* name)
{
    return part<QLineEdit>(doc, name);
}

// The record named kName is the one selected, and its fields hold the texts above (the first
// time: written into the selected record).
void selectTheRecord(MyDocument* doc)
{
    FilteringArrayController* records = doc->context()->recordController();
    qsizetype row = -1;
    for (qsizetype i = 0; i < records->arrangedCount(); ++i)
        if (records->arrangedObjects().at(std::size_t(i))->value(RecordKey::name).toString() == kName)
            row = i;
    if (row < 0) {
        const DictionaryPtr record = records->lastSelectedObject();
        ASSERT_TRUE(record);
        const std::pair<const QString&, const QString&> texts[] = {
            {RecordKey::name, kName},         {RecordKey::url, kUrl},       {RecordKey::account, kAccount},
            {RecordKey::userID, kUserID},     {RecordKey::password, kPassword7}, {RecordKey::pin, kPin},
            {RecordKey::security, kSecurity}, {RecordKey::email, kEmail},   {RecordKey::note, kNote},
        };
        for (const auto& [key, text] : texts)
            record->insert(key, Value(text));
        records->objectDidChange(record);
    } else {
        records->setSelectionIndex(row);
    }
    spin();
    ASSERT_EQ(noteField(doc)->toPlainText(), kNote);
}

// The user selects all of a field's text and presses Ctrl+C in it.
void copyByKeys(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        text->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
}

// The copy button inside one of the detail pane's fields.
void clickCopyButton(QLineEdit* field)
{
    const QList<QAction*> actions = field->actions();
    ASSERT_EQ(actions.size(), 1);
    actions.first()->trigger();
}

struct Copy {
    const char* what;
    std::function<void(MyDocument*)> copy;
    std::function<QString(MyDocument*)> copied;
    bool secret = false;
};

std::function<QString(MyDocument*)> text(const QString& t)
{
    return [t](MyDocument*) { return t; };
}

std::function<void(MyDocument*)> command(const char* name)
{
    return [name](MyDocument* doc) { doc->performAction(QString::fromLatin1(name), nullptr); };
}

// Every way the window copies: each copy command, each field's copy button, Ctrl+C in the
// fields, the search field and the table, the category view's copy.
const std::vector<Copy>& everyCopy()
{
    static const std::vector<Copy> copies = {
        {"Copy Name", command("copyName"), text(kName)},
        {"Copy URL", command("copyUrl"), text(kUrl)},
        {"Copy Account", command("copyAccount"), text(kAccount)},
        {"Copy User ID", command("copyUserID"), text(kUserID)},
        {"Copy Password", command("copyPassword"), text(kPassword7), true},
        {"Copy PIN", command("copyPin"), text(kPin), true},
        {"Copy Security", command("copySecurity"), text(kSecurity), true},
        {"Copy E-mail", command("copyEmail"), text(kEmail)},
        {"Copy Note", command("copyNote"), text(kNote)},
        {"Copy Category", command("copyCategory"),
         [](MyDocument* doc) { return part<CategoryView>(doc, "categoryView")->shownTitle().value_or(QString()); }},
        {"the name field's button", [](MyDocument* doc) { clickCopyButton(lineField(doc, "nameField")); }, text(kName)},
        {"the URL field's button", [](MyDocument* doc) { clickCopyButton(lineField(doc, "urlField")); }, text(kUrl)},
        {"the account field's button", [](MyDocument* doc) { clickCopyButton(lineField(doc, "accountField")); },
         text(kAccount)},
        {"the user ID field's button", [](MyDocument* doc) { clickCopyButton(lineField(doc, "userIDField")); },
         text(kUserID)},
        {"the e-mail field's button", [](MyDocument* doc) { clickCopyButton(lineField(doc, "emailField")); }, text(kEmail)},
        {"Ctrl+C in the note", [](MyDocument* doc) { copyByKeys(noteField(doc)); }, text(kNote)},
        {"Ctrl+C in the account field", [](MyDocument* doc) { copyByKeys(lineField(doc, "accountField")); }, text(kAccount)},
        {"Ctrl+C in the URL field", [](MyDocument* doc) { copyByKeys(lineField(doc, "urlField")); }, text(kUrl)},
        {"Ctrl+C in the user ID field", [](MyDocument* doc) { copyByKeys(lineField(doc, "userIDField")); }, text(kUserID)},
        {"Ctrl+C in the e-mail field", [](MyDocument* doc) { copyByKeys(lineField(doc, "emailField")); }, text(kEmail)},
        {"Ctrl+C in the search field",
         [](MyDocument* doc) {
             QLineEdit* search = doc->windowParts()->toolbarSearchField();
             search->setText(QStringLiteral("shop"));
             copyByKeys(search);
             search->clear();
         },
         text(QStringLiteral("shop"))},
        {"Ctrl+C in the table",
         [](MyDocument* doc) {
             QTableView* table = doc->windowParts()->myTableView();
             const QModelIndex name = table->model()->index(table->currentIndex().row(), 0);
             table->setCurrentIndex(name);
             QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
         },
         [](MyDocument* doc) {
             QTableView* table = doc->windowParts()->myTableView();
             return table->model()->data(table->currentIndex()).toString();
         }},
        {"Ctrl+C in the password field shown in clear",
         [](MyDocument* doc) {
             if (!doc->windowParts()->detailPane()->showClearPassword())
                 doc->performAction(QStringLiteral("switchShowClearPassword"), nullptr);
             copyByKeys(lineField(doc, "passwordField"));
         },
         text(kPassword7), true},
    };
    return copies;
}

enum class Ending { Lock, Close };

void end(MyDocument* doc, Ending ending)
{
    if (ending == Ending::Lock)
        lockThroughTheWindow(doc);
    else
        closeThroughTheWindow(doc);
}

// Copied, then locked or closed: the clipboard is empty; when another program copied in
// between, its text stays. A secret still carries the password-manager hint while there.
void checkEveryCopy(const std::function<MyDocument*()>& document, Ending ending)
{
    for (const Copy& c : everyCopy()) {
        for (const bool anotherProgramCopied : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (anotherProgramCopied ? ", then another program" : ""));
            InProcessPasteboard pasteboard;
            MyDocument* doc = document();
            selectTheRecord(doc);
            c.copy(doc);
            const QString copied = c.copied(doc);
            ASSERT_FALSE(copied.isEmpty());
            ASSERT_EQ(pasteboard.string(), copied);
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            ASSERT_TRUE(data);
            EXPECT_EQ(data->hasFormat(QString::fromLatin1(ClipboardPasteboard::kSecretHintFormat)), c.secret);
            if (anotherProgramCopied)
                InProcessPasteboard::writeFromAnotherProgram(kTheirs);

            end(doc, ending);
            EXPECT_EQ(pasteboard.string(), anotherProgramCopied ? kTheirs : QString());
            if (ending == Ending::Lock) {
                doc->submitPasswordToDecrypt(kPassword);
                spin();
                ASSERT_FALSE(doc->isEncrypted());
            }
        }
    }
}

TEST_F(MyDocumentTest, LockWithdrawsEveryCopyTheWindowMadeThatIsStillThere)
{
    MyDocument* doc = savedDocument();
    checkEveryCopy([doc] { return doc; }, Ending::Lock);
}

TEST_F(MyDocumentTest, CloseWithdrawsEveryCopyTheWindowMadeThatIsStillThere)
{
    checkEveryCopy([this] { return savedDocument(); }, Ending::Close);
}

// Two documents: locking or closing one leaves what the other's window copied.
TEST_F(MyDocumentTest, ADocumentWithdrawsOnlyWhatItsOwnWindowCopied)
{
    for (const Ending ending : {Ending::Lock, Ending::Close}) {
        SCOPED_TRACE(ending == Ending::Lock ? "lock" : "close");
        InProcessPasteboard pasteboard;
        MyDocument* copying = savedDocument();
        path = dir.filePath(QStringLiteral("other.kymo"));
        MyDocument* other = savedDocument();
        selectTheRecord(copying);
        for (const std::function<void(MyDocument*)>& copy :
             {command("copyUrl"), std::function<void(MyDocument*)>([](MyDocument* doc) {
                  copyByKeys(noteField(doc));
              })}) {
            copy(copying);
            const QString copied = pasteboard.string();
            ASSERT_FALSE(copied.isEmpty());
            end(other, ending);
            EXPECT_EQ(pasteboard.string(), copied);
            if (ending == Ending::Lock) {
                other->submitPasswordToDecrypt(kPassword);
                spin();
            } else {
                other = savedDocument();
            }
        }
        path = dir.filePath(QStringLiteral("passwords.kymo"));
    }
}

// ---- the X11 selection (PRIMARY), on a real display

const char* const kPrimaryRole = "KEYMORA_X11_DOCUMENT_PRIMARY";

// What another program (xclip) reads from PRIMARY; the event loop runs meanwhile, so that this
// program can answer it.
QByteArray primaryAsAnotherProgramSees(const QString& xclip)
{
    QProcess reader;
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    reader.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    loop.exec();
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished();
    }
    return reader.readAllStandardOutput();
}

// Another program (xclip) takes PRIMARY with `text` and keeps it until it is ended.
void takePrimaryInAnotherProgram(QProcess& writer, const QString& xclip, const QString& text)
{
    writer.start(xclip, {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("primary"),
                         QStringLiteral("-quiet")});
    writer.write(text.toUtf8());
    writer.closeWriteChannel();
    // Ready once a reader gets its text.
    for (int i = 0; i < 200 && primaryAsAnotherProgramSees(xclip) != text.toUtf8(); ++i)
        QTest::qWait(50);
}

// The user selects text with the mouse: in a line field the release after selecting, in the
// note a drag across the first line.
void selectWithTheMouse(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->selectAll();
        QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(5, 5));
    } else if (auto* note = qobject_cast<QPlainTextEdit*>(field)) {
        QWidget* area = note->viewport();
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(2, 6));
        QTest::mouseMove(area, QPoint(area->width() - 4, 6));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() - 4, 6));
    }
    spin();
}

struct Selection {
    const char* what;
    std::function<QWidget*(MyDocument*)> field;
};

// In the helper role (on the display, xcb): text selected in the note, the account field and
// the search field is in PRIMARY, as the toolkit does on X11; after the lock and after the
// close another program finds PRIMARY empty, unless it took PRIMARY itself in between.
void runPrimaryRole(const std::function<MyDocument*()>& savedDocument)
{
    if (!X11Session::hasXcb())
        return;
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    ASSERT_FALSE(xclip.isEmpty());
    // The desktop pasteboard, made before the first copy as the program makes it.
    Pasteboard::shared();
    const Selection selections[] = {
        {"the note", [](MyDocument* doc) -> QWidget* { return noteField(doc); }},
        {"the account field", [](MyDocument* doc) -> QWidget* { return lineField(doc, "accountField"); }},
        {"the search field",
         [](MyDocument* doc) -> QWidget* {
             QLineEdit* search = doc->windowParts()->toolbarSearchField();
             search->setText(QStringLiteral("shop"));
             return search;
         }},
    };
    MyDocument* locking = savedDocument();
    for (const Selection& s : selections) {
        for (const Ending ending : {Ending::Lock, Ending::Close}) {
            for (const bool anotherProgramTookIt : {false, true}) {
                SCOPED_TRACE(std::string(s.what) + (ending == Ending::Lock ? ", lock" : ", close") +
                             (anotherProgramTookIt ? ", then another program" : ""));
                MyDocument* doc = ending == Ending::Lock ? locking : savedDocument();
                selectTheRecord(doc);
                QWidget* field = s.field(doc);
                selectWithTheMouse(field);
                const QByteArray selected = primaryAsAnotherProgramSees(xclip);
                EXPECT_FALSE(selected.isEmpty());
                EXPECT_TRUE(kNote.toUtf8().startsWith(selected) || selected == kAccount.toUtf8() ||
                            selected == "shop")
                    << selected.toStdString();
                QProcess writer;
                if (anotherProgramTookIt)
                    takePrimaryInAnotherProgram(writer, xclip, kTheirs);

                end(doc, ending);
                EXPECT_EQ(primaryAsAnotherProgramSees(xclip), anotherProgramTookIt ? kTheirs.toUtf8() : QByteArray());
                if (ending == Ending::Lock) {
                    doc->submitPasswordToDecrypt(kPassword);
                    spin();
                }
                if (writer.state() != QProcess::NotRunning) {
                    writer.kill();
                    writer.waitForFinished();
                }
            }
        }
    }
    X11Session::serveUntilParentCloses();
}

TEST_F(MyDocumentTest, X11LockAndCloseWithdrawTheWindowsSelectionFromPrimary)
{
    if (qEnvironmentVariableIsSet(kPrimaryRole)) {
        runPrimaryRole([this] { return savedDocument(); });
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    X11Session session;
    if (!session.isRunning())
        GTEST_SKIP() << session.failure().toStdString();

    QProcess role;
    QByteArray said;
    const X11Session::RoleStart started = session.startRole(
        role, kPrimaryRole, QStringLiteral("MyDocumentTest.X11LockAndCloseWithdrawTheWindowsSelectionFromPrimary"),
        &said);
    if (started == X11Session::RoleStart::NoXcb)
        GTEST_SKIP() << "the xcb platform plugin is not available";
    ASSERT_EQ(started, X11Session::RoleStart::Ready) << said.toStdString();
    role.closeWriteChannel();
    ASSERT_TRUE(role.waitForFinished(60000));
    said += role.readAllStandardOutput() + role.readAllStandardError();
    // The role's own checks ran as a test there, and under the leak checker found no leak of
    // ours (the session bus library's own buffers are left out, see X11Session::startRole).
    EXPECT_EQ(role.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test.")) << said.toStdString();
    EXPECT_FALSE(said.contains("[  FAILED  ]")) << said.toStdString();
}

} // namespace
