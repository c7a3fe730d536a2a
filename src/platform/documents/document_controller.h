#pragma once

// The documents of the application: making new ones, opening files (a file already
// open brings its window to the front instead), the open panel, closing them all, and
// the autosave delay that every document uses.
//
// Document types are registered with their extensions and a factory; the first type
// registered is the one new documents get. Failures to open are shown as alerts, each with
// its reason (missing, a folder, not a regular file such as a FIFO, which is never opened, a
// type of its own, unreadable, damaged); the files of one openFiles that fail are told in one
// alert at the end, naming their count and the first few.
//
// Every file a document was opened from or saved to is noted as a recent document
// (recentDocumentNoted), for the list of recent documents that the application keeps.

#include "platform/shared_instance.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Document;

// The controller in use is DocumentController::shared(): the one installed by setShared,
// else a process-wide one (see platform/shared_instance.h).
class DocumentController : public QObject, public SharedInstance<DocumentController> {
    Q_OBJECT
public:
    explicit DocumentController(QObject* parent = nullptr);
    ~DocumentController() override;

    struct DocumentType {
        QString name;
        QStringList extensions;                  // without dots, in lower case
        std::function<Document*()> factory;
    };
    void registerDocumentType(const DocumentType& type);
    QString defaultType() const;
    // The type whose extensions include the path's; empty for none.
    QString typeForPath(const QString& path) const;
    QString extensionForType(const QString& typeName) const;
    // Every registered extension, for the open panel.
    QStringList allowedExtensions() const;

    // The open documents, oldest first.
    virtual QList<Document*> documents() const;
    // The open document of that file (compared as canonical paths), or nullptr.
    Document* documentForPath(const QString& path) const;
    void addDocument(Document* document);
    void removeDocument(Document* document);

    // A new untitled document of the default type, with its window shown.
    virtual Document* newDocument();
    // The open panel (extensions of the registered types); opens what was chosen.
    virtual void openDocument();

    using OpenCompletion = std::function<void(Document* document, bool wasAlreadyOpen)>;
    // Opens a file; with `display` its window shows. A file already open brings its
    // window forward. The completion runs once, with nullptr when the file could not be
    // opened (the user has then been told why).
    virtual void openDocumentWithContentsOfPath(const QString& path, bool display,
                                                OpenCompletion completion = {});
    // Opens each of several files (those given at launch or by a later launch).
    // Those that cannot be opened are told in one alert once all were tried.
    void openFiles(const QStringList& paths);

    // Asks each edited document in turn (its save question) and closes every document only
    // once all of them may close: the first one the user keeps ends the round and every
    // document stays open as it was (those saved meanwhile stay saved). A document edited or
    // opened while the questions were up is asked too before anything closes. The completion
    // tells whether every document closed. A document that has said it may close ("Save" or
    // "Don't Save") writes nothing of its own accord (no autosave) until the round ends: it
    // closes as it is, or, when the round is cancelled, autosaves again as usual.
    void closeAllDocuments(std::function<void(bool allClosed)> completion);
    // Whether the document has said it may close in a closeAllDocuments round still under way.
    bool hasAgreedToClose(const Document* document) const;
    // Closes every document without questions; edited documents that have a file and
    // can autosave are written first (not those that said they may close in a round under
    // way: their answer stands).
    void closeAllDocumentsSavingWherePossible();

    // Seconds from a document's first unsaved change to its autosave; 0 turns autosave off.
    double autosavingDelay() const { return m_autosavingDelay; }
    void setAutosavingDelay(double seconds);

    // The directory the open and save panels start in (the last one used).
    QString lastDirectory() const { return m_lastDirectory; }

signals:
    void documentAdded(Document* document);
    void documentRemoved(Document* document);
    // A document was opened from `path`, or saved to it.
    void recentDocumentNoted(const QString& path);

private:
    friend SharedInstance<DocumentController>;
    static DocumentController* defaultShared();

    QList<DocumentType> m_types;
    QList<QPointer<Document>> m_documents;
    double m_autosavingDelay = 0.0;
    int m_untitledCount = 0;
    QString m_lastDirectory;

    // One round of closeAllDocuments: the documents that may close, each with its change
    // count when it said so.
    struct CloseRound {
        QList<QPair<QPointer<Document>, int>> agreed;
        std::function<void(bool)> completion;
        // The document's answer in this round; null when it has not said it may close.
        QPair<QPointer<Document>, int>* answerOf(const Document* document);
    };
    void reviewNext(std::shared_ptr<CloseRound> round);
    // The round is over: the documents it held write again (unless they closed), then its
    // completion runs.
    void endCloseRound(const std::shared_ptr<CloseRound>& round, bool allClosed);
    QList<std::shared_ptr<CloseRound>> m_closeRounds; // under way
    // Where openFiles collects the files that could not be opened (path, reason); none
    // outside it.
    QList<std::pair<QString, QString>>* m_openFailures = nullptr;
    // A file could not be opened: told now, or collected while openFiles runs.
    void couldNotOpen(const QString& path, const QString& reason);
    const DocumentType* typeNamed(const QString& name) const;
};
