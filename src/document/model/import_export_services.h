#pragma once

// ImportExportServices: what a document's ImportExport part needs of the import and export
// engines. The engines sit in a layer above the document (they know the document; the
// document does not know them), so the application installs a factory once at start-up and
// every document asks it for its own services the first time it needs them.
//
// A service object belongs to one document: it is given the document's model context, its
// category and record operations and its two field descriptor lists, starts the document's import and
// its two exports on the window given, and holds the last import manager and the last export
// manager until the next one replaces it or the document goes away.
//
// Without an installed factory a document has no services: its import and export commands
// stay disabled.

#include "platform/value/value.h"

#include <QString>

#include <functional>
#include <memory>

class CategoryManagement;
class DocumentModelContext;
class RecordManagement;
class QObject;
class QWidget;

class ImportExportServices {
public:
    // What a document hands its services.
    struct DocumentSide {
        DocumentModelContext* model = nullptr;
        CategoryManagement* categories = nullptr;
        // Selects and shows the records an import brought.
        RecordManagement* records = nullptr;
        ArrayPtr keyArrayForImport;
        ArrayPtr keyArrayForExport;
    };
    using Factory = std::function<std::unique_ptr<ImportExportServices>(const DocumentSide&)>;

    // Installs the factory every document uses (an empty one removes it) and returns the one
    // installed before.
    static Factory setFactory(Factory factory);
    static const Factory& factory();

    virtual ~ImportExportServices() = default;

    // Each starts with a new manager, which replaces the last one; nothing while the
    // document is locked. `displayName` is the document's name as shown ("Bank.kymo").
    virtual void importFromTextFile(QWidget* window) = 0;
    virtual void exportToTextFile(QWidget* window, const QString& displayName) = 0;
    virtual void exportAllToTextFile(QWidget* window, const QString& displayName) = 0;

    // The last managers (none before the first import or export).
    virtual QObject* myDataImportManager() const = 0;
    virtual QObject* exportMgr() const = 0;
};
