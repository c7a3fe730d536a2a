#pragma once

// A requester of imports for tests, standing where the document will: it answers
// QXImporter over a real document model (a DocumentModelContext with its category
// management) and takes the records over through ImportedRecords, as the document does.
//
//     FakeImporter importer(doc, &categories);
//     MyDataImportManager manager(descriptors, window, &importer);
//     importer.manager = &manager;

#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "transfer/imported_records.h"
#include "transfer/mydataimportmanager.h"
#include "transfer/qximporter.h"

#include <QObject>
#include <QPointer>

class FakeImporter : public QObject, public QXImporter {
    Q_OBJECT
    Q_INTERFACES(QXImporter)

public:
    FakeImporter(DocumentModelContext& document, CategoryManagement* categories)
        : m_document(document), m_categories(categories)
    {
    }

    bool canTakeImportedRecords() const override { return !m_document.isLocked(); }

    void justFinishedImporting() override
    {
        ++handBacks;
        if (manager)
            taken += ImportedRecords::takeOver(m_document, m_categories, manager->takeImportedRecords());
    }

    QPointer<MyDataImportManager> manager;
    int handBacks = 0;
    qsizetype taken = 0;

private:
    DocumentModelContext& m_document;
    CategoryManagement* m_categories;
};

// The document's ten field descriptors for import, in their order.
inline ArrayPtr importFieldDescriptors()
{
    const char* titles[][2] = {{"Category", "categoryPtr.cat_category"}, {"Name", "name"},
                               {"Url", "url"},   {"Account", "account"},
                               {"User ID", "userID"}, {"Password", "password"},
                               {"Pin", "pin"},   {"Security", "security"},
                               {"Email", "email"}, {"Note", "note"}};
    ArrayPtr list = Array::create();
    for (const auto& t : titles)
        list->append(Value(Dictionary::create({{"publicKey", Value(QString::fromUtf8(t[0]))},
                                                {"innerKey", Value(QString::fromUtf8(t[1]))}})));
    return list;
}
