/*
 * Checks window-modal sheets, in which a dialog begun on a window is shown as its child, modal to
 * that window, and ends once with a return code passed to a completion. A window has at most one
 * attached sheet; later ones wait and show only after the earlier completion has run. Ended sheets
 * are deleted later unless begun with Ownership::Keep, and destroying the window drops its sheets
 * without running their completions. Alert sheets answer by button order, and ending one from
 * outside gives kSheetClosedReturn.
 */
#include "platform/ui/sheets.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

class SheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->show();
    }
    // Destroying the window and then flushing deferred deletes removes the sheets the test ended
    // before the next test starts.
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<QWidget> window;
    std::vector<int> codes;
    // Each completion appends its code, so the tests check both the code and that it came once.
    Sheets::Completion record() { return [this](int code) { codes.push_back(code); }; }
};

TEST_F(SheetsTest, ButtonsEndWithTheirCodesAndOwnCloseWithMinus1000)
{
    // Each case ends a new sheet one way: accept gives 1000, Sheets::end its own code, and reject,
    // the close button and Escape give -1000.
    struct Case {
        const char* name;
        std::function<void(QDialog*)> end;
        int code;
    } cases[] = {
        {"accept", [](QDialog* d) { d->accept(); }, 1000},
        {"second button", [](QDialog* d) { Sheets::end(d, 1001); }, 1001},
        {"reject", [](QDialog* d) { d->reject(); }, -1000},
        {"close button", [](QDialog* d) { d->close(); }, -1000},
        {"escape",
         [](QDialog* d) {
             // A key event sent straight to the dialog is handled at once, as reject would be.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(d, &escape);
         },
         -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codes.clear();
        // Not kept, so each ended sheet is left for deferred deletion.
        auto* sheet = new QDialog;
        Sheets::beginSheet(window.get(), sheet, record());
        ASSERT_EQ(Sheets::attachedSheet(window.get()), sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), window.get());
        c.end(sheet);
        // One code per sheet: a sheet's completion runs once.
        EXPECT_EQ(codes, std::vector<int>{c.code});
        // The ended sheet is detached, so the next case can begin another.
        EXPECT_EQ(Sheets::attachedSheet(window.get()), nullptr);
    }
}

TEST_F(SheetsTest, ButtonCodes)
{
    auto* sheet = new QDialog;
    auto* ok = new QPushButton("OK", sheet);
    auto* other = new QPushButton("Other", sheet);
    // The first and second button codes end the sheet with 1000 and 1001, as the expected codes
    // show.
    Sheets::setButtonCode(ok, sheet, kSheetFirstButtonReturn);
    Sheets::setButtonCode(other, sheet, kSheetSecondButtonReturn);
    // Keep lets the same dialog be begun again after it ends; the test then deletes it itself.
    Sheets::beginSheet(window.get(), sheet, record(), Sheets::Ownership::Keep);
    other->click();
    Sheets::beginSheet(window.get(), sheet, record(), Sheets::Ownership::Keep);
    ok->click();
    EXPECT_EQ(codes, (std::vector<int>{1001, 1000}));
    delete sheet;
}

TEST_F(SheetsTest, ASecondSheetWaitsUntilTheFirstHasEnded)
{
    auto* first = new QDialog;
    auto* second = new QDialog;
    int secondShownInFirstCompletion = -1;
    Sheets::beginSheet(window.get(), first, [&](int code) {
        codes.push_back(code);
        // Records whether the second sheet was already visible during the first completion; -1
        // means the completion never ran.
        secondShownInFirstCompletion = second->isVisible();
    });
    Sheets::beginSheet(window.get(), second, record());
    EXPECT_EQ(Sheets::attachedSheet(window.get()), first);
    // The second sheet waits hidden while the first stays attached.
    EXPECT_EQ(Sheets::waitingSheetCount(window.get()), 1);
    EXPECT_FALSE(second->isVisible());

    // Ending the first runs its completion and then attaches and shows the second.
    Sheets::endSheet(window.get(), 1000);
    EXPECT_EQ(secondShownInFirstCompletion, 0); // the completion runs before the next shows
    EXPECT_EQ(Sheets::attachedSheet(window.get()), second);
    EXPECT_TRUE(second->isVisible());
    Sheets::endSheet(window.get(), 1001);
    EXPECT_EQ(codes, (std::vector<int>{1000, 1001}));
    // With nothing attached, endSheet returns false.
    EXPECT_FALSE(Sheets::endSheet(window.get())); // nothing attached any more
}

TEST_F(SheetsTest, EndingFromOutsideNeverAccepts)
{
    Sheets::beginSheet(window.get(), new QDialog, record());
    // Ending from outside without a code gives kSheetClosedReturn rather than an accepting code.
    EXPECT_TRUE(Sheets::endSheet(window.get()));
    EXPECT_EQ(codes, std::vector<int>{kSheetClosedReturn});
}

TEST_F(SheetsTest, EndedSheetsAreDeletedUnlessKept)
{
    QPointer<QDialog> dropped = new QDialog;
    QPointer<QDialog> kept = new QDialog;
    Sheets::beginSheet(window.get(), dropped, record());
    Sheets::endSheet(window.get(), 1000);
    Sheets::beginSheet(window.get(), kept, record(), Sheets::Ownership::Keep);
    Sheets::endSheet(window.get(), 1000);
    // Ended sheets are deleted only when deferred deletes are flushed, so this comes before the
    // QPointer checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dropped.isNull());
    ASSERT_FALSE(kept.isNull());
    // A kept sheet belongs to the test, which deletes it.
    delete kept.data();
}

TEST_F(SheetsTest, ACompletionMayBeginTheNextSheetOrCloseTheWindow)
{
    // "Retry" re-opens a sheet from the completion of the alert that ended it.
    auto* retry = new QDialog;
    // The completion begins retry while the first sheet is ending; retry becomes the attached
    // sheet.
    Sheets::beginSheet(window.get(), new QDialog, [&](int code) {
        codes.push_back(code);
        Sheets::beginSheet(window.get(), retry, record());
    });
    Sheets::endSheet(window.get(), 1000);
    EXPECT_EQ(Sheets::attachedSheet(window.get()), retry);

    QPointer<QDialog> waiting = new QDialog;
    Sheets::beginSheet(window.get(), waiting, record());
    // retry's completion adds the second 1000.
    Sheets::endSheet(window.get(), 1000); // retry ends; `waiting` shows
    // Destroying the window with a sheet shown drops it and runs no completion.
    window.reset();
    // waiting was attached when the window went: it was deleted and its completion never ran.
    EXPECT_EQ(codes, (std::vector<int>{1000, 1000}));
    EXPECT_TRUE(waiting.isNull());
}

TEST_F(SheetsTest, AlertSheetAnswersByButtonOrder)
{
    AlertRequest request;
    request.messageText = "Lock Document back to the crypted state?";
    request.buttons = {"OK", "Cancel"};
    // An alert sheet is a QMessageBox that becomes the attached sheet.
    Sheets::beginAlertSheet(window.get(), request, record());
    auto* box = qobject_cast<QMessageBox*>(Sheets::attachedSheet(window.get()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), request.messageText);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QPushButton* cancel = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Cancel")
            cancel = qobject_cast<QPushButton*>(b);
    ASSERT_NE(cancel, nullptr);
    // Cancel is the second button, so it ends with 1001.
    cancel->click();

    Sheets::beginAlertSheet(window.get(), request, record());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape on the alert gives Cancel's 1001 as well.
    QCoreApplication::sendEvent(Sheets::attachedSheet(window.get()), &escape);

    Sheets::beginAlertSheet(window.get(), request, record());
    // Ending from outside gives no button's code.
    Sheets::endSheet(window.get()); // the automatic lock: no button chosen
    EXPECT_EQ(codes, (std::vector<int>{1001, 1001, kSheetClosedReturn}));
}

} // namespace
