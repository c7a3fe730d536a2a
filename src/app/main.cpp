#include "keymora_application.h"
#include "termination_signals.h"

#include "document/window/mydocument.h"
#include "platform/defaults/user_defaults.h"
#include "platform/documents/document_controller.h"
#include "platform/documents/single_instance.h"
#include "platform/services/memory_tuning.h"
#include "platform/services/pasteboard.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/commands.h"
#include "platform/ui/out_of_memory_guard.h"
#include "shell/main_menu.h"
#include "shell/myappdelegate.h"
#include "shell/qxrevertdoccontroller.h"
#include "toolkit/appsupport/qxappsupportutility.h"
#include "transfer/document_transfer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    MemoryTuning::forLargeDocuments();
    KeymoraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Keymora"));
    QApplication::setOrganizationName(QString::fromLatin1(kMakerName));
    QApplication::setApplicationVersion(QXAppSupportUtility::calcReleaseString(kApplicationReleaseNumber));
    QApplication::setDesktopFileName(QStringLiteral("keymora"));
    // The pasteboard follows what the windows copy from the start (what a document's window
    // copied goes when the document locks or closes).
    Pasteboard::shared();
    // The application ends when it shows nothing any more (the delegate decides).
    QApplication::setQuitOnLastWindowClosed(false);

    // Every argument left after Qt's own is a document to open.
    QStringList files;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files << QFileInfo(arguments.at(i)).absoluteFilePath();

    // A later launch hands its files to the running instance and ends.
    SingleInstance instance;
    switch (instance.start(files)) {
    case SingleInstance::Role::Secondary: return 0;
    case SingleInstance::Role::Unanswered: {
        // Never a second instance beside the running one (two windows could write one file).
        // A launch from a file manager has no terminal: the message is shown as well. The
        // running instance drops a hand-over it did not take in time.
        AlertRequest request;
        request.messageText = QStringLiteral("Keymora is already running but does not answer.");
        request.informativeText = files.isEmpty()
                                      ? QStringLiteral("Try again once it answers.")
                                      : QStringLiteral("The documents were not opened. Open them again once Keymora "
                                                       "answers.");
        request.style = AlertRequest::Style::Warning;
        std::fprintf(stderr, "%s %s\n", qPrintable(request.messageText), qPrintable(request.informativeText));
        AlertPresenter::shared()->runModal(request);
        return 1;
    }
    case SingleInstance::Role::Primary:
    case SingleInstance::Role::Alone: break;
    }

    QXRevertDocController controller;
    DocumentController::setShared(&controller);
    controller.registerDocumentType(
        {MyDocument::kTypeName, {MyDocument::kExtension}, [] { return new MyDocument; }});
    installMainMenu(CommandRegistry::shared());
    // Every document's import and export.
    DocumentTransfer::install();

    MyAppDelegate delegate;
    MyDocument::setApplicationHooks(MyAppDelegate::documentHooks());
    QObject::connect(&instance, &SingleInstance::filesReceived, &delegate, &MyAppDelegate::handOver);
    installTerminationHandler([&controller] {
        // Asked to stop from outside: nobody can answer questions now. Documents that
        // have a file keep their edits (autosave in place); then the application ends.
        controller.closeAllDocumentsSavingWherePossible();
        QCoreApplication::quit();
    });
    // Memory that ran out through the toolkit's code: documents that have a file keep their
    // edits, a secret copied from the application goes, then the application ends at once.
    OutOfMemoryGuard::setLastResort([&controller] {
        controller.closeAllDocumentsSavingWherePossible();
        Pasteboard::shared()->clearIfStillOurs();
    });
    QTimer::singleShot(0, &delegate, [&delegate, files] { delegate.launch(files); });

    const int status = app.exec();
    controller.closeAllDocumentsSavingWherePossible();
    // A secret copied from the application does not outlive it (nor go to a clipboard
    // manager that takes over at exit).
    Pasteboard::shared()->clearIfStillOurs();
    UserDefaults::standard()->synchronize();
    OutOfMemoryGuard::setLastResort({});
    DocumentController::setShared(nullptr);
    return status;
}
