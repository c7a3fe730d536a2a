#pragma once

// A document with its window for the tests of the document and its window parts: helpers
// that answer its sheets and alerts, and a fixture that makes protected, saved documents
// in a temporary folder and closes them afterwards.

#include "document/window/mydocument.h"

#include "document/model/user_data_tools.h"
#include "document/window/decrypt_encrypt.h"
#include "document/window/document_window_parts.h"
#include "document/window/record_detail_pane.h"
#include "document/window/table_management.h"
#include "document/window/table_layout.h"

#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/record.h"
#include "document/model/record_management.h"
#include "platform/documents/document_controller.h"
#include "platform/ui/sheets.h"

#include "support/fake_alert_presenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <cmath>
#include <cstdio>

namespace mydocument_testing {

inline const QString kPassword = QStringLiteral("secret1");

inline void spin()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

inline QMessageBox* alertOn(QWidget* window)
{
    return qobject_cast<QMessageBox*>(Sheets::attachedSheet(window));
}

// Answers the alert sheet shown on the window, after checking its message text.
inline void answerAlert(MyDocument* doc, const QString& message, int code, const QString& informative = QString())
{
    spin();
    QMessageBox* box = alertOn(doc->window());
    ASSERT_NE(box, nullptr) << "no alert; expected: " << message.toStdString();
    EXPECT_EQ(box->text(), message);
    if (!informative.isEmpty()) {
        EXPECT_EQ(box->informativeText(), informative);
    }
    Sheets::endSheet(doc->window(), code);
    spin();
}

inline QLineEdit* field(QDialog* sheet, const char* name)
{
    return sheet->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Types into the mandatory sheet and presses its accepting button.
inline void submitMandatory(MyDocument* doc, const QString& password, const QString& retype)
{
    spin();
    QDialog* sheet = doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory);
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    field(sheet, "plainPasswordInsertedField")->setText(password);
    field(sheet, "plainPasswordInsertedRetypeField")->setText(retype);
    sheet->findChild<QPushButton*>(QStringLiteral("confirmMandatoryPasswordButton"))->click();
    spin();
}

// A new document with a window, protected by kPassword.
inline MyDocument* newProtectedDocument()
{
    auto* doc = new MyDocument;
    doc->showWindows();
    spin();
    doc->windowDidBecomeKey();
    submitMandatory(doc, kPassword, kPassword);
    answerAlert(doc, QStringLiteral("Password accepted"), 1000);
    return doc;
}

// Locks the document as the user does: the Lock command, confirmed.
inline void lockThroughTheWindow(MyDocument* doc)
{
    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    answerAlert(doc, QStringLiteral("Lock Document back to the crypted state?"), kSheetFirstButtonReturn);
    spin();
    ASSERT_TRUE(doc->isEncrypted());
}

// Closes the document's window as the user does; a save question (a copy counts a use of the
// record) is answered without saving.
inline void closeThroughTheWindow(MyDocument* doc)
{
    QPointer<MyDocument> closing(doc);
    doc->window()->close();
    spin();
    if (closing && alertOn(closing->window()))
        Sheets::endSheet(closing->window(), kSheetThirdButtonReturn);
    spin();
    ASSERT_TRUE(!closing || closing->isClosing());
}

// Writes the file of an unlocked document made in the test (its content and password set),
// as a save writes it.
inline void writeDocumentFile(QXCryptoDoc& file, const QString& path)
{
    const std::optional<QByteArray> bytes = file.dataOfType();
    ASSERT_TRUE(bytes.has_value());
    QSaveFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(*bytes);
    ASSERT_TRUE(out.commit());
}

// Whether the selected record's row shows whole in the record table's viewport.
inline bool selectedRowWhollyInView(MyDocument* doc)
{
    const qsizetype row = doc->context()->recordController()->selectionIndex();
    if (row < 0)
        return false;
    QTableView* table = doc->windowParts()->myTableView();
    const int name = doc->windowParts()->tableManagement()->columnIndex(QStringLiteral("name"));
    const QRect cell = table->visualRect(table->model()->index(int(row), name));
    return cell.isValid() && cell.top() >= 0 && cell.bottom() < table->viewport()->height();
}

// Writes a document of these records and categories to `path`, protected by kPassword, its
// table sorted by name, descending.
inline void writeSortedByNameDescending(const ArrayPtr& records, const ArrayPtr& categories,
                                        const QString& path)
{
    QXCryptoDoc file;
    file.content()->replace(records, categories);
    file.setPlainPassword(kPassword);
    file.setLayoutSource([] {
        DocumentLayout layout;
        layout.latestOrderedColumn = QStringLiteral("name");
        layout.latestOrderedColumnAscending = false;
        return layout;
    });
    writeDocumentFile(file, path);
}

inline void typeInto(QLineEdit* lineEdit, const QString& text)
{
    lineEdit->selectAll();
    QTest::keyClicks(lineEdit, text);
}

inline QStringList recordNames(MyDocument* doc)
{
    QStringList names;
    for (const Value& record : *doc->content()->records())
        names << record.toDictionary()->value(RecordKey::name).toString();
    names.sort();
    return names;
}

// Another program puts another document (one record, another password) in place of the
// file, as a sync client or the other edition's atomic save does. Returns its bytes.
inline QByteArray replaceWithAnotherDocument(const QString& file)
{
    const QString other = file + QStringLiteral(".incoming");
    MyDocument* doc = newProtectedDocument();
    doc->editContentToggle();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    doc->content()->setPassword(QStringLiteral("theirs-password"));
    EXPECT_TRUE(doc->writeToPath(other, MyDocument::kTypeName, true));
    doc->close();
    spin();
    QFile written(other);
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();
    EXPECT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
    return bytes;
}

inline QByteArray contentsOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lets every lock run off the window while it lives.
struct EveryLockInTheBackground {
    std::size_t before = MyDocument::setRecordsForBackgroundLock(0);
    ~EveryLockInTheBackground() { MyDocument::setRecordsForBackgroundLock(before); }
};

// Runs the event loop until the document's lock has ended (at once when none is under way);
// false after a long while.
inline bool waitForTheLockToEnd(MyDocument* doc)
{
    QElapsedTimer waited;
    waited.start();
    while (doc->isLockUnderWay() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !doc->isLockUnderWay();
}

class MyDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("passwords.kymo"));
    }
    void TearDown() override
    {
        for (const QPointer<MyDocument>& doc : docs)
            if (doc)
                doc->close();
        spin();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MyDocument* track(MyDocument* doc)
    {
        docs.append(doc);
        return doc;
    }
    // Opens the saved file in a new, locked document with its window.
    MyDocument* reopen()
    {
        auto* doc = track(new MyDocument);
        EXPECT_TRUE(doc->readFromPath(path, MyDocument::kTypeName));
        doc->showWindows();
        spin();
        return doc;
    }
    // A protected document with three records in three categories, saved to `path`.
    MyDocument* savedDocument()
    {
        MyDocument* doc = track(newProtectedDocument());
        doc->categoryManagement()->addNewCategory();
        doc->categoryManagement()->addNewCategory();
        doc->editContentToggle();
        const QStringList names = {QStringLiteral("Bank"), QStringLiteral("Mail"), QStringLiteral("Shop")};
        for (const QString& name : names) {
            doc->performAction(QStringLiteral("addRow"), nullptr);
            spin();
            typeInto(doc->windowParts()->detailPane()->nameField(), name);
        }
        doc->categoryManagement()->categoryWasSet(1);
        EXPECT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
        return doc;
    }

    FakeAlertPresenter alerts; // application-modal alerts would fail the test
    QTemporaryDir dir;
    QString path;
    QList<QPointer<MyDocument>> docs;
};

} // namespace mydocument_testing
