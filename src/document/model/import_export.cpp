/*
 * Hands the document's text import and its two text exports to an ImportExportServices object that
 * is made on first use. Each action first returns when the context is missing or the document is
 * locked. It also decides whether the three matching menu commands are enabled. The two field
 * descriptor lists are built once in the constructor and passed to the services factory on first
 * use, so the services and the accessors share the same two lists. The manager accessors only read
 * services that already exist and never cause them to be made.
 */
#include "document/model/import_export.h"

#include "document/document_commands.h"
#include "document/model/category_management.h"
#include "document/model/record_management.h"
#include "platform/ui/commands.h"

// Calling fieldDescriptors twice gives the importer and the exporter separate lists, so a change
// to one list is not seen in the other.
ImportExport::ImportExport(DocumentModelContext* context, CategoryManagement* categories,
                           RecordManagement* records, QObject* parent)
    : QObject(parent), m_context(context), m_categories(categories), m_records(records),
      m_keyArrayForImport(fieldDescriptors()), m_keyArrayForExport(fieldDescriptors())
{
}

ImportExport::~ImportExport() = default;

ArrayPtr ImportExport::fieldDescriptors()
{
    // Each row is {publicKey, innerKey}; the inner keys are record keys, and the Category row's
    // dotted path goes through the record's categoryPtr link to the category's cat_category title.
    static const char* const kFields[][2] = {
        {"Category", "categoryPtr.cat_category"},
        {"Name", "name"},
        {"Url", "url"},
        {"Account", "account"},
        {"User ID", "userID"},
        {"Password", "password"},
        {"Pin", "pin"},
        {"Security", "security"},
        {"Email", "email"},
        {"Note", "note"},
    };
    ArrayPtr list = Array::create();
    for (const auto& [publicKey, innerKey] : kFields)
        list->append(Value(Dictionary::create({{QStringLiteral("publicKey"), Value(QString::fromLatin1(publicKey))},
                                               {QStringLiteral("innerKey"), Value(QString::fromLatin1(innerKey))}})));
    return list;
}

bool ImportExport::hasServices() const
{
    // This is true before the services exist as long as a factory is installed, so the commands
    // can be enabled without building the services first.
    return m_services || ImportExportServices::factory();
}

ImportExportServices* ImportExport::services()
{
    // A factory that returns null leaves m_services empty, and the next call asks the factory
    // again.
    if (!m_services && m_context && ImportExportServices::factory())
        m_services = ImportExportServices::factory()({m_context.data(), m_categories.data(), m_records.data(),
                                                      m_keyArrayForImport, m_keyArrayForExport});
    return m_services.get();
}

void ImportExport::importFromTextFile()
{
    if (!m_context || m_context->isLocked())
        return;
    if (ImportExportServices* s = services())
        s->importFromTextFile(m_context->window());
}

void ImportExport::exportToTextFile(const QString& displayName)
{
    if (!m_context || m_context->isLocked() || m_context->recordController()->arrangedCount() == 0)
        return;
    if (ImportExportServices* s = services())
        s->exportToTextFile(m_context->window(), displayName);
}

void ImportExport::exportAllToTextFile(const QString& displayName)
{
    if (!m_context || m_context->isLocked())
        return;
    if (ImportExportServices* s = services())
        s->exportAllToTextFile(m_context->window(), displayName);
}

QObject* ImportExport::myDataImportManager() const
{
    return m_services ? m_services->myDataImportManager() : nullptr;
}

QObject* ImportExport::exportMgr() const
{
    return m_services ? m_services->exportMgr() : nullptr;
}

std::optional<bool> ImportExport::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    if (action != DocumentCommand::importFromTextFile && action != DocumentCommand::exportToTextFile
        && action != DocumentCommand::exportAllToTextFile)
        return std::nullopt;
    if (!m_context || m_context->isLocked() || !hasServices())
        return false;
    if (action == DocumentCommand::exportToTextFile)
        return m_context->recordController()->arrangedCount() > 0;
    return true;
}
