/*
 * Tests the support utility's release-number formatting, its two newer-release alerts and its
 * links, as well as the shared alert presenter and workspace those calls go through. The fake
 * presenter and fake workspace replace the shared ones while they exist, so alerts are answered by
 * a chosen code and opened addresses are recorded rather than shown or launched. The QMessageBox
 * presenter is only built and clicked, never run modally, and the desktop workspace is checked
 * through a URL handler recorder so nothing starts outside the test. Button codes follow one rule
 * throughout: button i answers 1000 + i, and -1000 is an alert closed without any button.
 */
#include "toolkit/appsupport/qxappsupportutility.h"

#include "platform/services/workspace.h"
#include "platform/ui/alert_presenter.h"
#include "support/fake_alert_presenter.h"
#include "support/fake_workspace.h"
#include "support/url_handler_recorder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <map>

namespace {

// ---------------------------------------------------------------------------------------
// Release strings

struct ReleaseCase {
    qint64 number;
    const char* expected;
};

// Lets gtest print a case as "number -> "text"" in failure messages instead of raw bytes.
void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.number << " -> \"" << c.expected << "\"";
}

class ReleaseStringTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseStringTest, ConvertsReleaseNumber)
{
    const ReleaseCase& c = GetParam();
    EXPECT_EQ(QXAppSupportUtility::calcReleaseString(c.number), QString::fromLatin1(c.expected));
}

// The cases pin the format: the last two digits are the patch level, the two before them the minor
// part and the rest the major part, so 123456 gives "12.34.56", and leading zeros of the minor and
// patch parts go when there are five or more characters (40302 gives "4.3.2").
INSTANTIATE_TEST_SUITE_P(
    QXAppSupportUtility, ReleaseStringTest,
    ::testing::Values(
        // The documented table.
        ReleaseCase{40302, "4.3.2"},
        ReleaseCase{40300, "4.3"},
        ReleaseCase{40005, "4.0.5"},
        ReleaseCase{40000, "4.0"},
        ReleaseCase{41010, "4.10.10"},
        ReleaseCase{123456, "12.34.56"},
        ReleaseCase{100000, "10.0"},
        ReleaseCase{4302, "4.3.02"},
        ReleaseCase{4300, "4.3.00"},
        ReleaseCase{999, ""},
        // A trailing ".0" is dropped, a trailing "10" is not, and only one ".0" goes.
        ReleaseCase{40301, "4.3.1"},
        ReleaseCase{40310, "4.3.10"},
        ReleaseCase{41000, "4.10"},
        ReleaseCase{40010, "4.0.10"},
        ReleaseCase{10000, "1.0"},
        // Four characters: one-digit minor part, patch level as written, no ".0" rule.
        ReleaseCase{1000, "1.0.00"},
        ReleaseCase{9999, "9.9.99"},
        // Fewer than four characters.
        ReleaseCase{0, ""},
        ReleaseCase{1, ""},
        ReleaseCase{100, ""},
        // Negative numbers: the minus sign is one of the characters counted, and stays
        // at the front of the major part.
        ReleaseCase{-40302, "-4.3.2"},
        ReleaseCase{-40300, "-4.3"},
        ReleaseCase{-1000, "-.10"},   // "-" . "10" . "0", then ".0" dropped
        ReleaseCase{-1001, "-.10.1"},
        ReleaseCase{-100, "-.1.00"},  // four characters: "-", "1", "00"
        ReleaseCase{-99, ""},
        ReleaseCase{-1, ""},
        // The extremes of the type.
        ReleaseCase{std::numeric_limits<qint64>::max(), "922337203685477.58.7"},
        ReleaseCase{std::numeric_limits<qint64>::min(), "-922337203685477.58.8"}));

TEST(QXAppSupportUtilityRelease, ApplicationNumber)
{
    // The application's own number must format as the release that also appears in the support
    // email subject tested below.
    EXPECT_EQ(QXAppSupportUtility::calcReleaseString(kApplicationReleaseNumber), "4.3.2");
}

// ---------------------------------------------------------------------------------------
// Newer-release alerts

struct NewerReleaseAlert {
    const char* name;
    std::function<bool()> show;
    const char* messageText;
    const char* informativeText;
};

const char kHomePage[] = "https://www.orvane.com/";

// Each entry pairs an alert call with its exact texts, so every alert test runs once for each of
// the two alerts.
std::vector<NewerReleaseAlert> newerReleaseAlerts()
{
    return {
        {"document",
         [] { return QXAppSupportUtility::sayFilecreatedWithANewerVersion(); },
         "The document you requested to open was created with a more recent version of this "
         "application",
         "To open this file you need a release of this application equal or successive to the "
         "one used to create this file.\n\nProbably you are using an outdated release.\nYou can "
         "download for free the last version of this application from our site"},
        {"data",
         [] { return QXAppSupportUtility::dataIn_ApplicationSupportFolder_CreatedWithANewerVersion(); },
         "Data file the software tryed to open from the Application Support folder was created "
         "with a more recent version of this application",
         "You need a release of this application equal or successive to the one used to create "
         "this data file.\n\nPlease use a more recent version of this application"},
    };
}

TEST(QXAppSupportUtilityAlerts, ShowExactTextsStyleAndButtons)
{
    for (const NewerReleaseAlert& alert : newerReleaseAlerts()) {
        SCOPED_TRACE(alert.name);
        FakeAlertPresenter alerts;
        FakeWorkspace workspace;
        // Answers Cancel here, so the test checks only what was asked and not what opening the
        // page does.
        alerts.answer(1001);

        alert.show();

        ASSERT_EQ(alerts.requests.size(), 1);
        const AlertRequest& request = alerts.requests.first();
        EXPECT_EQ(request.messageText, QString::fromLatin1(alert.messageText));
        EXPECT_EQ(request.informativeText, QString::fromLatin1(alert.informativeText));
        EXPECT_EQ(request.style, AlertRequest::Style::Warning);
        // The buttons must come in this order, because the first button's code 1000 is the one
        // that means download.
        EXPECT_EQ(request.buttons, (QStringList{"Go to Download Last Version", "Cancel"}));
    }
}

TEST(QXAppSupportUtilityAlerts, DownloadOpensHomePageOnceAndAnswersTrue)
{
    for (const NewerReleaseAlert& alert : newerReleaseAlerts()) {
        SCOPED_TRACE(alert.name);
        FakeAlertPresenter alerts;
        FakeWorkspace workspace;
        // Picks the answer by button title, so the test does not depend on the button's position.
        alerts.answerButton("Go to Download Last Version");

        EXPECT_TRUE(alert.show());

        // Exactly one address is opened, and no file, when the download button is chosen.
        EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl(kHomePage)});
        EXPECT_TRUE(workspace.openedFiles.isEmpty());
    }
}

TEST(QXAppSupportUtilityAlerts, DownloadAnswersTrueEvenWhenThePageDoesNotOpen)
{
    for (const NewerReleaseAlert& alert : newerReleaseAlerts()) {
        SCOPED_TRACE(alert.name);
        FakeAlertPresenter alerts;
        FakeWorkspace workspace;
        // The workspace reports that opening failed, yet the alert still answers true because the
        // user chose to download.
        workspace.answer = false;
        alerts.answer(1000);

        EXPECT_TRUE(alert.show());
        EXPECT_EQ(workspace.openedUrls.size(), 1);
    }
}

TEST(QXAppSupportUtilityAlerts, AnythingButTheFirstButtonAnswersFalseAndOpensNothing)
{
    // 1001 is "Cancel"; -1000 is an alert that went away without an answer.
    for (const int code : {1001, -1000, 1002}) {
        for (const NewerReleaseAlert& alert : newerReleaseAlerts()) {
            SCOPED_TRACE(std::string(alert.name) + " answered " + std::to_string(code));
            FakeAlertPresenter alerts;
            FakeWorkspace workspace;
            alerts.answer(code);

            EXPECT_FALSE(alert.show());
            // Each alert is shown once, even for an answer that matches none of its buttons.
            EXPECT_EQ(alerts.requests.size(), 1);
            EXPECT_TRUE(workspace.openedUrls.isEmpty());
            EXPECT_TRUE(workspace.openedFiles.isEmpty());
        }
    }
}

TEST(QXAppSupportUtilityLinks, VisitUsAndVisitMakerOpenTheHomePage)
{
    FakeWorkspace workspace;
    // Neither the null sender nor a real sender changes which page opens; both calls go to the
    // home page.
    QXAppSupportUtility::visitUs(nullptr);
    QObject sender;
    QXAppSupportUtility::visitMaker(&sender);
    EXPECT_EQ(workspace.openedUrls, (QList<QUrl>{QUrl(kHomePage), QUrl(kHomePage)}));
    EXPECT_EQ(QXAppSupportUtility::makerHomePage().scheme(), "https");
}

// ---------------------------------------------------------------------------------------
// The shared presenter and workspace

TEST(AlertPresenterShared, DefaultsToMessageBoxAndRestoresAfterFake)
{
    // Without any fake installed, the shared presenter is the QMessageBox one.
    AlertPresenter* desktop = AlertPresenter::shared();
    EXPECT_NE(dynamic_cast<QMessageBoxAlertPresenter*>(desktop), nullptr);
    {
        FakeAlertPresenter outer;
        // Fakes stack: the newest one is shared while it lives, and destroying it brings back the
        // one before it, down to the desktop presenter.
        EXPECT_EQ(AlertPresenter::shared(), &outer);
        {
            FakeAlertPresenter inner;
            EXPECT_EQ(AlertPresenter::shared(), &inner);
        }
        EXPECT_EQ(AlertPresenter::shared(), &outer);
    }
    EXPECT_EQ(AlertPresenter::shared(), desktop);
}

TEST(WorkspaceShared, DefaultsToDesktopAndRestoresAfterFake)
{
    Workspace* desktop = Workspace::shared();
    // The workspace follows the same rule as the presenter: a fake replaces the desktop workspace
    // while it lives and the desktop one returns afterwards.
    EXPECT_NE(dynamic_cast<DesktopWorkspace*>(desktop), nullptr);
    {
        FakeWorkspace fake;
        EXPECT_EQ(Workspace::shared(), &fake);
    }
    EXPECT_EQ(Workspace::shared(), desktop);
}

// ---------------------------------------------------------------------------------------
// The QMessageBox presenter, built but never run modally

// The box's buttons in request order, whatever order the button box shows them in.
QStringList titlesInRequestOrder(const QMessageBox& box)
{
    // The map orders buttons by their request index, which undoes any reordering the platform's
    // button box applies.
    std::map<int, QString> byIndex;
    for (QAbstractButton* button : box.buttons()) {
        const int index = QMessageBoxAlertPresenter::buttonIndex(button);
        // Every button must carry an index and no two may share one; the second loop then requires
        // indices 0, 1, 2 and so on with no gap.
        EXPECT_GE(index, 0) << "button without index: " << button->text().toStdString();
        EXPECT_EQ(byIndex.count(index), 0u) << "two buttons with index " << index;
        byIndex[index] = button->text();
    }
    QStringList titles;
    for (const auto& [index, title] : byIndex) {
        EXPECT_EQ(index, titles.size()) << "button indices are not contiguous";
        titles << title;
    }
    return titles;
}

QAbstractButton* buttonAt(const QMessageBox& box, int index)
{
    for (QAbstractButton* button : box.buttons()) {
        if (QMessageBoxAlertPresenter::buttonIndex(button) == index)
            return button;
    }
    // Null when no button has the given index, which callers assert against.
    return nullptr;
}

AlertRequest sampleRequest(QStringList buttons)
{
    AlertRequest request;
    request.messageText = "Message";
    request.informativeText = "First line\n\nSecond line";
    request.style = AlertRequest::Style::Warning;
    request.buttons = std::move(buttons);
    return request;
}

TEST(QMessageBoxAlertPresenter, BuildsBoxWithTextsIconAndButtons)
{
    const std::pair<AlertRequest::Style, QMessageBox::Icon> styles[] = {
        {AlertRequest::Style::Warning, QMessageBox::Warning},
        {AlertRequest::Style::Informational, QMessageBox::Information},
        {AlertRequest::Style::Critical, QMessageBox::Critical},
    };
    for (const auto& [style, icon] : styles) {
        SCOPED_TRACE(int(icon));
        AlertRequest request = sampleRequest({"Go to Download Last Version", "Cancel", "Later"});
        request.style = style;
        // Only built, never shown, so each style can be checked without any user interaction.
        const auto box = QMessageBoxAlertPresenter::createMessageBox(request);

        EXPECT_EQ(box->text(), "Message");
        EXPECT_EQ(box->informativeText(), "First line\n\nSecond line");
        EXPECT_EQ(box->icon(), icon);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(titlesInRequestOrder(*box), request.buttons);
        // The first button is the default and the second the escape button, which is how closing
        // the box can map to Cancel.
        EXPECT_EQ(QMessageBoxAlertPresenter::buttonIndex(box->defaultButton()), 0);
        EXPECT_EQ(QMessageBoxAlertPresenter::buttonIndex(box->escapeButton()), 1);
    }
}

TEST(QMessageBoxAlertPresenter, TextsThatLookLikeMarkupStayPlain)
{
    AlertRequest request = sampleRequest({"OK"});
    request.messageText = "<b>not bold</b>";
    request.informativeText = "<i>not italic</i> & <a href=\"x\">no link</a>";
    const auto box = QMessageBoxAlertPresenter::createMessageBox(request);

    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    bool sawInformative = false;
    // The informative text sits in a child label; finding that label by exact text works only
    // because plain text keeps the markup characters unchanged.
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == request.informativeText) {
            sawInformative = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(sawInformative);
}

TEST(QMessageBoxAlertPresenter, ClickedButtonGivesItsRequestCode)
{
    const QStringList buttons{"Save", "Cancel", "Don't Save"};
    for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(buttons.at(i).toStdString());
        const auto box = QMessageBoxAlertPresenter::createMessageBox(sampleRequest(buttons));
        QAbstractButton* button = buttonAt(*box, i);
        ASSERT_NE(button, nullptr);
        button->click();
        // The result code of a clicked button is 1000 plus its index in the request, for example
        // 1002 for "Don't Save".
        EXPECT_EQ(QMessageBoxAlertPresenter::resultCode(*box), 1000 + i);
    }
}

TEST(QMessageBoxAlertPresenter, ClosingWithoutAButton)
{
    struct Case {
        QStringList buttons;
        int expected;
    };
    // When the box is closed without a click, the escape button decides the code: the second
    // button when there are two or more, otherwise the only or implicit button; with no button to
    // escape to the code is -1000.
    const Case cases[] = {
        {{"Go to Download Last Version", "Cancel"}, 1001}, // answers like Cancel
        {{"Cancel", "OK"}, 1000},                          // Cancel first
        {{"OK"}, 1000},                                    // the only button
        {{}, 1000},                                        // the implicit "OK"
        {{"Save", "Don't Save"}, -1000},                   // no way out but a button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.join('|').toStdString());
        const auto box = QMessageBoxAlertPresenter::createMessageBox(sampleRequest(c.buttons));
        // Shown but not exec'ed, so close() returns at once and the result can be read straight
        // after it.
        box->show(); // not exec: nothing waits here
        box->close();
        EXPECT_EQ(QMessageBoxAlertPresenter::resultCode(*box), c.expected);
        if (c.expected == -1000) {
            // A box with no way to escape must refuse the close and stay open.
            EXPECT_TRUE(box->isVisible()) << "an alert without a way out closed";
        } else {
            // The desktop itself counts the close as a click of that button.
            EXPECT_FALSE(box->isVisible());
            EXPECT_EQ(QMessageBoxAlertPresenter::buttonIndex(box->clickedButton()),
                      c.expected - 1000);
        }
        // Hides a box that refused to close so that it does not outlive the test.
        box->hide();
    }
}

TEST(QMessageBoxAlertPresenter, RequestWithoutButtonsGetsOk)
{
    const auto box = QMessageBoxAlertPresenter::createMessageBox(sampleRequest({}));
    // A request with no buttons gets one "OK" button, which is then the default with index 0.
    EXPECT_EQ(titlesInRequestOrder(*box), QStringList{"OK"});
    EXPECT_EQ(QMessageBoxAlertPresenter::buttonIndex(box->defaultButton()), 0);
}

// ---------------------------------------------------------------------------------------
// The desktop workspace, with QDesktopServices' handlers caught

TEST(DesktopWorkspace, HandsAddressesToDesktopServices)
{
    // The custom scheme lets the desktop workspace really call QDesktopServices while the recorder
    // catches the address instead of any handler on the system.
    UrlHandlerRecorder recorder("keymora-test");
    DesktopWorkspace workspace;

    EXPECT_TRUE(workspace.openUrl(QUrl("keymora-test:probe?subject=a%20b")));
    // An empty URL and one with a port that is not a number are refused and never reach the
    // handler, so only the valid address is recorded.
    EXPECT_FALSE(workspace.openUrl(QUrl()));
    EXPECT_FALSE(workspace.openUrl(QUrl("keymora-test://host:notaport/")));

    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl("keymora-test:probe?subject=a%20b")});
}

TEST(DesktopWorkspace, OpensExistingFilesByAbsoluteFileUrl)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("guide with blanks.pdf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Catching the file scheme stops the desktop from opening the empty file that was just made.
    UrlHandlerRecorder recorder("file");
    DesktopWorkspace workspace;

    EXPECT_TRUE(workspace.openFile(path));
    // A missing file and an empty path are refused without reaching the handler; the existing file
    // is handed on as a file URL of its absolute path, blanks and all.
    EXPECT_FALSE(workspace.openFile(dir.filePath("missing.pdf")));
    EXPECT_FALSE(workspace.openFile(QString()));

    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
}

TEST(QXAppSupportUtilityLinks, EveryPageOpensOverHttps)
{
    FakeWorkspace workspace;
    // Each page call must open exactly one address, the one listed, over https.
    const std::pair<std::function<void()>, QString> links[] = {
        {[] { QXAppSupportUtility::visitUs(); }, "https://www.orvane.com/"},
        {[] { QXAppSupportUtility::visitMaker(); }, "https://www.orvane.com/"},
        {[] { QXAppSupportUtility::visitAppUrl(); }, "https://www.halvorn.com/osx/keymora"},
        {[] { QXAppSupportUtility::visitMakerMajorUpgrade(); }, "https://www.orvane.com/support/"},
        {[] { QXAppSupportUtility::visitTwitter(); }, "https://twitter.com/orvane"},
    };
    for (const auto& [open, address] : links) {
        // Cleared before each call so that the size check counts only that call's addresses.
        workspace.openedUrls.clear();
        open();
        ASSERT_EQ(workspace.openedUrls.size(), 1);
        EXPECT_EQ(workspace.openedUrls.first(), QUrl(address));
        EXPECT_EQ(workspace.openedUrls.first().scheme(), "https");
    }
}

TEST(QXAppSupportUtilityLinks, SupportEmailSubjectIsPercentEncoded)
{
    // The system description is appended to a fixed subject, with blanks, slashes and brackets
    // percent-encoded in the encoded URL.
    const QUrl plain = QXAppSupportUtility::supportEmailUrl("Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(plain.scheme(), "mailto");
    EXPECT_EQ(plain.toEncoded(),
              "mailto:support@orvane.com?subject=Support%20Request%20for%20Keymora%20rel.%204.3.2%20-%20"
              "Debian%20GNU%2FLinux%2012%20%28bookworm%29");

    // Characters that would end the subject or add fields stay inside it.
    const QUrl tricky = QXAppSupportUtility::supportEmailUrl("a&cc=x@y.z+b;c#d");
    const QByteArray encoded = tricky.toEncoded();
    EXPECT_TRUE(encoded.endsWith("a%26cc%3Dx%40y.z%2Bb%3Bc%23d")) << encoded.constData();
    EXPECT_EQ(encoded.count('&'), 0);
    EXPECT_EQ(encoded.count('='), 1); // the one after "subject"
    EXPECT_TRUE(tricky.fragment().isEmpty());

    FakeWorkspace workspace;
    // Both email calls open a mailto address whose subject starts with the same fixed text.
    QXAppSupportUtility::emailUs();
    QXAppSupportUtility::emailMaker();
    ASSERT_EQ(workspace.openedUrls.size(), 2);
    EXPECT_TRUE(workspace.openedUrls.first().toEncoded().startsWith(
        "mailto:support@orvane.com?subject=Support%20Request%20for%20Keymora%20rel.%204.3.2%20-%20"));
}

} // namespace
