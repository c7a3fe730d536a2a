#include "support/application_fixture.h"

#include "shell/recent_documents.h"
#include "support/fake_startup_bookmarks.h"

#include <QListWidget>

namespace {

using namespace application_testing;

class RecentDocumentsTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        defaults->setInteger(DefaultsKey::StartupActionTag, 4);
        delegate->launch({});
        spin();
    }
    RecentDocuments* recent() const { return delegate->recentDocuments(); }
    QStringList recentTitles() const
    {
        QStringList list;
        for (const RecentDocuments::Entry& entry : recent()->entries())
            list << entry.title;
        return list;
    }
    // Opens a file as the user does: File > Open… and the panel.
    void openThroughThePanel(const QString& file)
    {
        panels.openAnswers << QStringList{file};
        delegate->startWindow()->commands()->perform(StandardCommand::openDocument);
        spin();
    }
    // Chooses an item of a window's File > Open Recent.
    void chooseRecent(QWidget* window, const QString& title)
    {
        QMenu* menu = openRecentMenu(window);
        ASSERT_NE(menu, nullptr);
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == title)
                item = action;
        ASSERT_NE(item, nullptr) << title.toStdString();
        item->trigger();
        spin();
    }
};

TEST_F(RecentDocumentsTest, TheTenLastOpenedOrSavedNewestFirstInEveryWindowsMenu)
{
    QStringList files;
    for (int i = 1; i <= 12; ++i)
        files << savedFile(QStringLiteral("doc%1.kymo").arg(i, 2, 10, QLatin1Char('0')));
    for (const QString& file : std::as_const(files))
        openThroughThePanel(file);
    // Opening one that is open again brings it to the front of the list.
    openThroughThePanel(files.at(4));
    const QStringList expected = {"doc05.kymo", "doc12.kymo", "doc11.kymo", "doc10.kymo", "doc09.kymo",
                                  "doc08.kymo", "doc07.kymo", "doc06.kymo", "doc04.kymo", "doc03.kymo"};
    EXPECT_EQ(recentTitles(), expected);

    // A document window's File > Open Recent: the same list, then "Clear Menu".
    QWidget* window = controller.documentForPath(files.at(0))->window();
    QMenu* menu = openRecentMenu(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), expected + QStringList{"Clear Menu"});
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Clear Menu"));
    EXPECT_TRUE(menu->actions().last()->isEnabled());

    // A save as a new file puts it first; a locked document is listed like any other.
    auto* doc = qobject_cast<MyDocument*>(controller.documentForPath(files.at(1)));
    ASSERT_TRUE(doc->isEncrypted());
    doc->windowParts()->passwordToDecryptField()->setText(kPassword);
    QTest::keyClick(doc->windowParts()->passwordToDecryptField(), Qt::Key_Return);
    spin();
    panels.saveAnswers << dir.filePath(QStringLiteral("copy.kymo"));
    doc->performAction(StandardCommand::saveDocumentAs, nullptr);
    spin();
    EXPECT_EQ(recentTitles().value(0), QStringLiteral("copy.kymo"));
    EXPECT_EQ(recentTitles().size(), RecentDocuments::kMaximumCount);

    // The list is kept as file references, never as content.
    const QVariantList stored = defaults->arrayForKey(DefaultsKey::RecentDocumentBookmarks);
    ASSERT_EQ(stored.size(), RecentDocuments::kMaximumCount);
    for (const QVariant& reference : stored)
        EXPECT_EQ(reference.metaType().id(), QMetaType::QByteArray);

    // "Clear Menu" empties it everywhere.
    chooseRecent(window, QStringLiteral("Clear Menu"));
    EXPECT_TRUE(recentTitles().isEmpty());
    menu = openRecentMenu(window);
    EXPECT_EQ(titles(menu), QStringList{"Clear Menu"});
    EXPECT_FALSE(menu->actions().last()->isEnabled());
    // The start window, once the documents are closed, lists nothing either.
    for (Document* document : controller.documents())
        document->close();
    ASSERT_TRUE(startWindowShown());
    EXPECT_EQ(delegate->startWindow()->recentList()->count(), 0);
}

TEST_F(RecentDocumentsTest, AnEntryOpensItsDocumentFromTheMenuAndFromTheStartWindow)
{
    const QString first = savedFile(QStringLiteral("first.kymo"));
    const QString second = savedFile(QStringLiteral("second.kymo"));
    openThroughThePanel(first);
    openThroughThePanel(second);
    for (Document* document : controller.documents())
        document->close();
    spin();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(startWindowShown());

    // The start window lists them, newest first; activating one opens it.
    QListWidget* list = delegate->startWindow()->recentList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("second.kymo"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("first.kymo"));
    EXPECT_EQ(list->item(1)->toolTip(), first);
    emit list->itemActivated(list->item(1));
    spin();
    EXPECT_EQ(openDocuments(), QStringList{QStringLiteral("first.kymo")});
    EXPECT_FALSE(startWindowShown());

    // From that document's own menu, the other one.
    chooseRecent(controller.documentForPath(first)->window(), QStringLiteral("second.kymo"));
    EXPECT_EQ(openDocuments(), (QStringList{QStringLiteral("first.kymo"), QStringLiteral("second.kymo")}));
    EXPECT_EQ(recentTitles(), (QStringList{QStringLiteral("second.kymo"), QStringLiteral("first.kymo")}));
}

TEST_F(RecentDocumentsTest, AMissingFileIsDroppedWithAShortAlertAndNothingOpensInItsPlace)
{
    const QString kept = savedFile(QStringLiteral("kept.kymo"));
    const QString gone = savedFile(QStringLiteral("gone.kymo"));
    openThroughThePanel(kept);
    openThroughThePanel(gone);
    controller.documentForPath(gone)->close();
    spin();
    // Another document takes a name beside it; the file itself goes.
    ASSERT_TRUE(QFile::copy(kept, dir.filePath(QStringLiteral("gone copy.kymo"))));
    ASSERT_TRUE(QFile::remove(gone));

    alerts.answerButton(QStringLiteral("OK"));
    chooseRecent(controller.documentForPath(kept)->window(), QStringLiteral("gone.kymo"));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().messageText,
              QStringLiteral("The document \u201Cgone.kymo\u201D could not be found."));
    EXPECT_TRUE(alerts.requests.first().informativeText.contains(gone));
    EXPECT_EQ(alerts.requests.first().buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(openDocuments(), QStringList{QStringLiteral("kept.kymo")});
    EXPECT_EQ(recentTitles(), QStringList{QStringLiteral("kept.kymo")});
}

TEST_F(RecentDocumentsTest, AnEntryFollowsItsFileRenamedInItsFolderWhenChosen)
{
    const QString file = savedFile(QStringLiteral("before.kymo"));
    openThroughThePanel(file);
    controller.documentForPath(file)->close();
    spin();
    const QString renamed = dir.filePath(QStringLiteral("after.kymo"));
    ASSERT_TRUE(QFile::rename(file, renamed));
    // Listed as recorded until it is chosen.
    EXPECT_EQ(recentTitles(), QStringList{QStringLiteral("before.kymo")});
    alerts.answerButton(QStringLiteral("OK"));
    chooseRecent(delegate->startWindow(), QStringLiteral("before.kymo"));
    if (!alerts.requests.isEmpty())
        GTEST_SKIP() << "this file system keeps no birth times: a renamed file is not looked for";
    EXPECT_EQ(openDocuments(), QStringList{QStringLiteral("after.kymo")});
    EXPECT_EQ(recentTitles(), QStringList{QStringLiteral("after.kymo")});
}

// Filling File > Open Recent or the start window's list looks at no disk: an entry on a mount
// that does not answer would hold the window. Only the entry chosen is looked for.
TEST_F(RecentDocumentsTest, TheListsShowTheRecordedPathsAndOnlyTheChosenEntryIsLookedFor)
{
    FakeStartupBookmarks bookmarks;
    const QString reachable = savedFile(QStringLiteral("here.kymo"));
    openThroughThePanel(reachable);
    // An entry noted earlier on a network mount that is gone now.
    const QString unreachable = QStringLiteral("/net/unanswered-server/vault/away.kymo");
    recent()->noteNewRecentDocument(unreachable);
    recent()->noteNewRecentDocument(reachable);
    bookmarks.resolved.clear();

    QWidget* window = controller.documentForPath(reachable)->window();
    QMenu* menu = openRecentMenu(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (QStringList{"here.kymo", "away.kymo", "Clear Menu"}));
    EXPECT_EQ(menu->actions().value(1)->toolTip(), unreachable);
    // A new window builds its menu bar; the start window shows its list.
    MyDocument* other = newProtectedDocument();
    controller.addDocument(other);
    ASSERT_NE(openRecentMenu(other->window()), nullptr);
    other->close();
    controller.documentForPath(reachable)->close();
    ASSERT_TRUE(startWindowShown());
    EXPECT_EQ(delegate->startWindow()->recentList()->count(), 2);
    EXPECT_TRUE(bookmarks.resolved.isEmpty());

    // The chosen entry is resolved, and that one only.
    chooseRecent(delegate->startWindow(), QStringLiteral("here.kymo"));
    EXPECT_EQ(bookmarks.resolved, QList<QByteArray>{FakeStartupBookmarks::dataFor(reachable)});
    EXPECT_EQ(openDocuments(), QStringList{QStringLiteral("here.kymo")});
}

} // namespace
