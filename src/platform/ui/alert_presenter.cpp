/*
 * Builds QMessageBox alerts from requests and turns a box's outcome into the request's button
 * codes. createMessageBox tags each button with its index in the request, and tags the box with
 * the code a dismissal should give. resultCode reads those tags back once the box has ended, so
 * runModal only builds, runs and reads. The default presenter is a function-local static made on
 * first use.
 */
#include "platform/ui/alert_presenter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

namespace {

// The index of a button in its request, kept on the button itself so that the answer
// does not depend on where the button box placed it.
constexpr const char* kButtonIndexProperty = "keymoraAlertButtonIndex";
// The code for an alert closed without a button, computed when the box is built.
constexpr const char* kDismissCodeProperty = "keymoraAlertDismissCode";

QMessageBox::Icon iconFor(AlertRequest::Style style)
{
    switch (style) {
    case AlertRequest::Style::Warning:
        return QMessageBox::Warning;
    case AlertRequest::Style::Informational:
        return QMessageBox::Information;
    case AlertRequest::Style::Critical:
        return QMessageBox::Critical;
    }
    // Reached only for a style value outside the enumerators; the warning icon is the fallback.
    return QMessageBox::Warning;
}

} // namespace

AlertPresenter::~AlertPresenter() = default;

AlertPresenter* AlertPresenter::defaultShared()
{
    static QMessageBoxAlertPresenter desktopPresenter;
    return &desktopPresenter;
}

QString QMessageBoxAlertPresenter::cancelTitle()
{
    return QStringLiteral("Cancel");
}

QString QMessageBoxAlertPresenter::okTitle()
{
    return QStringLiteral("OK");
}

std::unique_ptr<QMessageBox> QMessageBoxAlertPresenter::createMessageBox(
    const AlertRequest& request, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(iconFor(request.style));
    box->setTextFormat(Qt::PlainText);
    box->setText(request.messageText);
    box->setInformativeText(request.informativeText);
    // The informative label is made with automatic format detection; an explanation
    // that happens to look like markup must still show as typed.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    QStringList titles = request.buttons;
    if (titles.isEmpty())
        titles << okTitle();

    QPushButton* cancelButton = nullptr;
    int cancelIndex = -1;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // The match is on the exact title text, so a button whose title merely resembles the
        // cancel title takes the accept role.
        const bool isCancel = titles.at(i) == cancelTitle();
        QPushButton* button = box->addButton(
            titles.at(i), isCancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        button->setProperty(kButtonIndexProperty, int(i));
        if (i == 0)
            box->setDefaultButton(button);
        // Only the first cancel-titled button becomes the escape button. Later ones still get the
        // reject role and their own index.
        if (isCancel && !cancelButton) {
            cancelButton = button;
            cancelIndex = int(i);
        }
    }

    // Example: buttons {"Save", "Cancel", "Discard"} give cancelIndex 1, so closing answers 1001.
    // {"OK"} answers 1000. {"Yes", "No"} keeps −1000.
    int dismissCode = kAlertDismissedReturn;
    if (cancelButton) {
        box->setEscapeButton(cancelButton);
        dismissCode = kAlertFirstButtonReturn + cancelIndex;
    } else if (titles.size() == 1) {
        box->setEscapeButton(box->defaultButton());
        dismissCode = kAlertFirstButtonReturn;
    }
    box->setProperty(kDismissCodeProperty, dismissCode);
    return box;
}

int QMessageBoxAlertPresenter::buttonIndex(const QAbstractButton* button)
{
    if (!button)
        return -1;
    bool ok = false;
    const int index = button->property(kButtonIndexProperty).toInt(&ok);
    // A button added without the index property fails toInt and answers −1, as does a negative
    // stored index.
    return ok && index >= 0 ? index : -1;
}

int QMessageBoxAlertPresenter::resultCode(const QMessageBox& box)
{
    const int index = buttonIndex(box.clickedButton());
    // A tagged clicked button gives its code. Otherwise the dismiss code stored at build time
    // answers, and −1000 is used if even that property is missing.
    if (index >= 0)
        return kAlertFirstButtonReturn + index;
    bool ok = false;
    const int dismissCode = box.property(kDismissCodeProperty).toInt(&ok);
    return ok ? dismissCode : kAlertDismissedReturn;
}

int QMessageBoxAlertPresenter::runModal(const AlertRequest& request)
{
    // The box lives only for this call and is destroyed when the unique_ptr goes out of scope,
    // after its code has been read.
    std::unique_ptr<QMessageBox> box = createMessageBox(request);
    box->exec();
    return resultCode(*box);
}
