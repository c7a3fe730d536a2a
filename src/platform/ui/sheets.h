#pragma once

// Sheets: dialogs attached to one window. While a sheet is shown its window takes no
// input (the dialog is window-modal); the rest of the application goes on working.
//
// A sheet ends with a completion code: 1000 for its first (accepting) button, 1001,
// 1002, ... for the next ones, and -1000 when it goes away by its own close (Escape,
// the title bar's close button) or is ended from outside without a button. Every
// completion treats anything but 1000 as Cancel.
//
// A window shows one sheet at a time: a sheet begun while another is attached waits in
// line and is shown when the earlier one has ended and its completion has run.
// Each window knows its attached sheet (attachedSheet) and can end it (endSheet), which
// is how the automatic lock takes a sheet away without accepting it.
//
// The sheet dialog becomes a child of the window and is deleted (later) once it has
// ended, unless the caller asks to keep it (a sheet laid out once and shown again).
// Closing the window drops its sheets and their completions.

#include "platform/ui/alert_presenter.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QDialog;
class QWidget;

// Codes a sheet ends with.
inline constexpr int kSheetFirstButtonReturn = 1000;
inline constexpr int kSheetSecondButtonReturn = 1001;
inline constexpr int kSheetThirdButtonReturn = 1002;
inline constexpr int kSheetClosedReturn = -1000;

class Sheets {
public:
    Sheets() = delete;

    using Completion = std::function<void(int code)>;

    enum class Ownership { DeleteWhenEnded, Keep };

    // Attaches `sheet` to `window` (at once, or after the sheets already waiting).
    // `completion` runs once with the code, after the sheet has been hidden.
    static void beginSheet(QWidget* window, QDialog* sheet, Completion completion,
                           Ownership ownership = Ownership::DeleteWhenEnded);

    // A warning-style (or other) alert as a sheet: the request's buttons answer 1000,
    // 1001, ... in their order; closing it answers like its "Cancel" button when it has
    // one, 1000 when it has a single button, -1000 otherwise.
    static void beginAlertSheet(QWidget* window, const AlertRequest& request, Completion completion);

    // The sheet shown on the window now (not the ones waiting); nullptr for none.
    static QDialog* attachedSheet(const QWidget* window);
    // Sheets waiting behind the attached one.
    static int waitingSheetCount(const QWidget* window);

    // Ends the attached sheet with `code`, as its own buttons would. False when the
    // window has no sheet.
    static bool endSheet(QWidget* window, int code = kSheetClosedReturn);

    // Ends every sheet of the window with `code`: the attached one and those waiting, which
    // are not shown first; each completion runs once with the code. Sheets that completions
    // begin meanwhile are ended too. Nothing is left on the window.
    static void endAllSheets(QWidget* window, int code = kSheetClosedReturn);

    // Makes `button` end the sheet it is on with `code`.
    static void setButtonCode(QAbstractButton* button, QDialog* sheet, int code);

    // Convenience for a sheet's own buttons: ends `sheet` with `code`.
    static void end(QDialog* sheet, int code);
};
