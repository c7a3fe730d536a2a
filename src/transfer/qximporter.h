#pragma once

// QXImporter: what the import manager needs of the party that asked for an import (for a
// password document: DocumentImport, over the document's model). The requester is a QObject that also derives from QXImporter and declares it
// with Q_INTERFACES(QXImporter); the manager holds it weakly and asks for the interface
// each time, so a requester that is gone (or does not answer the protocol) is never called.
//
// The manager builds the imported records into its own array, never into the requester's
// records: they reach the document only when the requester takes them over in
// justFinishedImporting (see ImportedRecords::takeOver). So a save, an autosave or a lock
// before that moment never sees a half-imported record or its transient categoryNAME.

#include <QtPlugin>

class QXImporter {
public:
    virtual ~QXImporter() = default;

    // False while the requester cannot take records (a locked or closing document): the
    // mapping sheet is not shown, an import in progress ends and imports nothing.
    virtual bool canTakeImportedRecords() const = 0;

    // The records are built. Called once, on a later pass of the event loop after the
    // import's sheets have closed; the requester takes them from the manager
    // (MyDataImportManager::takeImportedRecords) and joins them to its records.
    virtual void justFinishedImporting() = 0;
};

#define QXImporter_iid "org.keymora.QXImporter"
Q_DECLARE_INTERFACE(QXImporter, QXImporter_iid)
