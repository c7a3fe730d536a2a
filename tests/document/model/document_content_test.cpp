#include "document/model/document_content.h"
#include "document/model/document_model_context.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

ArrayPtr namedRecords(std::initializer_list<const char*> names)
{
    auto records = Array::create();
    for (const char* name : names)
        records->append(Dictionary::create({{RecordKey::name, Value(QString::fromLatin1(name))}}));
    return records;
}

TEST(DocumentContentTest, TheContextShowsWhateverTheContentHolds)
{
    // The file layer replaces the arrays (an unlock); the context's controllers show the new
    // ones without being told separately.
    DocumentContent content;
    DocumentModelContext context(&content, nullptr);
    content.replace(namedRecords({"a", "b"}), Array::create({Dictionary::create({{CategoryKey::title, Value(QStringLiteral("Web"))}})}));
    EXPECT_EQ(context.recordController()->arrangedCount(), 2);
    EXPECT_EQ(context.categoryController()->content(), content.categories());
    EXPECT_EQ(context.categoryArrayCotrollerForMenu()->arrangedCount(), 1);
    EXPECT_EQ(context.myArray(), content.records());

    // An edit through the controller is an edit of the content itself.
    context.recordController()->addObject(Dictionary::create({{RecordKey::name, Value(QStringLiteral("c"))}}));
    EXPECT_EQ(content.records()->size(), 3u);

    content.drop();
    EXPECT_EQ(context.recordController()->arrangedCount(), 0);
    EXPECT_EQ(context.categoryController()->content(), content.categories());
}

TEST(DocumentContentTest, DropLetsGoOfEverythingButTheLockState)
{
    DocumentContent content;
    content.replace(namedRecords({"a"}), nullptr);
    content.setEmails(Array::create({Dictionary::create()}));
    content.setCreationDate(Date{5.0});
    content.setPassword(QStringLiteral("secret1"));
    content.setLocked(true);
    content.drop();
    EXPECT_TRUE(content.records()->isEmpty());
    EXPECT_TRUE(content.categories()->isEmpty());
    EXPECT_TRUE(content.emails()->isEmpty());
    EXPECT_FALSE(content.creationDate());
    EXPECT_TRUE(content.password().isEmpty());
    EXPECT_TRUE(content.isLocked());
}

TEST(DocumentContentTest, TheLockStateHasOneOwner)
{
    DocumentContent content;
    DocumentModelContext context(&content, nullptr);
    QSignalSpy changes(&content, &DocumentContent::lockChanged);
    QSignalSpy edits(&context, &DocumentModelContext::changeCountUpdated);
    content.setLocked(true);
    content.setLocked(true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(context.isLocked());
    // A locked document is never marked edited.
    context.updateChangeCount(DocumentChangeType::Done);
    EXPECT_EQ(edits.count(), 0);
    content.setLocked(false);
    EXPECT_TRUE(context.isDecrypted());
    context.updateChangeCount(DocumentChangeType::Done);
    EXPECT_EQ(edits.count(), 1);
}

TEST(DocumentContentTest, TheContextUsesTheDocumentsUndoStack)
{
    QUndoStack undo;
    DocumentModelContext context(nullptr, &undo);
    EXPECT_EQ(context.undoStack(), &undo);
    DocumentModelContext alone;
    EXPECT_NE(alone.undoStack(), nullptr);
}

} // namespace
