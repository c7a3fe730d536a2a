#pragma once

// Alerts shown as sheets: window-modal message boxes on a document window that answer
// through a completion (1000 for the first button, 1001.. for the next; closing without a
// button answers like "Cancel", or -1000). Nothing waits in a modal loop.

#include "document/model/document_model_context.h"

class QMessageBox;
class QWidget;

class AlertSheet {
public:
    AlertSheet() = delete;

    // Shows the alert on the window and returns the box (deleted when it has ended).
    static QMessageBox* begin(QWidget* window, const AlertRequest& request,
                              DocumentModelContext::SheetCompletion completion);

    // A presenter for DocumentModelContext::setAlertSheetPresenter that shows every
    // alert on the window.
    static DocumentModelContext::AlertSheetPresenter presenterFor(QWidget* window);
};
