// An import as one step of the document's undo stack: undo takes out exactly what the import
// brought (its records, the categories it made that nothing else uses), redo puts it back
// with every link, and a step let go while undone leaves no clear copy of its records.

#include "import_fixture.h"

#include "transfer/delimited_text_splitter.h"
#include "transfer/import_step.h"

namespace {

class ImportStepTest : public ImportFixture {
protected:
    QStringList categoryTitles() const
    {
        QStringList titles;
        for (const Value& c : *doc.myCategoryArray())
            titles << Category::title(c.toDictionary());
        return titles;
    }
};

TEST_F(ImportStepTest, UndoTakesOutWhatTheImportBroughtAndRedoPutsItBack)
{
    const DictionaryPtr bank = addCategory("Bank");
    const DictionaryPtr old = addRecord("Old", bank);
    load(writeFile("a.csv", "Web,Mail,pw1\nBank,Card,pin\nNew Cat,Other,x\nWeb,Forum,pw2\n"), ImportFormat::Comma);
    choose({Dest::Category, Dest::Name, Dest::Password});
    manager->DoImport();
    settle();
    ASSERT_EQ(doc.undoStack()->count(), 1);
    EXPECT_EQ(doc.undoStack()->undoText(), ImportStep::actionName());
    ASSERT_EQ(doc.myArray()->size(), 5u);
    EXPECT_EQ(categoryTitles(), (QStringList{"Bank", "Web", "New Cat"}));
    const DictionaryPtr mail = recordNamed("Mail");
    const DictionaryPtr web = Record::category(mail);
    expectLinksConsistent();

    // A record that was there before moves into a category the import made.
    doc.recordController()->assignCategory(web, old);
    changes.clear();
    doc.undoStack()->undo();
    EXPECT_EQ(changes, std::vector<int>{int(DocumentChangeType::Undone)});
    ASSERT_EQ(doc.myArray()->size(), 1u);
    EXPECT_EQ(doc.myArray()->at(0).toDictionary(), old);
    EXPECT_EQ(categoryTitles(), (QStringList{"Bank", "Web"})) << "\"Web\" is still used, \"New Cat\" is not";
    EXPECT_EQ(count(bank), 0);
    EXPECT_EQ(count(web), 1);
    EXPECT_EQ(doc.recordController()->arrangedCount(), 1);
    expectLinksConsistent();

    changes.clear();
    doc.undoStack()->redo();
    EXPECT_EQ(changes, std::vector<int>{int(DocumentChangeType::Redone)});
    ASSERT_EQ(doc.myArray()->size(), 5u);
    EXPECT_EQ(categoryTitles(), (QStringList{"Bank", "Web", "New Cat"}));
    EXPECT_EQ(Record::category(recordNamed("Card")), bank);
    EXPECT_EQ(Record::category(mail), web);
    EXPECT_EQ(count(web), 3);
    EXPECT_EQ(doc.recordController()->arrangedCount(), 5);
    expectLinksConsistent();

    // Undone, then dropped (as a lock drops the stack): the records' texts are overwritten.
    doc.undoStack()->undo();
    doc.undoStack()->clear();
    EXPECT_EQ(mail->value(RecordKey::password).toString(), QString());
    EXPECT_EQ(old->value(RecordKey::name).toString(), "Old");
    expectLinksConsistent();
}

} // namespace
