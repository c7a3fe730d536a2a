/*
 * Tests Document and DocumentController. The cases cover creating, saving through a save panel and
 * reopening, numbering untitled documents, change counting, and reporting read and write failures
 * as window sheets or alerts. Autosave, the save question on close, closing all documents, files
 * changed on disk by other programs, and temporaries left by killed saves are covered too. The
 * fixture makes its controller the shared one for each test. It puts the previous one back after
 * every document is closed and deferred deletes are delivered. FakeFilePanels and
 * FakeAlertPresenter stand in for panels and alerts: tests queue answers and inspect the requests
 * they received. Sheets on a document's window are answered through Sheets::endSheet with a return
 * code.
 */
#include "platform/documents/document.h"
#include "platform/documents/document_controller.h"
#include "platform/files/stale_save_temporaries.h"
#include "platform/ui/sheets.h"
#include "platform/ui/standard_commands.h"

#include "support/fake_alert_presenter.h"
#include "support/fake_file_panels.h"
#include "support/test_document.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setShared returns the controller it replaces; TearDown hands it back so other tests see
        // the shared controller they had.
        previousController = DocumentController::setShared(&controller);
        controller.registerDocumentType(TestDocument::type());
    }
    void TearDown() override
    {
        // Closing only schedules deletion. Delivering DeferredDelete events destroys the documents
        // and windows while this fixture's controller is still the shared one.
        for (Document* document : controller.documents())
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DocumentController::setShared(previousController);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as "<missing>", so a comparison with expected content
        // fails visibly instead of matching an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    TestDocument* openDocument(const QString& file)
    {
        Document* opened = nullptr;
        // The result is read right after the call, so this helper depends on the completion
        // running before openDocumentWithContentsOfPath returns.
        controller.openDocumentWithContentsOfPath(file, true, [&](Document* d, bool) { opened = d; });
        return static_cast<TestDocument*>(opened);
    }
    static QMessageBox* attachedAlert(Document* document)
    {
        // A question or error shows as the sheet attached to the document's window; the result is
        // null when there is none or when the sheet is not a QMessageBox.
        return qobject_cast<QMessageBox*>(Sheets::attachedSheet(document->window()));
    }

    QTemporaryDir dir;
    DocumentController controller;
    DocumentController* previousController = nullptr;
    FakeFilePanels panels;
    FakeAlertPresenter alerts;
};

TEST_F(DocumentTest, NewSaveAndReopen)
{
    auto* document = static_cast<TestDocument*>(controller.newDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->displayName(), "Untitled");
    EXPECT_EQ(document->fileType(), TestDocument::kTypeName);
    ASSERT_NE(document->window(), nullptr);
    EXPECT_TRUE(document->window()->isVisible());

    document->edit("first content");
    EXPECT_TRUE(document->isDocumentEdited());
    // An edit marks both the document and its window as modified.
    EXPECT_TRUE(document->window()->isWindowModified());

    // An untitled document is saved through the save panel.
    panels.saveAnswers << path("saved.ktest");
    // An untitled document takes its path from the answer queued on the fake panel, and the
    // request records the extension of the document's type.
    ASSERT_TRUE(document->saveDocument());
    ASSERT_EQ(panels.saveRequests.size(), 1);
    EXPECT_EQ(panels.saveRequests.first().extension, "ktest");
    EXPECT_EQ(document->filePath(), path("saved.ktest"));
    EXPECT_EQ(document->displayName(), "saved.ktest");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(readFile(path("saved.ktest")), "first content");

    // Saving again goes to the file without asking.
    document->edit("second content");
    ASSERT_TRUE(document->saveDocument());
    // Still one request: a document with a path saves without a panel.
    EXPECT_EQ(panels.saveRequests.size(), 1);
    EXPECT_EQ(readFile(path("saved.ktest")), "second content");

    document->close();
    // The closed document leaves the controller's list only once the deferred delete has been
    // delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(controller.documents().isEmpty());

    TestDocument* reopened = openDocument(path("saved.ktest"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->content, "second content");
    EXPECT_FALSE(reopened->isDocumentEdited());
    EXPECT_EQ(reopened->fileType(), TestDocument::kTypeName);
}

TEST_F(DocumentTest, UntitledDocumentsAreNumbered)
{
    Document* first = controller.newDocument();
    Document* second = controller.newDocument();
    EXPECT_EQ(first->displayName(), "Untitled");
    // The first untitled document has no number; the second gets " 2", and its window title starts
    // with that name.
    EXPECT_EQ(second->displayName(), "Untitled 2");
    EXPECT_TRUE(second->window()->windowTitle().startsWith("Untitled 2"));
}

TEST_F(DocumentTest, ChangeCount)
{
    using C = DocumentChangeType;
    struct Case {
        const char* name;
        QList<C> changes;
        int count;
    } cases[] = {
        {"nothing", {}, 0},
        {"done", {C::Done}, 1},
        {"done twice", {C::Done, C::Done}, 2},
        {"done then undone", {C::Done, C::Undone}, 0},
        {"undone then redone", {C::Done, C::Undone, C::Redone}, 1},
        {"cleared", {C::Done, C::Done, C::Cleared}, 0},
        {"undone past the save", {C::Cleared, C::Undone}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDocument document;
        for (C change : c.changes)
            document.updateChangeCount(change);
        EXPECT_EQ(document.changeCount(), c.count);
        EXPECT_EQ(document.isDocumentEdited(), c.count != 0);
    }
    // The enum's values are pinned, Redone at 5 included, so any renumbering shows here.
    EXPECT_EQ(int(C::Done), 0);
    EXPECT_EQ(int(C::Undone), 1);
    EXPECT_EQ(int(C::Cleared), 2);
    EXPECT_EQ(int(C::Redone), 5);
}

TEST_F(DocumentTest, RefusedWriteIsAFailureAndLeavesTheOldFile)
{
    writeFile(path("keep.ktest"), "old content");
    TestDocument* document = openDocument(path("keep.ktest"));
    ASSERT_NE(document, nullptr);
    document->edit("new content");
    // With refuseWrites set, the save fails. The file keeps its old bytes and the document stays
    // edited.
    document->refuseWrites = true;

    EXPECT_FALSE(document->saveDocument());
    EXPECT_EQ(readFile(path("keep.ktest")), "old content");
    EXPECT_TRUE(document->isDocumentEdited());
    // The failure is shown on the window.
    QMessageBox* alert = attachedAlert(document);
    ASSERT_NE(alert, nullptr);
    // The message names the file between typographic quotes.
    EXPECT_EQ(alert->text(), QString::fromUtf8("The document \u201Ckeep.ktest\u201D could not be saved."));
    // 1000 dismisses the error sheet, so the window has no sheet up for the checks that follow.
    Sheets::endSheet(document->window(), 1000);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.ktest"});
}

// Saved under a umask that leaves new files world-readable, a document is still its owner's
// alone; a file that exists keeps the mode it has.
TEST_F(DocumentTest, SavedFilesAreTheOwnersAlone)
{
    // Under umask 022 a new file would be readable by others, so 0600 shows that the document
    // narrows the mode itself.
    const mode_t previous = ::umask(022);
    auto* document = static_cast<TestDocument*>(controller.newDocument());
    ASSERT_NE(document, nullptr);
    document->edit("content");
    panels.saveAnswers << path("new.ktest");
    EXPECT_TRUE(document->saveDocument());
    writeFile(path("shared.ktest"), "old content");
    // The existing file is made 0640, to check that writing over it keeps that mode.
    QFile::setPermissions(path("shared.ktest"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup);
    document->edit("more content");
    EXPECT_TRUE(document->writeToPath(path("shared.ktest"), document->fileType(), false));
    ::umask(previous);
    const auto modeOf = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    // The file created by the panel save is 0600; the one written over keeps 0640 and has the new
    // content.
    EXPECT_EQ(modeOf(path("new.ktest")), 0600u);
    EXPECT_EQ(modeOf(path("shared.ktest")), 0640u);
    EXPECT_EQ(readFile(path("shared.ktest")), "more content");
}

TEST_F(DocumentTest, FailedWriteLeavesTheOldFile)
{
    // The superuser ignores folder permissions, so the failure this test needs could not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    QDir(dir.path()).mkdir("locked");
    const QString file = path("locked/doc.ktest");
    writeFile(file, "old content");
    TestDocument* document = openDocument(file);
    ASSERT_NE(document, nullptr);
    // The folder becomes read-and-search only after the file is opened, so nothing can be created
    // or replaced in it.
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    document->edit("new content");
    QString error;
    // The write fails and fills error with a reason.
    EXPECT_FALSE(document->writeToPath(file, document->fileType(), true, &error));
    EXPECT_FALSE(error.isEmpty());
    // Write permission comes back so the temporary folder can be removed at the end.
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(file), "old content");
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(DocumentTest, AutosaveWritesOnlyAnEditedDocumentWithAFile)
{
    // A delay of 0.02 seconds lets the autosave run within the wait below.
    controller.setAutosavingDelay(0.02);
    writeFile(path("auto.ktest"), "saved");
    TestDocument* withFile = openDocument(path("auto.ktest"));
    ASSERT_NE(withFile, nullptr);
    auto* untitled = static_cast<TestDocument*>(controller.newDocument());

    EXPECT_FALSE(withFile->isAutosaveScheduled()); // not edited
    untitled->edit("never autosaved");
    EXPECT_FALSE(untitled->isAutosaveScheduled()); // no file

    withFile->edit("autosaved");
    EXPECT_TRUE(withFile->isAutosaveScheduled());
    // The document stops being edited once its autosave has written the file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !withFile->isDocumentEdited(); }, 5000));
    EXPECT_EQ(readFile(path("auto.ktest")), "autosaved");
    EXPECT_FALSE(withFile->isAutosaveScheduled());
    EXPECT_TRUE(untitled->isDocumentEdited());
    // No panel was shown: the untitled document was never autosaved.
    EXPECT_EQ(panels.saveRequests.size(), 0);

    // Edited and then back to the saved state: nothing to write.
    withFile->edit("again");
    // Undone after one edit brings the change count back to zero, so an autosave has nothing to
    // write and returns false.
    withFile->updateChangeCount(DocumentChangeType::Undone);
    EXPECT_FALSE(withFile->autosave());
}

TEST_F(DocumentTest, AutosaveIsOffWithoutDelayOrType)
{
    writeFile(path("a.ktest"), "saved");
    TestDocument* document = openDocument(path("a.ktest"));
    ASSERT_NE(document, nullptr);
    // A delay of zero turns autosave off.
    controller.setAutosavingDelay(0);
    document->edit("x");
    EXPECT_FALSE(document->isAutosaveScheduled());
    EXPECT_FALSE(document->autosave());

    // An empty autosavingFileType turns autosave off as well, even with a delay of 20 seconds.
    struct NoAutosave : TestDocument {
        QString autosavingFileType() const override { return {}; }
    } locked;
    controller.setAutosavingDelay(20);
    locked.setFilePath(path("a.ktest"));
    controller.addDocument(&locked);
    locked.edit("x");
    EXPECT_FALSE(locked.isAutosaveScheduled());
    EXPECT_FALSE(locked.autosave());
    // The stack object is removed from the controller and left without a parent before it goes out
    // of scope at the end of the test.
    controller.removeDocument(&locked);
    locked.setParent(nullptr);
    // Neither document wrote to a.ktest.
    EXPECT_EQ(readFile(path("a.ktest")), "saved");
}

TEST_F(DocumentTest, ClosingWithoutChangesAsksNothing)
{
    Document* document = controller.newDocument();
    QPointer<QWidget> window = document->window();
    QPointer<Document> guard = document;
    // An unedited document closes without a sheet; once deferred deletes run, both it and its
    // window are gone.
    document->performClose();
    EXPECT_EQ(Sheets::attachedSheet(window), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(controller.documents().isEmpty());
}

TEST_F(DocumentTest, ClosingWithChangesAsksToSave)
{
    writeFile(path("q.ktest"), "saved");
    TestDocument* document = openDocument(path("q.ktest"));
    ASSERT_NE(document, nullptr);
    QPointer<Document> guard = document;

    // Cancel keeps the document open and edited.
    document->edit("edited");
    document->performClose();
    QMessageBox* question = attachedAlert(document);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(),
              QString::fromUtf8("Do you want to save the changes made to the document \u201Cq.ktest\u201D?"));
    EXPECT_EQ(question->informativeText(), "Your changes will be lost if you don't save them.");
    // 1001 is Cancel. The document stays open, listed and edited.
    Sheets::endSheet(document->window(), 1001);
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(controller.documents().size(), 1);

    // The window's own close button asks the same question.
    document->window()->close();
    QCoreApplication::processEvents();
    ASSERT_NE(attachedAlert(document), nullptr);
    Sheets::endSheet(document->window()); // closed without a button: Cancel
    EXPECT_EQ(controller.documents().size(), 1);

    // Save writes the file, then closes.
    document->performClose();
    // 1000 is Save. The file is written, then the document closes on the next delivery of deferred
    // deletes.
    Sheets::endSheet(document->window(), 1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(readFile(path("q.ktest")), "edited");
}

TEST_F(DocumentTest, DontSaveClosesWithoutWriting)
{
    writeFile(path("d.ktest"), "saved");
    TestDocument* document = openDocument(path("d.ktest"));
    ASSERT_NE(document, nullptr);
    QPointer<Document> guard = document;
    document->edit("dropped");
    document->performClose();
    // 1002 is Don't Save. The document closes and the file keeps its saved bytes.
    Sheets::endSheet(document->window(), 1002);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(readFile(path("d.ktest")), "saved");
}

TEST_F(DocumentTest, SaveAnswerThatFailsKeepsTheDocumentOpen)
{
    writeFile(path("f.ktest"), "saved");
    TestDocument* document = openDocument(path("f.ktest"));
    ASSERT_NE(document, nullptr);
    document->edit("edited");
    document->refuseWrites = true;
    document->performClose();
    // The answer is Save but the write is refused, so the document stays open and the failure
    // alert takes the question's place on the window.
    Sheets::endSheet(document->window(), 1000);
    EXPECT_EQ(controller.documents().size(), 1);
    EXPECT_NE(attachedAlert(document), nullptr); // the failed save is reported
    EXPECT_EQ(readFile(path("f.ktest")), "saved");
}

TEST_F(DocumentTest, OpeningAnOpenFileBringsItForward)
{
    writeFile(path("o.ktest"), "content");
    TestDocument* first = openDocument(path("o.ktest"));
    ASSERT_NE(first, nullptr);
    first->window()->hide();
    bool wasOpen = false;
    Document* second = nullptr;
    // The "/./" path names the same file. The controller returns the open document with open set
    // true, shows its hidden window and adds no second document.
    controller.openDocumentWithContentsOfPath(dir.path() + "/./o.ktest", true, [&](Document* d, bool open) {
        second = d;
        wasOpen = open;
    });
    EXPECT_EQ(second, first);
    EXPECT_TRUE(wasOpen);
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_EQ(controller.documents().size(), 1);
}

// What is at a path that holds no document file is named for what it is: nothing, a folder, a
// FIFO (which is never opened, so never waited on for a writer), a device.
TEST_F(DocumentTest, APathThatHoldsNoFileIsToldWhatItIs)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ktest")));
    // A FIFO at a document path; the case table checks it is reported without being opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.ktest")).constData(), 0600), 0);
    alerts.answerWhenUnscripted = 1000;
    struct Case {
        QString file;
        const char* reason;
    } cases[] = {
        {path("missing.ktest"), "The file doesn't exist."},
        {path("folder.ktest"), "It is a folder, not a file."},
        {path("pipe.ktest"), "It is not a regular file."},
        {QStringLiteral("/dev/null"), "It is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        alerts.requests.clear();
        // With no completion, each path that fails produces exactly one alert.
        controller.openDocumentWithContentsOfPath(c.file, true);
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests.first().messageText,
                  QStringLiteral("The document \u201C%1\u201D could not be opened.").arg(QFileInfo(c.file).fileName()));
        EXPECT_EQ(alerts.requests.first().informativeText, QString::fromUtf8(c.reason));
    }
    EXPECT_TRUE(controller.documents().isEmpty());
}

// Thousands of files handed over at once (as by a launch) of which most cannot be opened: the
// others open, and one alert names how many failed and why the first few did.
TEST_F(DocumentTest, FilesThatCannotBeOpenedTogetherAreToldInOneAlert)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ktest")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.ktest")).constData(), 0600), 0);
    writeFile(path("good.ktest"), "content");
    writeFile(path("bad.ktest"), "BAD content");
    QStringList files{path("folder.ktest"), path("good.ktest"), path("pipe.ktest"), path("bad.ktest")};
    // With 5000 missing names the list holds 5004 files: good.ktest opens and 5003 fail.
    for (int i = 0; i < 5000; ++i)
        files << path(QStringLiteral("missing-%1.ktest").arg(i));
    alerts.answerWhenUnscripted = 1000;

    controller.openFiles(files);
    ASSERT_EQ(controller.documents().size(), 1);
    EXPECT_EQ(controller.documents().first()->filePath(), path("good.ktest"));
    ASSERT_EQ(alerts.requests.size(), 1);
    // The count is formatted with the default QLocale, the same way the alert formats it.
    EXPECT_EQ(alerts.requests.first().messageText,
              QStringLiteral("%1 documents could not be opened.").arg(QLocale().toString(5003)));
    // The informative text gives the first five failures in the order they were given, then "And
    // 4998 more." for the remaining 5003 − 5. bad.ktest fails as damaged.
    EXPECT_EQ(alerts.requests.first().informativeText,
              QStringLiteral("\u201Cfolder.ktest\u201D: It is a folder, not a file.\n"
                             "\u201Cpipe.ktest\u201D: It is not a regular file.\n"
                             "\u201Cbad.ktest\u201D: The file is damaged or is not in a format this application can read.\n"
                             "\u201Cmissing-0.ktest\u201D: The file doesn't exist.\n"
                             "\u201Cmissing-1.ktest\u201D: The file doesn't exist.\n"
                             "And %1 more.")
                  .arg(QLocale().toString(4998)));

    // Two that fail: both named, nothing more; one: the alert of a single file.
    alerts.requests.clear();
    // Two failures are both listed with no closing line; a single failure gets the alert of one
    // file, with its reason alone.
    controller.openFiles({path("missing-a.ktest"), path("good.ktest"), path("folder.ktest")});
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().messageText, QStringLiteral("2 documents could not be opened."));
    EXPECT_EQ(alerts.requests.first().informativeText,
              QStringLiteral("\u201Cmissing-a.ktest\u201D: The file doesn't exist.\n"
                             "\u201Cfolder.ktest\u201D: It is a folder, not a file."));
    alerts.requests.clear();
    controller.openFiles({path("pipe.ktest")});
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().messageText, QStringLiteral("The document \u201Cpipe.ktest\u201D could not be opened."));
    EXPECT_EQ(alerts.requests.first().informativeText, QStringLiteral("It is not a regular file."));
}

TEST_F(DocumentTest, OpenFailuresAreReported)
{
    writeFile(path("bad.ktest"), "BAD content");
    writeFile(path("other.txt"), "text");
    alerts.answerWhenUnscripted = 1000;
    struct Case {
        QString file;
        const char* message;
    } cases[] = {
        {path("bad.ktest"), "The document \u201Cbad.ktest\u201D could not be opened."},
        {path("other.txt"), "The document \u201Cother.txt\u201D could not be opened."},
        {path("missing.ktest"), "The document \u201Cmissing.ktest\u201D could not be opened."},
    };
    for (const Case& c : cases) {
        alerts.requests.clear();
        bool called = false;
        // For each failure, the completion runs with a null document and one alert is shown.
        controller.openDocumentWithContentsOfPath(c.file, true, [&](Document* d, bool) {
            called = true;
            EXPECT_EQ(d, nullptr);
        });
        EXPECT_TRUE(called);
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests.first().messageText, QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(controller.documents().isEmpty());
}

// A file far larger than any document (a sparse 100 GB one) is refused from its size, before
// any of it is read, and a read or a write that runs out of memory is a failure like any
// other: each is told, and the edited document already open stays open and edited.
TEST_F(DocumentTest, HugeFilesAndMemoryThatRunsOutAreFailuresNotTheEnd)
{
    TestDocument* edited = static_cast<TestDocument*>(controller.newDocument());
    edited->edit("unsaved");
    writeFile(path("huge.ktest"), "");
    // truncate makes a 100 GB sparse file without writing data; where the file system refuses, the
    // test is skipped.
    if (::truncate(QFile::encodeName(path("huge.ktest")).constData(), qint64(100) * 1024 * 1024 * 1024) != 0)
        GTEST_SKIP() << "no sparse file of 100 GB here";
    // This content is the case whose reason is running out of memory while reading.
    writeFile(path("nomem.ktest"), "NOMEM and more");
    alerts.answerWhenUnscripted = 1000;
    struct Case {
        QString file;
        const char* message;
        const char* reason;
    } cases[] = {
        {path("huge.ktest"), "The document \u201Chuge.ktest\u201D could not be opened.",
         "The file is larger than 2 GB, larger than any document can be."},
        {path("nomem.ktest"), "The document \u201Cnomem.ktest\u201D could not be opened.",
         "There is not enough memory to open it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        alerts.requests.clear();
        // As a later launch hands its files over.
        controller.openFiles({c.file});
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests.first().messageText, QString::fromUtf8(c.message));
        EXPECT_EQ(alerts.requests.first().informativeText, QString::fromUtf8(c.reason));
        // After each failure only the earlier document is listed, still edited and holding its
        // content.
        EXPECT_EQ(controller.documents(), QList<Document*>{edited});
        EXPECT_TRUE(edited->isDocumentEdited());
        EXPECT_EQ(edited->content, "unsaved");
    }

    // With runOutOfMemory set the write fails with a memory reason, and no file appears at the
    // target path.
    edited->runOutOfMemory = true;
    QString error;
    EXPECT_FALSE(edited->writeToPath(path("saved.ktest"), TestDocument::kTypeName, true, &error));
    EXPECT_EQ(error, "There is not enough memory to prepare the document's content for writing.");
    EXPECT_FALSE(QFile::exists(path("saved.ktest")));
    EXPECT_TRUE(edited->isDocumentEdited());
}

// A save killed midway leaves its temporary beside the document, under a name only this
// program makes; the document's next save, or its autosave, removes those of its own file that
// were written before this process started, and nothing else: not a newer one (a save that may
// still run), not another file's, not a link, not a folder, and never a file the user named
// like a copy of the document, however old (the pattern of earlier versions' temporaries
// included: a person names a copy "Vault.kymo.backup" just as well).
TEST_F(DocumentTest, ASaveRemovesOnlyItsOwnKilledTemporariesAndNeverTheUsersFiles)
{
    // A short autosave delay lets the autosave round finish within the wait.
    controller.setAutosavingDelay(0.02);
    TestDocument* document = static_cast<TestDocument*>(controller.newDocument());
    document->edit("first");
    // Writing once gives the document its file, so later saves go to doc.ktest and its temporaries
    // lie beside it.
    ASSERT_TRUE(document->writeToPath(path("doc.ktest"), TestDocument::kTypeName, true));
    const QByteArray target = QFile::encodeName(path("doc.ktest"));
    // Asks StaleSaveTemporaries for a new temporary name beside doc.ktest and keeps only the file
    // name part.
    const auto leftover = [&] { return QFileInfo(QFile::decodeName(StaleSaveTemporaries::freshPathBeside(target))).fileName(); };
    const auto make = [&](const QString& name, bool old) {
        writeFile(path(name), "bytes of the user's, or encrypted leftovers");
        if (old) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Moving the modification time three days back makes the file older than this process.
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        }
    };
    struct Case {
        QString name;
        bool old;
        bool removed;
    };
    // The list is rebuilt for each round, because leftover() hands out new names and the first
    // round removed the old files.
    const auto casesFor = [&] {
        // Only old files under this program's temporary names for doc.ktest are removed. A recent
        // one is kept, as are names a person might give a copy. So is a name that differs only by
        // a missing leading dot, by another document's name or by upper-case hex digits.
        return std::vector<Case>{
            {leftover(), true, true}, // killed saves of this file
            {leftover(), true, true},
            {leftover(), false, false}, // written since this process started
            {"doc.ktest.backup", true, false}, // the user's copies, dated days back
            {"doc.ktest.before", true, false},
            {"doc.ktest.Broken", true, false},
            {"doc.ktest.AbCdEf", true, false},
            {"doc.ktest.keymora-save-0123456789abcdef", true, false},
            {".other.ktest.keymora-save-0123456789abcdef", true, false},
            {".doc.ktest.keymora-save-0123456789ABCDEF", true, false},
        };
    };
    // A link and a folder under such names, dated days back as well.
    const QString link = leftover();
    const QString folder = leftover();
    ASSERT_TRUE(QFile::link(path("doc.ktest.backup"), path(link)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    for (const QString& name : {link, folder}) {
        // AT_SYMLINK_NOFOLLOW dates the link itself, not its target; UTIME_OMIT leaves the access
        // time as it is.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3 * 24 * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // By the save command, then by an autosave alone.
    for (const bool byAutosave : {false, true}) {
        SCOPED_TRACE(byAutosave ? "autosave" : "save");
        const std::vector<Case> cases = casesFor();
        for (const Case& c : cases)
            make(c.name, c.old);
        const QByteArray content = byAutosave ? "autosaved" : "saved";
        document->edit(content);
        if (byAutosave)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isDocumentEdited(); }, 5000));
        else
            ASSERT_TRUE(document->saveDocument());
        // Exactly the rows marked removed are gone; every other file still holds its bytes.
        for (const Case& c : cases)
            EXPECT_EQ(QFileInfo::exists(path(c.name)), !c.removed) << c.name.toStdString();
        for (const Case& c : cases)
            if (!c.removed)
                EXPECT_EQ(readFile(path(c.name)), "bytes of the user's, or encrypted leftovers") << c.name.toStdString();
        // The link and the folder survive both rounds despite their names and ages.
        EXPECT_TRUE(QFileInfo(path(link)).isSymLink());
        EXPECT_TRUE(QFileInfo(path(folder)).isDir());
        EXPECT_EQ(readFile(path("doc.ktest")), content);
    }
}

TEST_F(DocumentTest, OpenPanelFiltersTheRegisteredExtensions)
{
    writeFile(path("p1.ktest"), "one");
    writeFile(path("p2.ktest"), "two");
    panels.openAnswers << QStringList{path("p1.ktest"), path("p2.ktest")};
    controller.openDocument();
    ASSERT_EQ(panels.openRequests.size(), 1);
    // The open panel is limited to the extensions of the registered document types.
    EXPECT_EQ(panels.openRequests.first().allowedExtensions, QStringList{"ktest"});
    EXPECT_EQ(controller.documents().size(), 2);
    // No answer is queued, so the panel counts as cancelled and nothing opens.
    controller.openDocument(); // cancelled: nothing more
    EXPECT_EQ(controller.documents().size(), 2);
}

TEST_F(DocumentTest, RevertAsksThenReadsTheFileAgain)
{
    writeFile(path("r.ktest"), "on disk");
    TestDocument* document = openDocument(path("r.ktest"));
    ASSERT_NE(document, nullptr);
    document->edit("in memory");
    CommandSet* commands = document->commandSet();
    ASSERT_NE(commands, nullptr);
    // validate updates each action's enabled state; Revert is enabled only while the document is
    // edited.
    commands->validate();
    EXPECT_TRUE(commands->action("revertDocumentToSaved")->isEnabled());

    document->revertDocumentToSaved();
    ASSERT_NE(attachedAlert(document), nullptr);
    Sheets::endSheet(document->window(), 1001); // Cancel
    EXPECT_EQ(document->content, "in memory");

    document->revertDocumentToSaved();
    Sheets::endSheet(document->window(), 1000); // Revert
    EXPECT_EQ(document->content, "on disk");
    EXPECT_FALSE(document->isDocumentEdited());
    commands->validate();
    EXPECT_FALSE(commands->action("revertDocumentToSaved")->isEnabled());
}

TEST_F(DocumentTest, CloseAllClosesNothingUntilEveryDocumentMayClose)
{
    writeFile(path("c0.ktest"), "0");
    writeFile(path("c1.ktest"), "1");
    writeFile(path("c2.ktest"), "2");
    TestDocument* saved = openDocument(path("c0.ktest"));
    TestDocument* first = openDocument(path("c1.ktest"));
    TestDocument* second = openDocument(path("c2.ktest"));
    ASSERT_TRUE(saved && first && second);
    first->edit("edited");
    second->edit("edited");

    // The unedited document may close at once, the first says Don't Save, the second is kept:
    // every one stays open, the edited ones still edited.
    std::optional<bool> result;
    // Each edited document is asked in turn. The completion runs once, with true only if every
    // document may close, and nothing closes before all have answered.
    controller.closeAllDocuments([&](bool all) { result = all; });
    ASSERT_NE(attachedAlert(first), nullptr);
    Sheets::endSheet(first->window(), 1002); // Don't Save
    // After one answer the second document is still to be asked, so no result yet and no document
    // closed.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(controller.documents(), (QList<Document*>{saved, first, second}));
    ASSERT_NE(attachedAlert(second), nullptr);
    Sheets::endSheet(second->window(), 1001); // Cancel
    ASSERT_TRUE(result.has_value());
    // One Cancel ends the round with false, and every document stays, Don't Save included.
    EXPECT_FALSE(*result);
    EXPECT_EQ(controller.documents(), (QList<Document*>{saved, first, second}));
    for (TestDocument* document : {saved, first, second}) {
        EXPECT_TRUE(document->window()->isVisible());
        EXPECT_EQ(attachedAlert(document), nullptr);
    }
    EXPECT_TRUE(first->isDocumentEdited());
    EXPECT_TRUE(second->isDocumentEdited());

    // Again: a document edited after it said it may close (here the one that was not edited,
    // while another's question is up) is asked before anything closes.
    result.reset();
    controller.closeAllDocuments([&](bool all) { result = all; });
    Sheets::endSheet(first->window(), 1002); // Don't Save
    ASSERT_NE(attachedAlert(second), nullptr);
    // The unedited document is edited while the second question is up, so after the last answer it
    // is asked too, before anything closes.
    saved->edit("edited meanwhile");
    Sheets::endSheet(second->window(), 1002); // Don't Save
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(controller.documents().size(), 3);
    ASSERT_NE(attachedAlert(saved), nullptr);
    Sheets::endSheet(saved->window(), 1000); // Save
    ASSERT_TRUE(result.has_value());
    // All answers given: true, every document closed. Only c0 was saved; the Don't Save files keep
    // their bytes.
    EXPECT_TRUE(*result);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_EQ(readFile(path("c0.ktest")), "edited meanwhile");
    EXPECT_EQ(readFile(path("c1.ktest")), "1");
    EXPECT_EQ(readFile(path("c2.ktest")), "2");
}

// Quit while the close box's question is up on a window: that question answers both.
TEST_F(DocumentTest, CloseAllTakesTheAnswerOfTheQuestionAlreadyUp)
{
    for (const int answer : {1001, 1002}) { // Cancel, Don't Save
        SCOPED_TRACE(answer);
        writeFile(path("q1.ktest"), "1");
        writeFile(path("q2.ktest"), "2");
        TestDocument* first = openDocument(path("q1.ktest"));
        TestDocument* second = openDocument(path("q2.ktest"));
        ASSERT_TRUE(first && second);
        first->edit("edited");
        // The window's own close question is up before the quit starts.
        first->performClose();
        QMessageBox* question = attachedAlert(first);
        ASSERT_NE(question, nullptr);

        std::optional<bool> result;
        controller.closeAllDocuments([&](bool all) { result = all; });
        // closeAllDocuments adopts the question already up instead of showing another.
        EXPECT_EQ(attachedAlert(first), question); // no second question
        Sheets::endSheet(first->window(), answer);
        ASSERT_TRUE(result.has_value()) << "the quit waits for an answer already given";
        // The result is true only for Don't Save; Cancel keeps both documents open and the first
        // edited.
        EXPECT_EQ(*result, answer == 1002);
        if (answer == 1001) {
            EXPECT_EQ(controller.documents(), (QList<Document*>{first, second}));
            EXPECT_TRUE(first->isDocumentEdited());
        } else {
            EXPECT_TRUE(controller.documents().isEmpty());
        }
        // Closes what is left so the next answer starts from no documents.
        for (Document* document : controller.documents())
            document->close();
    }
}

TEST_F(DocumentTest, CloseAllSavingWherePossibleWritesEditedFiles)
{
    controller.setAutosavingDelay(20);
    writeFile(path("s.ktest"), "old");
    TestDocument* document = openDocument(path("s.ktest"));
    ASSERT_NE(document, nullptr);
    document->edit("new");
    controller.newDocument();
    // The edited document with a file is written, and every document closes without a question,
    // the untitled one included.
    controller.closeAllDocumentsSavingWherePossible();
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_EQ(readFile(path("s.ktest")), "new");
}

} // namespace

namespace {

// A document whose idea of the application's activity the test decides.
class ActivityDocument : public TestDocument {
public:
    // The test sets this to say whether the application counts as active.
    bool active = true;
    bool isApplicationActive() const override { return active; }
};

class ChangedOnDiskTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A second type with the kact extension makes the controller create ActivityDocument, so
        // these tests can switch the activity.
        controller.registerDocumentType(
            {QStringLiteral("Activity"), {QStringLiteral("kact")}, [] { return new ActivityDocument; }});
        file = path("shared.kact");
        writeFile(file, "ours as read");
        Document* opened = nullptr;
        controller.openDocumentWithContentsOfPath(file, true, [&](Document* d, bool) { opened = d; });
        document = static_cast<ActivityDocument*>(opened);
        ASSERT_NE(document, nullptr);
    }
    // Another program puts its own version in place, as a sync client or an atomic save does.
    void replaceFromOutside(const QByteArray& bytes)
    {
        const QString other = path("other.tmp");
        writeFile(other, bytes);
        // rename replaces the file at the path in one step, the way an atomic save does.
        ASSERT_TRUE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
    }
    QMessageBox* question()
    {
        QMessageBox* box = nullptr;
        // Waits up to five seconds, since the question may come through the event loop; returns
        // null if none appears.
        QTest::qWaitFor([&] { return (box = attachedAlert(document)) != nullptr; }, 5000);
        return box;
    }

    QString file;
    ActivityDocument* document = nullptr;
};

TEST_F(ChangedOnDiskTest, ASaveAsksBeforeWritingOverAnotherProgramsVersion)
{
    struct Case {
        const char* answer;
        int code;
        QByteArray onDisk;
        QByteArray content;
        bool edited;
    } cases[] = {
        {"Save Anyway", kSheetFirstButtonReturn, "ours edited", "ours edited", false},
        {"Revert", kSheetSecondButtonReturn, "theirs", "theirs", false},
        {"Cancel", kSheetThirdButtonReturn, "theirs", "ours edited", true},
        {"closed", kSheetClosedReturn, "theirs", "ours edited", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        writeFile(file, "ours as read");
        // Each round restores the file and reads it back, so the document counts it as its own
        // before the outside replacement.
        ASSERT_TRUE(document->revertToContentsOfFile(file, document->fileType()));
        document->edit("ours edited");
        replaceFromOutside("theirs");

        document->performAction(StandardCommand::saveDocument, nullptr);
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(),
                  QStringLiteral("The file for this document has been changed by another application "
                                 "since you opened or saved it."));
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        // The buttons are sorted, so only their names are checked, not their order.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"Cancel", "Revert", "Save Anyway"}));
        EXPECT_EQ(readFile(file), "theirs"); // nothing written while it asks
        Sheets::endSheet(document->window(), c.code);
        QCoreApplication::processEvents();

        EXPECT_EQ(readFile(file), c.onDisk);
        EXPECT_EQ(document->content, c.content);
        EXPECT_EQ(document->isDocumentEdited(), c.edited);
        // Once the question is answered by a write or a read, the file is ours again: no
        // question for the next save.
        if (!c.edited) {
            document->edit("next");
            EXPECT_TRUE(document->saveDocument());
            EXPECT_EQ(readFile(file), "next");
        }
    }
}

TEST_F(ChangedOnDiskTest, AnAutosaveNeverWritesOverItAndAsksWhenTheApplicationIsActive)
{
    controller.setAutosavingDelay(0.02);
    // A first autosave writes.
    document->edit("first autosave");
    // The first autosave finishes before the file is replaced from outside.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isDocumentEdited(); }, 5000));
    EXPECT_EQ(readFile(file), "first autosave");

    // Replaced before the second one, while the user is elsewhere: nothing is written,
    // nothing is asked yet.
    replaceFromOutside("theirs");
    document->active = false;
    document->edit("second autosave");
    // The wait ends once no autosave is scheduled; then a direct autosave returns false too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->isAutosaveScheduled(); }, 5000));
    EXPECT_FALSE(document->autosave());
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(attachedAlert(document), nullptr);

    // Back at the application: the question, once.
    document->active = true;
    document->applicationDidBecomeActive();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Document::kFileChangedMessage);
    // A second activation while the question is up queues no further sheet.
    document->applicationDidBecomeActive();
    EXPECT_EQ(Sheets::waitingSheetCount(document->window()), 0);
    Sheets::endSheet(document->window(), kSheetThirdButtonReturn); // Cancel
    QCoreApplication::processEvents();
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_TRUE(document->isDocumentEdited());

    // Any other write over it is refused with the reason.
    QString error;
    // A direct write over the changed file is refused, with kFileChangedMessage as its reason.
    EXPECT_FALSE(document->writeToPath(file, document->fileType(), false, &error));
    EXPECT_EQ(error, Document::kFileChangedMessage);
    EXPECT_EQ(readFile(file), "theirs");
}

TEST_F(ChangedOnDiskTest, ClosingWithSaveAsksAboutTheChangedFileBeforeClosing)
{
    document->edit("ours edited");
    replaceFromOutside("theirs");
    QPointer<Document> watched(document);
    document->performClose();
    QMessageBox* close = question();
    ASSERT_NE(close, nullptr);
    // Save on the close question leads to the changed-file question; Save Anyway then writes and
    // the document closes.
    Sheets::endSheet(document->window(), kSheetFirstButtonReturn); // Save
    QCoreApplication::processEvents();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Document::kFileChangedMessage);
    Sheets::endSheet(document->window(), kSheetFirstButtonReturn); // Save Anyway
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(readFile(file), "ours edited");
    EXPECT_TRUE(watched.isNull()); // saved, then closed
}

// What a save remembers of its file is the file it wrote: a file another program puts at the
// path right after (here, as the document takes the new path) is another program's, and the
// next save asks before writing over it.
TEST_F(ChangedOnDiskTest, AFileThatTakesTheSavedFilesPlaceAtOnceIsNotTakenForIt)
{
    const QString elsewhere = path("elsewhere.kact");
    // The handler runs when the document takes the new path during writeToPath, and puts another
    // program's file there at once.
    const QMetaObject::Connection replacing =
        QObject::connect(document, &Document::filePathChanged, [&](const QString& now) {
            EXPECT_EQ(now, elsewhere);
            writeFile(path("theirs.tmp"), "theirs, at once");
            EXPECT_EQ(::rename(QFile::encodeName(path("theirs.tmp")).constData(), QFile::encodeName(now).constData()), 0);
        });
    document->edit("ours");
    ASSERT_TRUE(document->writeToPath(elsewhere, document->fileType(), true));
    QObject::disconnect(replacing);
    EXPECT_EQ(document->filePath(), elsewhere);
    EXPECT_EQ(readFile(elsewhere), "theirs, at once");
    // The document compares the file now at the path with the one it wrote, so the replacement
    // counts as changed on disk.
    EXPECT_TRUE(document->fileWasChangedOnDisk());

    document->edit("ours, again");
    document->performAction(StandardCommand::saveDocument, nullptr);
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Document::kFileChangedMessage);
    Sheets::endSheet(document->window(), kSheetThirdButtonReturn); // Cancel
    QCoreApplication::processEvents();
    EXPECT_EQ(readFile(elsewhere), "theirs, at once");
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(ChangedOnDiskTest, AFileThatIsGoneOrUntouchedIsWrittenWithoutAQuestion)
{
    // Written by this document and touched by nobody: no question, save after save.
    for (const char* content : {"one", "two"}) {
        document->edit(content);
        EXPECT_TRUE(document->saveDocument());
        EXPECT_EQ(readFile(file), content);
    }
    // Gone: nothing of another program's is lost by writing it anew.
    ASSERT_TRUE(QFile::remove(file));
    // A missing file does not count as changed, so the save writes it anew without asking.
    EXPECT_FALSE(document->fileWasChangedOnDisk());
    document->edit("three");
    EXPECT_TRUE(document->saveDocument());
    EXPECT_EQ(readFile(file), "three");
    // Rewritten in place with the same length (another program's in-place save).
    writeFile(file, "THREE");
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime);
    touched.close();
    EXPECT_TRUE(document->fileWasChangedOnDisk());
}

} // namespace

namespace {

// Writes past a limit on the size of files the process may write, as a full disk refuses
// them, with the signal that would end the process ignored.
class FileSizeLimit {
public:
    // Lowers the soft limit on file size for the process and ignores SIGXFSZ, so a write past the
    // limit fails with EFBIG instead of ending the process. The destructor restores both.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_previous;
        // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft
        // limit back.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previousHandler);
    }

private:
    struct rlimit m_previous {};
    sighandler_t m_previousHandler = nullptr;
};

// A save for which the system would start no thread fails like any other: told on the window,
// the file as it was, no temporary left, the document edited; the next save can succeed.
TEST_F(DocumentTest, ASaveForWhichNoThreadCanStartFailsAndLeavesTheFile)
{
    const QString file = path("threads.ktest");
    writeFile(file, "old content");
    TestDocument* document = openDocument(file);
    ASSERT_NE(document, nullptr);
    document->edit("new content");
    // With threadsRefused set, the save's thread cannot start, and the save fails with a reason
    // that names this.
    document->threadsRefused = true;
    document->performAction(StandardCommand::saveDocument, nullptr);
    QMessageBox* box = attachedAlert(document);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("The document \u201Cthreads.ktest\u201D could not be saved."));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("The system could not start the work of writing")))
        << box->informativeText().toStdString();
    Sheets::endSheet(document->window(), 1000);
    EXPECT_EQ(readFile(file), "old content");
    EXPECT_TRUE(document->isDocumentEdited());
    // QDir::Hidden is included so that a leftover temporary with a dot-name would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"threads.ktest"});

    document->threadsRefused = false;
    // Once threads may start again, the same save succeeds.
    EXPECT_TRUE(document->saveDocument());
    EXPECT_EQ(readFile(file), "new content");
}

TEST_F(DocumentTest, AFailedSaveTellsTheSystemsReason)
{
    const QString file = path("big.ktest");
    writeFile(file, "small");
    TestDocument* document = openDocument(file);
    ASSERT_NE(document, nullptr);
    // 256 KiB of content is larger than the 64 KiB limit set below.
    document->edit(QByteArray(256 * 1024, 'x'));
    {
        FileSizeLimit limit(64 * 1024);
        // The limit holds only around the save and is lifted before the sheet is inspected.
        document->performAction(StandardCommand::saveDocument, nullptr);
    }
    QMessageBox* box = attachedAlert(document);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("The document \u201Cbig.ktest\u201D could not be saved."));
    // The informative text is the system's message for EFBIG, as strerror gives it.
    EXPECT_EQ(box->informativeText(), QString::fromLocal8Bit(::strerror(EFBIG)));
    EXPECT_EQ(readFile(file), "small");
    EXPECT_TRUE(document->isDocumentEdited());
}

} // namespace
