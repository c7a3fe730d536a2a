#include "platform/ui/out_of_memory_guard.h"

#include "platform/ui/alert_presenter.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

bool alertWaiting = false;

} // namespace

void OutOfMemoryGuard::tellOnce()
{
    if (alertWaiting)
        return;
    alertWaiting = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        AlertRequest request;
        request.messageText = QStringLiteral("There is not enough memory to finish what was asked.");
        request.informativeText = QStringLiteral(
            "It was stopped. Your open documents and their unsaved changes are kept: save them, and close "
            "other documents or programs before you go on.");
        request.style = AlertRequest::Style::Critical;
        request.buttons = {QStringLiteral("OK")};
        AlertPresenter::shared()->runModal(request);
        alertWaiting = false;
    });
}
