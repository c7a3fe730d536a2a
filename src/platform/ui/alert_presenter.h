#pragma once

// Alerts: a message, a longer explanation, a style and a row of buttons; the answer is
// the code of the button chosen, 1000 for the first button, 1001 for the next and so on.
//
// Every alert of the program goes through AlertPresenter::shared(), so that tests can
// install a scripted presenter and no test ever waits on a modal window.
//
// Only application-modal alerts exist so far. A window-modal variant (attached to one
// window, answering through a completion callback) will be another virtual method of
// this interface; runModal keeps its meaning when that is added.

#include "platform/shared_instance.h"

#include <QString>
#include <QStringList>

#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

struct AlertRequest {
    enum class Style { Warning, Informational, Critical };

    QString messageText;     // the short, bold line
    QString informativeText; // the explanation under it; "\n" breaks lines
    Style style = Style::Warning;
    QStringList buttons;     // in order: the first is the default and answers 1000
};

// Codes an alert answers with.
inline constexpr int kAlertFirstButtonReturn = 1000;
// The alert went away without any button being chosen and no button could stand for
// that (several buttons, none of them "Cancel"). Callers treat it as Cancel, as they
// treat every code other than 1000.
inline constexpr int kAlertDismissedReturn = -1000;

// The presenter in use is AlertPresenter::shared(): the one installed by setShared, else a
// QMessageBox one (see platform/shared_instance.h).
class AlertPresenter : public SharedInstance<AlertPresenter> {
public:
    virtual ~AlertPresenter();

    // Shows the alert above every window of the application, waits for the answer and
    // returns the chosen button's code (1000 + its index in request.buttons).
    virtual int runModal(const AlertRequest& request) = 0;

private:
    friend SharedInstance<AlertPresenter>;
    static AlertPresenter* defaultShared();
};

// The desktop presenter, on QMessageBox.
//
// - The buttons keep the order of the request for their codes; where they appear on the
//   screen follows the desktop's button-box convention. A button titled "Cancel" takes
//   the reject role (and its usual place); every other button takes the accept role.
// - The first button is the default button (Return).
// - Closing the alert (Escape, the window's close button) answers like "Cancel" when the
//   alert has such a button; an alert with a single button answers 1000. An alert with
//   several buttons and no "Cancel" cannot be closed without choosing; should it end
//   anyway, the answer is kAlertDismissedReturn.
// - A request without buttons gets a single "OK" button.
// - Texts are shown as plain text, never as rich text.
class QMessageBoxAlertPresenter : public AlertPresenter {
public:
    int runModal(const AlertRequest& request) override;

    // Builds the message box for a request without showing it.
    static std::unique_ptr<QMessageBox> createMessageBox(const AlertRequest& request,
                                                          QWidget* parent = nullptr);
    // The index in the request of one of the box's buttons; -1 for any other button.
    static int buttonIndex(const QAbstractButton* button);
    // The answer of a box made by createMessageBox, once it has ended.
    static int resultCode(const QMessageBox& box);

    // The title that marks the cancelling button, and the one used when none is given.
    static QString cancelTitle();
    static QString okTitle();
};
