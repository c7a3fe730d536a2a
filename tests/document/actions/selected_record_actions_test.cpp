#include "document/actions/selected_record_actions.h"

#include "support/fake_pasteboard.h"
#include "support/fake_workspace.h"
#include "support/temporary_user_defaults.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

using Content = Pasteboard::Content;

class SelectedRecordActionsTest : public ::testing::Test {
protected:
    TemporaryUserDefaults defaults;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;

    DictionaryPtr category = Dictionary::create({{CategoryKey::title, Value(QStringLiteral("Bank"))}});
    DictionaryPtr record;
    bool selected = true;
    bool showClear = true;
    int usageRaises = 0;
    QStringList notices;
    QStringList pushed;
    int questions = 0;
    SelectedRecordActions::SheetCompletion pendingSheet;

    std::unique_ptr<SelectedRecordActions> actions;

    void SetUp() override
    {
        defaults->setObject(QStringLiteral("useHudNotifyForCopy"), true);
        record = Record::create(category, [] { return Date::now(); });
        set(RecordKey::name, "Name");
        set(RecordKey::url, "ftp://files.example.com/in");
        set(RecordKey::account, "acct");
        set(RecordKey::userID, "user");
        set(RecordKey::password, "pa ss");
        set(RecordKey::pin, "1234");
        set(RecordKey::security, "sec");
        set(RecordKey::email, "a@example.com");
        set(RecordKey::note, "note");

        SelectedRecordActions::Hooks hooks;
        hooks.singleSelectedRecord = [this] { return selected ? record : DictionaryPtr(); };
        hooks.increaseUsageOfRow = [this] { ++usageRaises; };
        hooks.showClearPassword = [this] { return showClear; };
        hooks.secureFieldText = [](const QString& key) { return QStringLiteral("field:") + key; };
        hooks.openHud = [this](const QString& word) { notices << word; };
        hooks.startPullPasswordPhase = [this](const QString& password) { pushed << password; };
        hooks.beginAlertSheet = [this](const AlertRequest& request, SelectedRecordActions::SheetCompletion done) {
            ++questions;
            EXPECT_EQ(request.messageText,
                      QStringLiteral("User ID empty. Do you want to use the User Account field?"));
            EXPECT_EQ(request.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
            pendingSheet = std::move(done);
        };
        actions = std::make_unique<SelectedRecordActions>(std::move(hooks));
    }

    void set(const QString& key, const char* text) { record->insert(key, Value(QString::fromUtf8(text))); }
    QStringList openedUrls() const
    {
        QStringList urls;
        for (const QUrl& url : workspace.openedUrls)
            urls << url.toString(QUrl::FullyEncoded);
        return urls;
    }
};

struct CopyCase {
    qint32 tag;
    const char* copied;
    Content content;
    const char* notice; // nullptr: none
};

class CopyFieldTest : public SelectedRecordActionsTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyFieldTest, CopiesTheExactPlainStringWithItsHint)
{
    const CopyCase& c = GetParam();
    actions->copyField(c.tag);
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QString::fromUtf8(c.copied));
    EXPECT_EQ(pasteboard.writes[0].content, c.content);
    EXPECT_EQ(usageRaises, 1);
    if (c.notice)
        EXPECT_EQ(notices, QStringList{QString::fromUtf8(c.notice)});
    else
        EXPECT_TRUE(notices.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CopyFieldTest,
    ::testing::Values(CopyCase{SelectedRecordActions::CategoryTag, "Bank", Content::Plain, nullptr},
                      CopyCase{SelectedRecordActions::NameTag, "Name", Content::Plain, "name"},
                      CopyCase{SelectedRecordActions::UrlTag, "ftp://files.example.com/in", Content::Plain, "url"},
                      CopyCase{SelectedRecordActions::AccountTag, "acct", Content::Plain, "account"},
                      CopyCase{SelectedRecordActions::UserIDTag, "user", Content::Plain, "user id"},
                      CopyCase{SelectedRecordActions::PasswordTag, "pa ss", Content::Secret, "password"},
                      CopyCase{SelectedRecordActions::PinTag, "1234", Content::Secret, "pin"},
                      CopyCase{SelectedRecordActions::SecurityTag, "sec", Content::Secret, "security"},
                      CopyCase{SelectedRecordActions::EmailTag, "a@example.com", Content::Plain, "email"},
                      CopyCase{SelectedRecordActions::NoteTag, "note", Content::Plain, nullptr}));

TEST_F(SelectedRecordActionsTest, HiddenSecretsAreCopiedFromTheSecureFields)
{
    showClear = false;
    actions->copyPassword();
    actions->copyPin();
    actions->copySecurity();
    actions->copyName(); // not a secret: from the record
    ASSERT_EQ(pasteboard.writes.size(), 4);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("field:password"));
    EXPECT_EQ(pasteboard.writes[1].text, QStringLiteral("field:pin"));
    EXPECT_EQ(pasteboard.writes[2].text, QStringLiteral("field:security"));
    EXPECT_EQ(pasteboard.writes[3].text, QStringLiteral("Name"));
}

TEST_F(SelectedRecordActionsTest, NoNoticeWhenTheUserTurnedItOff)
{
    defaults->setObject(QStringLiteral("useHudNotifyForCopy"), false);
    actions->copyPassword();
    actions->notifyValueWasCopied(SelectedRecordActions::NameTag);
    EXPECT_TRUE(notices.isEmpty());
    ASSERT_EQ(pasteboard.writes.size(), 1); // still copied
    EXPECT_EQ(usageRaises, 1);              // and still counted
}

TEST_F(SelectedRecordActionsTest, CategoryOfARecordWithoutOneCopiesEmpty)
{
    Record::setCategory(record, DictionaryPtr());
    actions->copyCategory();
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QString());
}

TEST_F(SelectedRecordActionsTest, NoSingleSelectionDoesNothing)
{
    selected = false;
    for (qint32 tag = 0; tag <= 9; ++tag)
        actions->copyField(tag);
    actions->openUrl();
    actions->pushAndPull();
    EXPECT_TRUE(pasteboard.writes.isEmpty());
    EXPECT_TRUE(workspace.openedUrls.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(usageRaises, 0);
}

TEST_F(SelectedRecordActionsTest, NoticeTagsOutsideTheTableShowNothing)
{
    for (qint64 tag : {qint64(-1), qint64(10), qint64(1) << 32 | 99})
        actions->notifyValueWasCopied(tag);
    EXPECT_TRUE(notices.isEmpty());
    // Truncated to 32 bits, this one is tag 5.
    actions->notifyValueWasCopied(qint64(1) << 32 | 5);
    EXPECT_EQ(notices, QStringList{QStringLiteral("password")});
}

struct OpenCase {
    const char* userID;
    const char* account;
    const char* opened;
};

class OpenUrlTest : public SelectedRecordActionsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenUrlTest, PassesTheUserIDOrElseTheAccount)
{
    set(RecordKey::userID, GetParam().userID);
    set(RecordKey::account, GetParam().account);
    actions->openUrl();
    EXPECT_EQ(openedUrls(), QStringList{QString::fromUtf8(GetParam().opened)});
    EXPECT_EQ(usageRaises, 1);
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Users, OpenUrlTest,
    ::testing::Values(OpenCase{"user", "acct", "ftp://user:pa%20ss@files.example.com/in"},
                      OpenCase{"", "acct", "ftp://acct:pa%20ss@files.example.com/in"},
                      // Blanks only count as no user ID.
                      OpenCase{"   ", "acct", "ftp://acct:pa%20ss@files.example.com/in"},
                      // Neither: the empty account, so no credentials in the address.
                      OpenCase{"", "", "ftp://files.example.com/in"}));

TEST_F(SelectedRecordActionsTest, PushWithAUserIDCopiesItOpensAndHandsThePasswordOver)
{
    set(RecordKey::userID, " user");
    actions->pushAndPull();
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(pushed, QStringList{QStringLiteral("pa ss")});
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral(" user")); // with its blank
    EXPECT_EQ(pasteboard.writes[0].content, Content::Plain);
    EXPECT_EQ(notices, QStringList{QStringLiteral("user id")});
    EXPECT_EQ(openedUrls(), QStringList{QStringLiteral("ftp://%20user:pa%20ss@files.example.com/in")});
}

struct QuestionCase {
    int returnCode;
    bool pushes;
};

class PushQuestionTest : public SelectedRecordActionsTest,
                         public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(PushQuestionTest, BlankUserIDAsksWhetherToUseTheAccount)
{
    set(RecordKey::userID, "   ");
    actions->pushAndPull();
    ASSERT_EQ(questions, 1);
    EXPECT_TRUE(pushed.isEmpty()); // nothing before the answer
    EXPECT_TRUE(pasteboard.writes.isEmpty());
    ASSERT_TRUE(pendingSheet);
    pendingSheet(GetParam().returnCode);
    if (!GetParam().pushes) {
        EXPECT_TRUE(pushed.isEmpty());
        EXPECT_TRUE(pasteboard.writes.isEmpty());
        EXPECT_TRUE(workspace.openedUrls.isEmpty());
        return;
    }
    EXPECT_EQ(pushed, QStringList{QStringLiteral("pa ss")});
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("acct"));
    EXPECT_EQ(notices, QStringList{QStringLiteral("account")});
    EXPECT_EQ(openedUrls(), QStringList{QStringLiteral("ftp://acct:pa%20ss@files.example.com/in")});
}

INSTANTIATE_TEST_SUITE_P(Answers, PushQuestionTest,
                         ::testing::Values(QuestionCase{1000, true}, QuestionCase{1001, false},
                                           QuestionCase{-1000, false}));

TEST_F(SelectedRecordActionsTest, AnswerAfterTheSelectionWentAwayDoesNothing)
{
    set(RecordKey::userID, "");
    actions->pushAndPull();
    ASSERT_TRUE(pendingSheet);
    selected = false;
    pendingSheet(1000);
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

TEST_F(SelectedRecordActionsTest, EmptyAccountIsStillCopiedAfterOK)
{
    set(RecordKey::userID, "");
    set(RecordKey::account, "");
    actions->pushAndPull();
    ASSERT_TRUE(pendingSheet);
    pendingSheet(1000);
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QString());
}

} // namespace
