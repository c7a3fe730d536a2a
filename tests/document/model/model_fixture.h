#pragma once

// A document's model parts without a window: the context, its record and category
// operations, a stepping clock and scripted alerts. Every test can check the links between
// records and categories with expectLinksConsistent().

#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/record_management.h"
#include "support/fake_alert_presenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

class ModelFixture : public ::testing::Test {
public:
    ModelFixture()
    {
        doc.setClock([this] { return Date{1000.0 + double(ticks++)}; });
        QObject::connect(&doc, &DocumentModelContext::changeCountUpdated,
                         [this](DocumentChangeType change) { changes.push_back(int(change)); });
    }

    DictionaryPtr addCategory(const QString& title)
    {
        return doc.categoryController()->addWithName(title);
    }

    // A record added the way a file's records are: straight into the category.
    DictionaryPtr addRecord(const QString& name, const DictionaryPtr& category)
    {
        DictionaryPtr record = Record::create(category, doc.clock());
        record->insert(RecordKey::name, Value(name));
        doc.recordController()->addObject(record);
        return record;
    }

    void select(const DictionaryPtr& record)
    {
        doc.recordController()->setSelectedObjects({record});
    }

    void processEvents() { QCoreApplication::processEvents(); }

    // Every record in a category of the document is listed there exactly once; every
    // category's count is the length of its list; every listed record is a document record.
    void expectLinksConsistent()
    {
        for (const Value& c : *doc.myCategoryArray()) {
            const DictionaryPtr category = c.toDictionary();
            EXPECT_EQ(category->value(CategoryKey::howManyUsingThis).toInt64(),
                      Category::recordCount(category))
                << Category::title(category).toStdString();
            for (const Value& r : *Category::records(category)) {
                EXPECT_TRUE(doc.recordController()->containsObject(r.toDictionary()))
                    << "a category lists a record the document does not have";
                EXPECT_EQ(Record::category(r.toDictionary()), category);
            }
        }
        for (const Value& r : *doc.myArray()) {
            const DictionaryPtr record = r.toDictionary();
            const DictionaryPtr category = Record::category(record);
            ASSERT_TRUE(category) << "a record without category";
            EXPECT_TRUE(doc.categoryController()->containsObject(category))
                << "a record names a category the document does not have";
            int listed = 0;
            for (const Value& entry : *Category::records(category))
                listed += entry.toDictionary() == record ? 1 : 0;
            EXPECT_EQ(listed, 1);
        }
    }

    qint64 count(const DictionaryPtr& category)
    {
        return category->value(CategoryKey::howManyUsingThis).toInt64();
    }

    int ticks = 0;
    std::vector<int> changes;
    FakeAlertPresenter alerts;
    DocumentModelContext doc;
    RecordManagement records{&doc};
    CategoryManagement categories{&doc, &records};
};
