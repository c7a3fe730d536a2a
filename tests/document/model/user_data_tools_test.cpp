#include "document/window/mydocument_fixture.h"
#include "document/model/user_data_tools.h"
#include "document/window/push_and_pull_help_sheet.h"

#include "support/fake_pasteboard.h"
#include "support/fake_workspace.h"
#include "support/temporary_user_defaults.h"
#include "toolkit/notice/copy_notice_window.h"

#include <QAction>
#include <QLabel>
#include <QUrl>

namespace {

using namespace mydocument_testing;
using Content = Pasteboard::Content;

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

// A saved document whose selected record has every field filled, with the pasteboard and
// the workspace recorded and the copy notice on.
class RecordActionsTest : public MyDocumentTest {
protected:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        defaults->setObject(QStringLiteral("useHudNotifyForCopy"), true);
        defaults->setInteger(QStringLiteral("notifyHudTimer"), 10);
        doc = savedDocument();
        record = doc->context()->recordController()->lastSelectedObject();
        ASSERT_TRUE(record);
        fill({{RecordKey::url, "ftp://files.example.com/in"},
              {RecordKey::account, "acct"},
              {RecordKey::userID, "user"},
              {RecordKey::password, "pa ss\u00e9"},
              {RecordKey::pin, "0042"},
              {RecordKey::security, "mother's name"},
              {RecordKey::email, "a@example.com"},
              {RecordKey::note, "line 1\nline 2"}});
    }

    void fill(std::initializer_list<std::pair<QString, const char*>> values)
    {
        for (const auto& [key, text] : values)
            record->insert(key, Value(QString::fromUtf8(text)));
        doc->context()->recordController()->objectDidChange(record);
        spin();
    }
    qint64 usage() const { return Record::usageCount(record); }
    QString notice() const
    {
        CopyNoticeWindow* hud = doc->windowParts()->copyNotice();
        return hud && hud->isVisible() ? hud->hudStr() : QString();
    }
    void hideNotice() { doc->windowParts()->copyNotice()->hide(); }

    TemporaryUserDefaults defaults;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    MyDocument* doc = nullptr;
    DictionaryPtr record;
};

TEST_F(RecordActionsTest, EveryCopyCommandPutsTheExactFieldOnTheClipboard)
{
    struct Case {
        const char* command;
        QString expected;
        Content content;
        const char* notice; // nullptr: none
    };
    const Case cases[] = {
        {"copyCategory", Category::title(Record::category(record)), Content::Plain, nullptr},
        {"copyName", QStringLiteral("Shop"), Content::Plain, "name copied"},
        {"copyUrl", QStringLiteral("ftp://files.example.com/in"), Content::Plain, "url copied"},
        {"copyAccount", QStringLiteral("acct"), Content::Plain, "account copied"},
        {"copyUserID", QStringLiteral("user"), Content::Plain, "user id copied"},
        {"copyPassword", QStringLiteral("pa ss\u00e9"), Content::Secret, "password copied"},
        {"copyPin", QStringLiteral("0042"), Content::Secret, "pin copied"},
        {"copySecurity", QStringLiteral("mother's name"), Content::Secret, "security copied"},
        {"copyEmail", QStringLiteral("a@example.com"), Content::Plain, "email copied"},
        {"copyNote", QStringLiteral("line 1\nline 2"), Content::Plain, nullptr},
    };
    ASSERT_FALSE(cases[0].expected.isEmpty());
    ASSERT_FALSE(doc->windowParts()->detailPane()->showClearPassword()); // secrets come from the masked fields
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        hideNotice();
        pasteboard.writes.clear();
        UserInterfaceItem item(QString::fromLatin1(c.command), 0);
        EXPECT_TRUE(doc->validateUserInterfaceItem(item));
        doc->performAction(QString::fromLatin1(c.command), nullptr);
        ASSERT_EQ(pasteboard.writes.size(), 1);
        EXPECT_EQ(pasteboard.writes.first().text, c.expected);
        EXPECT_EQ(pasteboard.writes.first().content, c.content);
        EXPECT_EQ(notice(), c.notice ? QString::fromLatin1(c.notice) : QString());
    }
    // Ten copies of one selection raise its usage count once; copying never edits.
    EXPECT_EQ(usage(), 1);
    EXPECT_FALSE(doc->isDocumentEdited());

    // Another selection and back: the next copy counts again.
    doc->context()->recordController()->setSelectionIndex(0);
    doc->context()->recordController()->setSelectedObjects({record});
    doc->performAction(QStringLiteral("copyPassword"), nullptr);
    EXPECT_EQ(usage(), 2);

    // Shown in clear, the secret comes from the record itself, the same text.
    doc->performAction(QStringLiteral("switchShowClearPassword"), nullptr);
    doc->performAction(QStringLiteral("copyPin"), nullptr);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("0042"));
    EXPECT_EQ(pasteboard.writes.last().content, Content::Secret);
}

TEST_F(RecordActionsTest, WithoutOneSelectedRecordNothingIsCopiedOpenedOrPushed)
{
    FilteringArrayController* records = doc->context()->recordController();
    records->setAvoidsEmptySelection(false);
    const auto check = [&](const char* state) {
        SCOPED_TRACE(state);
        for (const QString& command : {QStringLiteral("copyName"), QStringLiteral("copyPassword"),
                                       QStringLiteral("copyCategory"), QStringLiteral("openUrl"),
                                       QStringLiteral("pushAndPull")}) {
            UserInterfaceItem item(command, 0);
            EXPECT_FALSE(doc->validateUserInterfaceItem(item)) << command.toStdString();
            doc->performAction(command, nullptr);
        }
        spin();
        EXPECT_TRUE(pasteboard.writes.isEmpty());
        EXPECT_TRUE(workspace.openedUrls.isEmpty());
        EXPECT_EQ(alertOn(doc->window()), nullptr);
        EXPECT_EQ(notice(), QString());
    };
    records->setSelectionIndexes({});
    check("none selected");
    records->setSelectionIndexes({0, 1});
    check("two selected");
    EXPECT_EQ(usage(), 0);
}

TEST_F(RecordActionsTest, NoticeFollowsItsPreference)
{
    struct Case {
        bool useHud;
        qint64 tenths;
        bool shown;
    };
    for (const Case c : {Case{true, 0, true}, Case{true, 31, true}, Case{false, 10, false}}) {
        SCOPED_TRACE(c.tenths);
        hideNotice();
        defaults->setObject(QStringLiteral("useHudNotifyForCopy"), c.useHud);
        defaults->setInteger(QStringLiteral("notifyHudTimer"), c.tenths);
        int scheduledMs = -1;
        doc->windowParts()->copyNotice()->setScheduler([&](int ms, std::function<void()>) { scheduledMs = ms; });
        doc->performAction(QStringLiteral("copyUserID"), nullptr);
        EXPECT_EQ(pasteboard.string(), QStringLiteral("user")); // copied all the same
        EXPECT_EQ(!notice().isEmpty(), c.shown);
        EXPECT_EQ(scheduledMs, c.shown ? CopyNoticeWindow::hudIntervalMs(c.tenths) : -1);
    }
    // The notice never takes the keyboard from the window.
    EXPECT_TRUE(doc->windowParts()->copyNotice()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(doc->windowParts()->copyNotice()->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(RecordActionsTest, FieldCopyButtonsCopyCountAndShowTheirNotice)
{
    struct Case {
        QLineEdit* field;
        QString text;
        const char* notice;
    };
    auto* pane = doc->window();
    const Case cases[] = {
        {pane->findChild<QLineEdit*>(QStringLiteral("nameField")), QStringLiteral("Shop"), "name copied"},
        {pane->findChild<QLineEdit*>(QStringLiteral("urlField")), QStringLiteral("ftp://files.example.com/in"),
         "url copied"},
        {pane->findChild<QLineEdit*>(QStringLiteral("accountField")), QStringLiteral("acct"), "account copied"},
        {pane->findChild<QLineEdit*>(QStringLiteral("userIDField")), QStringLiteral("user"), "user id copied"},
        {pane->findChild<QLineEdit*>(QStringLiteral("emailField")), QStringLiteral("a@example.com"),
         "email copied"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.field, nullptr);
        SCOPED_TRACE(c.field->objectName().toStdString());
        ASSERT_EQ(c.field->actions().size(), 1);
        hideNotice();
        c.field->actions().first()->trigger();
        EXPECT_EQ(pasteboard.string(), c.text);
        EXPECT_EQ(pasteboard.writes.last().content, Content::Plain);
        EXPECT_EQ(notice(), QString::fromLatin1(c.notice));
    }
    EXPECT_EQ(usage(), 1);
    // The secret fields stay masked and have no copy button of their own.
    for (const char* name : {"passwordField", "pinField", "securityField"}) {
        QLineEdit* secret = pane->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << name;
        EXPECT_TRUE(secret->actions().isEmpty()) << name;
    }
}

TEST_F(RecordActionsTest, OpenUrlPassesTheUserIDOrTheAccount)
{
    struct Case {
        const char* userID;
        const char* account;
        const char* opened;
    };
    const Case cases[] = {
        {"user", "acct", "ftp://user:pa%20ss%C3%A9@files.example.com/in"},
        {"", "acct", "ftp://acct:pa%20ss%C3%A9@files.example.com/in"},
        {"   ", "acct", "ftp://acct:pa%20ss%C3%A9@files.example.com/in"}, // only blanks: empty
        {" bob", "acct", "ftp://%20bob:pa%20ss%C3%A9@files.example.com/in"}, // kept with its blank
        {"", "", "ftp://files.example.com/in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userID);
        fill({{RecordKey::userID, c.userID}, {RecordKey::account, c.account}});
        workspace.openedUrls.clear();
        doc->performAction(QStringLiteral("openUrl"), nullptr);
        ASSERT_EQ(workspace.openedUrls.size(), 1);
        EXPECT_EQ(workspace.openedUrls.first().toString(QUrl::FullyEncoded), QString::fromLatin1(c.opened));
    }
    EXPECT_EQ(usage(), 1);
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

TEST_F(RecordActionsTest, PushWithoutUserIDAsksOnTheWindowFirst)
{
    QStringList pushed;
    MyDocument::ApplicationHooks hooks;
    hooks.startPullPasswordPhase = [&pushed](const QString& password, const QObject*) { pushed << password; };
    MyDocument::setApplicationHooks(hooks);

    fill({{RecordKey::userID, "   "}});
    doc->performAction(QStringLiteral("pushAndPull"), nullptr);
    answerAlert(doc, QStringLiteral("User ID empty. Do you want to use the User Account field?"), 1001,
                QStringLiteral("Keymora usually needs to copy from your User ID field the string to use as login"));
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_TRUE(pasteboard.writes.isEmpty());
    EXPECT_TRUE(workspace.openedUrls.isEmpty());

    doc->performAction(QStringLiteral("pushAndPull"), nullptr);
    answerAlert(doc, QStringLiteral("User ID empty. Do you want to use the User Account field?"), 1000);
    EXPECT_EQ(pushed, QStringList{QStringLiteral("pa ss\u00e9")});
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("acct"));
    EXPECT_EQ(notice(), QStringLiteral("account copied"));
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    MyDocument::setApplicationHooks({});
}

TEST_F(RecordActionsTest, HelpSheetShowsOnTheWindowAndCloses)
{
    UserInterfaceItem help(QStringLiteral("showPushAndPullHelp"), 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(help));
    doc->performAction(QStringLiteral("showPushAndPullHelp"), nullptr);
    spin();
    PushAndPullHelpSheet* sheet = doc->windowParts()->pushAndPullHelpSheet();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    EXPECT_TRUE(sheet->helpText()->text().contains(QStringLiteral("Paste the User ID")));
    sheet->closeButton()->click();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    // Shown again, the automatic lock takes it away.
    doc->performAction(QStringLiteral("showPushAndPullHelp"), nullptr);
    spin();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    doc->lockAutomatically();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_TRUE(doc->isEncrypted());
}

} // namespace
