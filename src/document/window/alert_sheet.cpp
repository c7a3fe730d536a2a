/*
 * Shows an alert as a window-modal box that deletes itself once closed and reports its result code
 * through the completion. It also wraps this in a presenter bound to one window.
 */
#include "document/window/alert_sheet.h"

#include <QMessageBox>
#include <QPointer>

QMessageBox* AlertSheet::begin(QWidget* window, const AlertRequest& request,
                               DocumentModelContext::SheetCompletion completion)
{
    QMessageBox* box = QMessageBoxAlertPresenter::createMessageBox(request, window).release();
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, completion = std::move(completion)](int) {
        if (completion)
            completion(QMessageBoxAlertPresenter::resultCode(*box));
    });
    box->open();
    return box;
}

DocumentModelContext::AlertSheetPresenter AlertSheet::presenterFor(QWidget* window)
{
    // The QPointer lets the presenter outlive the window; once the window is destroyed, target
    // converts to a null pointer.
    QPointer<QWidget> target(window);
    return [target](const AlertRequest& request, DocumentModelContext::SheetCompletion completion) {
        begin(target, request, std::move(completion));
    };
}
