/*
 * Keeps the registered document types, the open documents and the running close rounds. Opening
 * goes openDocument, then openFiles, then openDocumentWithContentsOfPath for each path; while
 * openFiles runs, m_openFailures points at its list, so the failures gather into one alert at the
 * end; outside it, each failure gets its own alert. closeAllDocuments starts a CloseRound that
 * asks the documents one at a time through canCloseDocument and records each agreement with the
 * change count it was given at. Only when every open document has agreed do they all close; one
 * refusal ends the round. endCloseRound then resumes autosave for the agreed documents that stay
 * open.
 */
#include "platform/documents/document_controller.h"

#include "platform/documents/document.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/file_panels.h"

#include "platform/files/whole_file_reader.h"

#include <QFileInfo>
#include <QLocale>
#include <QPair>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>

namespace {

QString quoted(const QString& name)
{
    // Wraps the name in curly double quotes, so report.txt shows as “report.txt”.
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

QString canonicalOrAbsolute(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the absolute path stands in;
    // for an existing file, spellings through a symlink or ".." compare equal.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// How many of the files that failed together one alert names.
constexpr qsizetype kFailuresNamed = 5;

// One alert for the files that could not be opened: the reason of each of the first few.
void alertCouldNotOpen(const QList<std::pair<QString, QString>>& failures)
{
    // Nothing failed, so no alert is shown.
    if (failures.isEmpty())
        return;
    AlertRequest request;
    request.style = AlertRequest::Style::Warning;
    if (failures.size() == 1) {
        const auto& [path, reason] = failures.constFirst();
        request.messageText =
            QStringLiteral("The document %1 could not be opened.").arg(quoted(QFileInfo(path).fileName()));
        request.informativeText = reason;
        AlertPresenter::shared()->runModal(request);
        return;
    }
    // Two or more failures: the count goes in the message and at most kFailuresNamed names in the
    // text. With 7 failures, 5 lines name files, others is 2 and "And 2 more." follows; with 6 it
    // reads "And one more."
    request.messageText = QStringLiteral("%1 documents could not be opened.").arg(QLocale().toString(failures.size()));
    QStringList lines;
    for (qsizetype i = 0; i < std::min(failures.size(), kFailuresNamed); ++i)
        lines << quoted(QFileInfo(failures.at(i).first).fileName()) + QStringLiteral(": ") + failures.at(i).second;
    const qsizetype others = failures.size() - std::min(failures.size(), kFailuresNamed);
    if (others == 1)
        lines << QStringLiteral("And one more.");
    else if (others > 1)
        lines << QStringLiteral("And %1 more.").arg(QLocale().toString(others));
    request.informativeText = lines.join(QLatin1Char('\n'));
    AlertPresenter::shared()->runModal(request);
}

} // namespace

DocumentController::DocumentController(QObject* parent) : QObject(parent) {}

DocumentController::~DocumentController()
{
    // Each surviving document is detached, so its controller() no longer names this controller
    // once it is gone.
    for (const QPointer<Document>& document : std::as_const(m_documents))
        if (document)
            document->setController(nullptr);
}

DocumentController* DocumentController::defaultShared()
{
    // Made on the first call and never deleted; it has no parent.
    static DocumentController* controller = new DocumentController;
    return controller;
}

void DocumentController::registerDocumentType(const DocumentType& type)
{
    // A type registered again under the same name replaces the earlier one in its place, so the
    // order that defaultType relies on is kept.
    for (DocumentType& existing : m_types) {
        if (existing.name == type.name) {
            existing = type;
            return;
        }
    }
    m_types.append(type);
}

QString DocumentController::defaultType() const
{
    // The first type registered; an empty name when none is.
    return m_types.isEmpty() ? QString() : m_types.constFirst().name;
}

const DocumentController::DocumentType* DocumentController::typeNamed(const QString& name) const
{
    for (const DocumentType& type : m_types)
        if (type.name == name)
            return &type;
    return nullptr;
}

QString DocumentController::typeForPath(const QString& path) const
{
    // Only a lowercased suffix is compared, so "Notes.TXT" matches a type only if its extensions
    // list holds "txt". A path without a suffix gets no type, and the first type listing the
    // suffix wins.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return {};
    for (const DocumentType& type : m_types)
        if (type.extensions.contains(suffix))
            return type.name;
    return {};
}

QString DocumentController::extensionForType(const QString& typeName) const
{
    const DocumentType* type = typeNamed(typeName);
    // A type's first extension is the one used; empty for an unknown type or one without
    // extensions.
    return type && !type->extensions.isEmpty() ? type->extensions.constFirst() : QString();
}

QStringList DocumentController::allowedExtensions() const
{
    QStringList extensions;
    // The union of all types' extensions, in registration order, with duplicates dropped.
    for (const DocumentType& type : m_types)
        for (const QString& extension : type.extensions)
            if (!extensions.contains(extension))
                extensions << extension;
    return extensions;
}

QList<Document*> DocumentController::documents() const
{
    QList<Document*> open;
    // Skips entries whose document was deleted (the QPointer is null) and documents already
    // closing, so a document inside close() is no longer counted.
    for (const QPointer<Document>& document : m_documents)
        if (document && !document->isClosing())
            open << document.data();
    return open;
}

Document* DocumentController::documentForPath(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    const QString wanted = canonicalOrAbsolute(path);
    // Only open documents that have a file are compared; untitled ones are skipped.
    for (Document* document : documents())
        if (!document->filePath().isEmpty() && canonicalOrAbsolute(document->filePath()) == wanted)
            return document;
    return nullptr;
}

void DocumentController::addDocument(Document* document)
{
    // Null and repeated additions are ignored.
    if (!document || m_documents.contains(document))
        return;
    m_documents.append(document);
    // The controller becomes the QObject parent, so documents still parented to it are deleted
    // with it.
    document->setParent(this);
    document->setController(this);
    // Each save re-emits its path as recentDocumentNoted; UniqueConnection keeps the connection
    // single if a document is added again after removal.
    connect(document, &Document::saved, this, &DocumentController::recentDocumentNoted, Qt::UniqueConnection);
    emit documentAdded(document);
}

void DocumentController::removeDocument(Document* document)
{
    // A document this controller does not hold is ignored.
    const qsizetype index = m_documents.indexOf(document);
    if (index < 0)
        return;
    m_documents.removeAt(index);
    disconnect(document, &Document::saved, this, &DocumentController::recentDocumentNoted);
    // Detaches only when the document still names this controller, so one that now names another
    // is left alone.
    if (document->controller() == this)
        document->setController(nullptr);
    emit documentRemoved(document);
}

Document* DocumentController::newDocument()
{
    // A new document is always of the default type; nullptr when no type is registered or the type
    // has no factory.
    const DocumentType* type = typeNamed(defaultType());
    if (!type || !type->factory)
        return nullptr;
    Document* document = type->factory();
    if (!document)
        return nullptr;
    document->setFileType(type->name);
    // The counter only rises, so untitled numbers are not reused within this controller.
    document->setUntitledNumber(++m_untitledCount);
    addDocument(document);
    document->showWindows();
    return document;
}

void DocumentController::openDocument()
{
    OpenPanelOptions options;
    options.allowedExtensions = allowedExtensions();
    options.allowsMultipleSelection = true;
    options.directory = m_lastDirectory;
    const QStringList paths = FilePanels::shared()->runOpenPanel(options);
    // The directory is remembered only when something was chosen. On cancel the list is empty, and
    // openFiles then shows nothing because alertCouldNotOpen returns early.
    if (!paths.isEmpty())
        m_lastDirectory = QFileInfo(paths.constFirst()).absolutePath();
    openFiles(paths);
}

void DocumentController::openDocumentWithContentsOfPath(const QString& path, bool display,
                                                        OpenCompletion completion)
{
    // Runs the completion only when one was given; wasOpen tells whether the document was already
    // open.
    auto finish = [&completion](Document* document, bool wasOpen) {
        if (completion)
            completion(document, wasOpen);
    };
    // A document already open for this file is not read again; it is only noted and shown.
    if (Document* open = documentForPath(path)) {
        emit recentDocumentNoted(open->filePath());
        if (display)
            open->showWindows();
        finish(open, true);
        return;
    }
    const QFileInfo info(path);
    // What is at the path is only looked at here (a FIFO is never opened, so never waited on).
    if (!info.exists() || !info.isFile()) {
        couldNotOpen(path, info.exists() ? WholeFileReader::notAFileReason(info.isDir())
                                         : QStringLiteral("The file doesn't exist."));
        finish(nullptr, false);
        return;
    }
    // The type comes from the suffix alone, not from the file's content.
    const DocumentType* type = typeNamed(typeForPath(path));
    if (!type || !type->factory) {
        couldNotOpen(path, QStringLiteral("This application cannot open files of this type."));
        finish(nullptr, false);
        return;
    }
    Document* document = type->factory();
    // A factory that makes nothing gets no alert.
    if (!document) {
        finish(nullptr, false);
        return;
    }
    QString error;
    // The document never joined the controller, so it is deleted directly. An empty error means
    // the document already told the user, so no second alert follows.
    if (!document->readFromPath(info.absoluteFilePath(), type->name, &error)) {
        delete document;
        if (!error.isEmpty())
            couldNotOpen(path, error);
        finish(nullptr, false);
        return;
    }
    addDocument(document);
    emit recentDocumentNoted(document->filePath());
    if (display)
        document->showWindows();
    finish(document, false);
}

void DocumentController::openFiles(const QStringList& paths)
{
    // The files that cannot be opened are told together, once all were tried.
    QList<std::pair<QString, QString>> failures;
    {
        // The rollback points m_openFailures at the local list and restores the earlier value when
        // the block ends, before the list goes out of scope. A nested openFiles collects into its
        // own list, and later failures outside are alerted at once.
        const QScopedValueRollback<QList<std::pair<QString, QString>>*> collecting(m_openFailures, &failures);
        for (const QString& path : paths)
            openDocumentWithContentsOfPath(path, true);
    }
    alertCouldNotOpen(failures);
}

void DocumentController::couldNotOpen(const QString& path, const QString& reason)
{
    // Inside openFiles the failure is collected; otherwise it is alerted at once.
    if (m_openFailures)
        m_openFailures->append({path, reason});
    else
        alertCouldNotOpen({{path, reason}});
}

void DocumentController::closeAllDocuments(std::function<void(bool)> completion)
{
    // Shared because both m_closeRounds and each pending callback hold the round, and a callback
    // may outlive the controller. Several rounds can run at once.
    auto round = std::make_shared<CloseRound>();
    round->completion = std::move(completion);
    m_closeRounds.append(round);
    reviewNext(round);
}

bool DocumentController::hasAgreedToClose(const Document* document) const
{
    // True while any running round holds an answer from the document, whatever change count that
    // answer was given at.
    return std::any_of(m_closeRounds.cbegin(), m_closeRounds.cend(),
                       [document](const std::shared_ptr<CloseRound>& round) { return round->answerOf(document); });
}

QPair<QPointer<Document>, int>* DocumentController::CloseRound::answerOf(const Document* document)
{
    // Returns a pointer into agreed so that the caller can update the count in place.
    for (QPair<QPointer<Document>, int>& answer : agreed)
        if (answer.first == document)
            return &answer;
    return nullptr;
}

void DocumentController::reviewNext(std::shared_ptr<CloseRound> round)
{
    // The first document that has not said it may close as it is now: one agreed before but
    // changed since (the user went on editing while another question was up) is asked again.
    const QList<Document*> open = documents();
    for (Document* document : open) {
        const QPair<QPointer<Document>, int>* agreed = round->answerOf(document);
        // An answer counts only while the count is unchanged: agreed at 3 but edited to 4 means
        // the document is asked again.
        if (agreed && agreed->second == document->changeCount())
            continue;
        QPointer<Document> asked(document);
        QPointer<DocumentController> self(this);
        // Only one question is up at a time: this returns at once, and the callback carries the
        // round on.
        document->canCloseDocument([self, asked, round](bool shouldClose) {
            // One refusal ends the whole round with false; if the controller is gone, the
            // completion is called directly.
            if (!shouldClose) {
                if (self)
                    self->endCloseRound(round, false);
                else if (round->completion)
                    round->completion(false);
                return;
            }
            // A document deleted while being asked records nothing.
            if (asked) {
                // The latest answer stands for the document as it is now.
                if (QPair<QPointer<Document>, int>* answer = round->answerOf(asked))
                    answer->second = asked->changeCount();
                else
                    round->agreed.append({asked, asked->changeCount()});
            }
            if (self)
                self->reviewNext(round);
        });
        return;
    }
    // Every document may close: now they all do.
    for (Document* document : open)
        document->close();
    endCloseRound(round, true);
}

void DocumentController::endCloseRound(const std::shared_ptr<CloseRound>& round, bool allClosed)
{
    // The round is removed first, so hasAgreedToClose no longer holds these documents when
    // resumeAutosave checks whether they may autosave again.
    m_closeRounds.removeOne(round);
    // Kept open: an edited document is an ordinary one again, its autosave due as usual.
    for (const QPair<QPointer<Document>, int>& answer : round->agreed)
        if (answer.first && !answer.first->isClosing())
            answer.first->resumeAutosave();
    if (round->completion)
        round->completion(allClosed);
}

void DocumentController::closeAllDocumentsSavingWherePossible()
{
    const QList<Document*> open = documents();
    for (Document* document : open) {
        // Each document tries an autosave and then closes without questions, whether or not the
        // autosave wrote anything.
        document->autosave();
        document->close();
    }
}

void DocumentController::setAutosavingDelay(double seconds)
{
    // Zero, negative and NaN delays all become 0, since NaN > 0.0 is false.
    m_autosavingDelay = seconds > 0.0 ? seconds : 0.0;
}
