// A document whose file another program changed, on the user's path: a revert that cannot read
// the changed file leaves the edited document as it was and writable by every way there is;
// a document locked automatically over a changed file is asked about it only once unlocked,
// where each answer is carried out.

#include "document/window/mydocument_fixture.h"

#include "support/fake_file_panels.h"

#include <QRandomGenerator>

namespace {

using namespace mydocument_testing;

// The documents of these tests belong to a controller, as in the application: autosave and
// quitting go through it.
class ChangedFileTest : public MyDocumentTest {
protected:
    void TearDown() override
    {
        MyDocumentTest::TearDown();
        MyDocument::setApplicationHooks({});
    }
    MyDocument* controlledSavedDocument(const QString& name)
    {
        path = dir.filePath(name);
        MyDocument* doc = savedDocument();
        controller.addDocument(doc);
        return doc;
    }
    // Adds a record named `name` through the window, as the user does.
    static void addRecord(MyDocument* doc, const QString& name)
    {
        doc->performAction(QStringLiteral("addRow"), nullptr);
        spin();
        typeInto(doc->windowParts()->detailPane()->nameField(), name);
    }
    // The document at `file` unlocked with `password`: its record names, sorted.
    QStringList namesInFile(const QString& file, const QString& password)
    {
        auto* doc = track(new MyDocument);
        if (!doc->readFromPath(file, MyDocument::kTypeName))
            return {QStringLiteral("<unreadable>")};
        doc->showWindows();
        spin();
        doc->submitPasswordToDecrypt(password);
        spin();
        return doc->isEncrypted() ? QStringList{QStringLiteral("<locked>")} : recordNames(doc);
    }
    static void unlockByTyping(MyDocument* doc, const QString& password)
    {
        doc->windowParts()->passwordToDecryptField()->setText(password);
        QTest::keyClick(doc->windowParts()->passwordToDecryptField(), Qt::Key_Return);
        spin();
    }

    DocumentController controller;
    FakeFilePanels panels;
};

// Another program damages the file where it is: cuts it short, or writes other bytes over it.
// Its time is set apart, as a later write's would be, so that the change shows however fast
// it follows the save.
void damage(const QString& file, bool cutShort)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    if (cutShort) {
        ASSERT_TRUE(f.resize(size / 2));
    } else {
        QByteArray noise(size, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char& c : noise)
            c = char(generator.bounded(256));
        ASSERT_EQ(f.write(noise), size);
    }
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(7), QFileDevice::FileModificationTime));
}

TEST_F(ChangedFileTest, ARevertThatFailsLeavesTheEditedDocumentSavableEveryWay)
{
    const QString saveAnyway = QStringLiteral("Save Anyway");
    const QString saveAs = QStringLiteral("Save As to a new file");
    const QString lock = QStringLiteral("Lock");
    const QString quit = QStringLiteral("Quit with Save");
    const QStringList expected = {QStringLiteral("Bank"), QStringLiteral("Mail"), QStringLiteral("Shop"),
                                  QStringLiteral("Typed after the save")};
    int run = 0;
    for (const bool cutShort : {true, false}) {
        for (const QString& then : {saveAnyway, saveAs, lock, quit}) {
            SCOPED_TRACE((cutShort ? "cut short, then " : "written over, then ") + then.toStdString());
            const QString name = QStringLiteral("case-%1.kymo").arg(++run);
            MyDocument* doc = controlledSavedDocument(name);
            addRecord(doc, QStringLiteral("Typed after the save"));
            ASSERT_TRUE(doc->isDocumentEdited());
            damage(path, cutShort);
            const QByteArray damaged = contentsOf(path);

            doc->performAction(QStringLiteral("saveDocument"), nullptr);
            answerAlert(doc, Document::kFileChangedMessage, kSheetSecondButtonReturn); // Revert
            answerAlert(doc, QStringLiteral("The document \u201C%1\u201D could not be reverted.").arg(name), 1000);

            // As it was before the question.
            EXPECT_FALSE(doc->isEncrypted());
            EXPECT_TRUE(doc->isDocumentEdited());
            EXPECT_EQ(recordNames(doc), expected);
            EXPECT_EQ(contentsOf(path), damaged);
            EXPECT_EQ(alertOn(doc->window()), nullptr);

            QString written = path;
            const QPointer<MyDocument> watchedAfter(doc); // a quit closes it
            if (then == saveAnyway) {
                doc->performAction(QStringLiteral("saveDocument"), nullptr);
                answerAlert(doc, Document::kFileChangedMessage, kSheetFirstButtonReturn);
                EXPECT_FALSE(doc->isDocumentEdited());
            } else if (then == saveAs) {
                written = dir.filePath(QStringLiteral("elsewhere-%1.kymo").arg(run));
                panels.saveAnswers << written;
                doc->performAction(QStringLiteral("saveDocumentAs"), nullptr);
                spin();
                EXPECT_EQ(doc->filePath(), written);
                EXPECT_FALSE(doc->isDocumentEdited());
                EXPECT_EQ(contentsOf(path), damaged);
            } else if (then == lock) {
                doc->performAction(QStringLiteral("lockDocument"), nullptr);
                answerAlert(doc, QStringLiteral("Lock Document back to the crypted state?"), kSheetFirstButtonReturn);
                answerAlert(doc, Document::kFileChangedMessage, kSheetFirstButtonReturn);
                spin();
                EXPECT_TRUE(doc->isEncrypted());
                EXPECT_FALSE(doc->isDocumentEdited());
            } else {
                std::optional<bool> allClosed;
                QPointer<MyDocument> watched(doc);
                controller.closeAllDocuments([&](bool closed) { allClosed = closed; });
                answerAlert(doc,
                            QStringLiteral("Do you want to save the changes made to the document \u201C%1\u201D?").arg(name),
                            kSheetFirstButtonReturn);
                answerAlert(doc, Document::kFileChangedMessage, kSheetFirstButtonReturn);
                EXPECT_EQ(allClosed, std::optional<bool>(true));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(watched.isNull());
            }
            if (watchedAfter && Sheets::attachedSheet(doc->window())) {
                ADD_FAILURE() << "unexpected alert: " << alertOn(doc->window())->text().toStdString()
                              << " / " << alertOn(doc->window())->informativeText().toStdString();
                Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
            }
            EXPECT_EQ(namesInFile(written, kPassword), expected);
        }
    }
}

// Edited, away from the application: an autosave finds the file replaced by another program
// and waits to ask; then the automatic lock comes, and cannot save first. Back at the
// application, the lock's notice is right and no save question follows on the locked
// document. The question comes with the unlock, and each answer does what it says.
TEST_F(ChangedFileTest, AnAutomaticLockOverAReplacedFileAsksOnlyOnceUnlockedAndEveryAnswerWorks)
{
    bool active = true;
    MyDocument::ApplicationHooks hooks;
    hooks.applicationIsActive = [&active] { return active; };
    MyDocument::setApplicationHooks(hooks);
    // Autosave is on; its timer's work is done by the test, once the file has been replaced.
    controller.setAutosavingDelay(600);
    const QStringList ours = {QStringLiteral("Bank"), QStringLiteral("Mail"), QStringLiteral("Shop"),
                              QStringLiteral("Typed before the lock")};
    struct Case {
        const char* answer;
        int code;
    } cases[] = {{"Save Anyway", kSheetFirstButtonReturn},
                 {"Revert", kSheetSecondButtonReturn},
                 {"Cancel", kSheetThirdButtonReturn}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        MyDocument* doc = controlledSavedDocument(QStringLiteral("away-%1.kymo").arg(++run));
        active = false;
        addRecord(doc, QStringLiteral("Typed before the lock"));
        const QByteArray theirs = replaceWithAnotherDocument(path);
        ASSERT_TRUE(doc->isAutosaveScheduled());
        EXPECT_FALSE(doc->autosave());
        spin();
        EXPECT_EQ(contentsOf(path), theirs); // the autosave wrote nothing over it
        EXPECT_EQ(alertOn(doc->window()), nullptr); // nor asked while the user is away
        doc->lockAutomatically();
        spin();
        ASSERT_TRUE(doc->isEncrypted());
        EXPECT_EQ(contentsOf(path), theirs);

        active = true;
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        spin();
        answerAlert(doc, QStringLiteral("The document was locked before its changes could be saved."), 1000);
        EXPECT_EQ(alertOn(doc->window()), nullptr) << "a question on the locked document";
        EXPECT_EQ(contentsOf(path), theirs);

        unlockByTyping(doc, kPassword);
        ASSERT_FALSE(doc->isEncrypted());
        EXPECT_TRUE(doc->isDocumentEdited());
        EXPECT_EQ(recordNames(doc), ours);
        answerAlert(doc, Document::kFileChangedMessage, c.code);
        spin();
        if (c.code == kSheetFirstButtonReturn) {
            EXPECT_FALSE(doc->isDocumentEdited());
            EXPECT_EQ(namesInFile(path, kPassword), ours);
        } else if (c.code == kSheetSecondButtonReturn) {
            EXPECT_EQ(contentsOf(path), theirs);
            ASSERT_TRUE(doc->isEncrypted());
            EXPECT_FALSE(doc->isDocumentEdited());
            unlockByTyping(doc, QStringLiteral("theirs-password"));
            ASSERT_FALSE(doc->isEncrypted());
            EXPECT_EQ(doc->content()->records()->size(), 1u);
        } else {
            // Kept as it is, and the next save asks again and can write.
            EXPECT_TRUE(doc->isDocumentEdited());
            EXPECT_EQ(contentsOf(path), theirs);
            doc->performAction(QStringLiteral("saveDocument"), nullptr);
            answerAlert(doc, Document::kFileChangedMessage, kSheetFirstButtonReturn);
            EXPECT_FALSE(doc->isDocumentEdited());
            EXPECT_EQ(namesInFile(path, kPassword), ours);
        }
        EXPECT_EQ(alertOn(doc->window()), nullptr);
        doc->close();
        spin();
    }
}

} // namespace
