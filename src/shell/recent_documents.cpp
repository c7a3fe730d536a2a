#include "shell/recent_documents.h"

#include "platform/defaults/user_defaults.h"
#include "platform/documents/document_controller.h"
#include "platform/ui/alert_presenter.h"
#include "shell/registered_defaults.h"
#include "shell/startup_bookmarks.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

// The form a path is recorded in: absolute and clean, symbolic links left as they are.
QString recordedForm(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

RecentDocuments::RecentDocuments(QObject* parent) : QObject(parent) {}

QList<QByteArray> RecentDocuments::stored() const
{
    QList<QByteArray> references;
    for (const QVariant& item : UserDefaults::standard()->arrayForKey(DefaultsKey::RecentDocumentBookmarks)) {
        const QByteArray reference = UserDefaults::toData(item);
        if (!reference.isEmpty())
            references << reference;
    }
    return references;
}

void RecentDocuments::store(const QList<QByteArray>& references)
{
    QVariantList list;
    for (const QByteArray& reference : references) {
        if (list.size() == kMaximumCount)
            break;
        list << QVariant(reference);
    }
    if (list.isEmpty())
        UserDefaults::standard()->removeObjectForKey(DefaultsKey::RecentDocumentBookmarks);
    else
        UserDefaults::standard()->setObject(DefaultsKey::RecentDocumentBookmarks, list);
    emit changed();
}

QList<RecentDocuments::Entry> RecentDocuments::entries() const
{
    // From the recorded paths alone: nothing here waits on a disk (a folder on a network
    // mount that does not answer would hold the window that shows the list).
    StartupBookmarks* bookmarks = StartupBookmarks::shared();
    QList<Entry> list;
    QHash<QString, int> names;
    for (const QByteArray& reference : stored()) {
        Entry entry;
        entry.reference = reference;
        entry.path = bookmarks->recordedPath(reference);
        entry.title = QFileInfo(entry.path).fileName();
        if (entry.title.isEmpty())
            entry.title = entry.path;
        ++names[entry.title];
        list << entry;
    }
    // Two documents of one name are told apart by their folders.
    for (Entry& entry : list) {
        if (names.value(entry.title) > 1)
            entry.title +=
                QStringLiteral(" \u2014 ") + QFileInfo(QFileInfo(entry.path).absolutePath()).fileName();
    }
    return list;
}

void RecentDocuments::noteNewRecentDocument(const QString& path)
{
    if (path.isEmpty())
        return;
    StartupBookmarks* bookmarks = StartupBookmarks::shared();
    const QByteArray reference = bookmarks->bookmarkForURL_RW(path);
    if (reference.isEmpty())
        return; // nothing can lead back to it
    // The file was just opened or saved, so its own location answers; the older entries are
    // compared by the paths they recorded, without a look at their disks.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QStringList same = {recordedForm(path), recordedForm(bookmarks->recordedPath(reference)), canonical};
    const QList<QByteArray> before = stored();
    QList<QByteArray> after{reference};
    for (const QByteArray& old : before) {
        const QString oldPath = recordedForm(bookmarks->recordedPath(old));
        if (oldPath.isEmpty() || !same.contains(oldPath))
            after << old;
    }
    if (after.size() > kMaximumCount)
        after.resize(kMaximumCount);
    if (after == before)
        return;
    store(after);
}

void RecentDocuments::openRecentDocument(const QByteArray& reference)
{
    StartupBookmarks* bookmarks = StartupBookmarks::shared();
    const StartupBookmarks::Resolution resolved = bookmarks->urlForBookmark(reference);
    if (!resolved.ok || resolved.path.isEmpty() || !QFileInfo(resolved.path).isFile()) {
        QList<QByteArray> references = stored();
        references.removeAll(reference);
        store(references);
        const QString where = bookmarks->recordedPath(reference);
        AlertRequest request;
        request.messageText = QStringLiteral("The document \u201C%1\u201D could not be found.")
                                  .arg(where.isEmpty() ? QStringLiteral("?") : QFileInfo(where).fileName());
        request.informativeText =
            where.isEmpty()
                ? QStringLiteral("It has been removed from the recent documents.")
                : QStringLiteral("It is no longer at \u201C%1\u201D. It has been removed from the recent "
                                 "documents.")
                      .arg(where);
        request.style = AlertRequest::Style::Warning;
        request.buttons = {QStringLiteral("OK")};
        AlertPresenter::shared()->runModal(request);
        return;
    }
    // A file found renamed beside where it was: once it is open, it is listed under its new
    // name (opening notes it) instead of the old one.
    const bool renamed = recordedForm(resolved.path) != recordedForm(bookmarks->recordedPath(reference));
    QPointer<RecentDocuments> self(this);
    DocumentController::shared()->openDocumentWithContentsOfPath(
        resolved.path, true, [self, reference, renamed](Document* document, bool) {
            if (!self || !document || !renamed)
                return;
            QList<QByteArray> references = self->stored();
            if (references.removeAll(reference) > 0)
                self->store(references);
        });
}

void RecentDocuments::clearRecentDocuments()
{
    if (stored().isEmpty())
        return;
    store({});
}

void RecentDocuments::fillMenu(QMenu* menu)
{
    QPointer<RecentDocuments> self(this);
    const QList<Entry> list = entries();
    for (const Entry& entry : list) {
        QAction* action = menu->addAction(entry.title);
        action->setToolTip(entry.path);
        const QByteArray reference = entry.reference;
        // On a later pass: opening may show alerts, and the menu's items are made again.
        QObject::connect(action, &QAction::triggered, this, [self, reference] {
            QTimer::singleShot(0, self, [self, reference] {
                if (self)
                    self->openRecentDocument(reference);
            });
        });
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear Menu"));
    clear->setEnabled(!list.isEmpty());
    QObject::connect(clear, &QAction::triggered, this, [self] {
        if (self)
            self->clearRecentDocuments();
    });
}
