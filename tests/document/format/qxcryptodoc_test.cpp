/*
 * Exercises the current file generation of QXCryptoDoc through save (dataOfType), read
 * (readFromData), unlock (setPlainPassword then Decript, then decryptDone) and lock (encryptData,
 * or beginLock with finishLock). Between a read and an unlock the document holds an encrypted form
 * of eight parts, which the tests copy and compare to show that failures leave it untouched.
 * Unlocking relinks records to categories; saving writes copies in which the links become
 * identifiers. Further tests cover refusals to write, version checks, damaged files, and the
 * window layout stored in the platform dictionary.
 */
#include "format_test_support.h"

#include "document/format/qxcryptodoc.h"
#include "platform/archive/keyed_archive.h"
#include "platform/archive/property_list.h"
#include "support/fake_alert_presenter.h"
#include "toolkit/appsupport/qxappsupportutility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

using namespace format_test;

namespace {

// A document read from `file` and unlocked with `password`; the Decript status in *status.
std::unique_ptr<QXCryptoDoc> openDocument(const QByteArray& file, const QString& password,
                                          qint32* status = nullptr)
{
    // Gives null only when the read fails. A failed unlock still returns the document, locked, and
    // decryptDone runs only after a successful one.
    auto doc = std::make_unique<QXCryptoDoc>();
    if (!doc->readFromData(file))
        return nullptr;
    doc->setPlainPassword(password);
    const qint32 s = doc->Decript();
    if (status)
        *status = s;
    if (s == QXCryptoDoc::kDecriptSuccess)
        doc->decryptDone();
    return doc;
}

QByteArray savedFile(QXCryptoDoc& doc)
{
    // An empty array stands for a refused write, so callers check isEmpty.
    const std::optional<QByteArray> bytes = doc.dataOfType();
    return bytes.value_or(QByteArray());
}

QJsonValue savedContent(const QXCryptoDoc& doc)
{
    // Records, categories and e-mails as they would be saved, plus the creation date or null.
    // Comparing this JSON ignores object identity and links.
    return QJsonArray{dump(doc.getCopyOfContentArrayForSaveOperation()),
                      dump(doc.getCopyOfCategoryArrayForSaveOperation()), dump(doc.content()->emails()),
                      doc.content()->creationDate() ? dump(*doc.content()->creationDate())
                                                 : QJsonValue(QJsonValue::Null)};
}

Dictionary rootOf(const QByteArray& file)
{
    // An empty dictionary when the bytes are no archive or the root is no dictionary.
    const std::optional<Value> root = KeyedUnarchiver::unarchive(file);
    if (!root || !root->isDictionary())
        return {};
    return *root->toDictionary();
}

// The four parts, salt, IV and check pair a document holds.
// Copies of the parts a document holds, not shares of them: the document then stays their
// only holder and works on them where they are, as it does outside a test.
QList<QByteArray> heldEncryptedForm(const QXCryptoDoc& doc)
{
    const auto& e = doc.encryptedForm();
    QList<QByteArray> held;
    // The eight parts in a fixed order, so two lists compare part by part.
    for (const QByteArray* part : {&e.records, &e.categories, &e.emails, &e.creationDate, &e.salt,
                                   &e.iv, &e.rc, &e.sha1Rc})
        held.append(QByteArray(part->constData(), part->size()));
    return held;
}

} // namespace

// ------------------------------------------------------------------ round trips

TEST(QXCryptoDocTest, SavedDocumentReadsAndUnlocksToTheSameContent)
{
    QXCryptoDoc doc;
    // The unlocks below use "secret-1", the password fill leaves in the document.
    fill(doc);
    const QByteArray file = savedFile(doc);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(doc.docVersionRapresentation(), 40300u);

    const Dictionary root = rootOf(file);
    // The root keys in exactly this order.
    EXPECT_EQ(root.keys(), (QStringList{"appversion", "latestPlatform", "dataArrayData",
                                        "catArrayData", "emailArrayData",
                                        "documentCreationDateData", "salt", "IV", "rc", "sha1-rc",
                                        "OSXPlatformDictionary"}));
    EXPECT_EQ(root.value("appversion").toUInt64(), 40300u);
    EXPECT_EQ(root.value("latestPlatform").toString(), "OSX");
    // An 8-byte salt, a 16-byte IV, and a 20-byte SHA-1 digest for the check pair.
    EXPECT_EQ(root.value("salt").toData().size(), 8);
    EXPECT_EQ(root.value("IV").toData().size(), 16);
    EXPECT_EQ(root.value("sha1-rc").toData().size(), 20);

    QXCryptoDoc opened;
    ASSERT_TRUE(opened.readFromData(file));
    EXPECT_TRUE(opened.isEncrypted());
    EXPECT_TRUE(opened.YouCanSave());
    EXPECT_EQ(opened.docVersionRapresentation(), 40300u);
    EXPECT_EQ(opened.docReleaseString(), "4.3");
    EXPECT_EQ(opened.convertFormatString(), QXCryptoDoc::currentFormatText());
    EXPECT_EQ(opened.moreDocDescription(), QXCryptoDoc::compatibleText());
    EXPECT_TRUE(opened.content()->records()->isEmpty()); // reading never decrypts

    opened.setPlainPassword("secret-1");
    ASSERT_EQ(opened.Decript(), QXCryptoDoc::kDecriptSuccess);
    EXPECT_EQ(savedContent(opened), savedContent(doc));
    // The held parts are released once unlocked.
    EXPECT_TRUE(opened.encryptedForm().records.isEmpty());
    EXPECT_TRUE(opened.encryptedForm().creationDate.isEmpty());
    ASSERT_NE(opened.myCommonCrypto(), nullptr);
    EXPECT_EQ(opened.myCommonCrypto()->password(), "secret-1");

    // Records are linked to their categories again, and listed in them.
    const auto records = opened.content()->records();
    const auto categories = opened.content()->categories();
    ASSERT_EQ(records->size(), 3u);
    // The first record's category is a link to the category object, not a copy of it.
    EXPECT_TRUE(records->at(0).toDictionary()->value("categoryPtr").isLink());
    EXPECT_EQ(valueForKeyPath(records->at(1), "categoryPtr.cat_category").toString(),
              QStringLiteral("Mail \u00e8"));
    // A record without a category gets no categoryPtr, and its categoryID reads 0.
    EXPECT_FALSE(records->at(2).toDictionary()->contains("categoryPtr"));
    EXPECT_EQ(records->at(2).toDictionary()->value("categoryID").toInt64(), 0);
    const auto bank = categories->at(0).toDictionary();
    // The category's records array holds the very same record object.
    EXPECT_TRUE(bank->value("records").toArray()->at(0).isSameObject(records->at(0)));

    // decryptDone returns 1, after which the document is unlocked and writable.
    EXPECT_EQ(opened.decryptDone(), 1);
    EXPECT_FALSE(opened.isEncrypted());
    EXPECT_TRUE(opened.YouCanSave());
    EXPECT_FALSE(savedFile(opened).isEmpty());
}

TEST(QXCryptoDocTest, EmptyDocumentKeepsItsCreationDate)
{
    QXCryptoDoc doc;
    doc.setPlainPassword("secret-1");
    // 123456.5 seconds after 2001 comes back exactly, fraction included.
    doc.content()->setCreationDate(Date{123456.5});
    const QByteArray file = savedFile(doc);
    ASSERT_FALSE(file.isEmpty());

    qint32 status = -1;
    auto opened = openDocument(file, "secret-1", &status);
    ASSERT_TRUE(opened);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(opened->content()->records()->isEmpty());
    EXPECT_TRUE(opened->content()->categories()->isEmpty());
    EXPECT_TRUE(opened->content()->emails()->isEmpty());
    ASSERT_TRUE(opened->content()->creationDate());
    EXPECT_EQ(opened->content()->creationDate()->secondsSince2001, 123456.5);
}

TEST(QXCryptoDocTest, DocumentWithoutCreationDateGetsOneAtUnlock)
{
    QXCryptoDoc doc;
    fill(doc);
    doc.content()->setCreationDate(std::nullopt);
    QXCryptoDoc opened;
    ASSERT_TRUE(opened.readFromData(savedFile(doc)));
    opened.setPlainPassword("secret-1");
    ASSERT_EQ(opened.Decript(), 0);
    // Decript leaves a missing creation date missing.
    EXPECT_FALSE(opened.content()->creationDate());
    const double before = Date::now().secondsSince2001;
    // decryptDone sets the creation date to about now; the one-second margin allows for rounding.
    opened.decryptDone();
    ASSERT_TRUE(opened.content()->creationDate());
    EXPECT_GE(opened.content()->creationDate()->secondsSince2001, before - 1);
}

TEST(QXCryptoDocTest, EverySaveDrawsNewSaltIVCheckPairAndParts)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray first = savedFile(doc);
    const QByteArray second = savedFile(doc);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());

    const Dictionary a = rootOf(first);
    const Dictionary b = rootOf(second);
    // Every key differs: a new salt, IV and check pair are drawn, and the parts change because key
    // and IV change.
    for (const char* key : {"salt", "IV", "rc", "sha1-rc", "dataArrayData", "catArrayData",
                            "emailArrayData", "documentCreationDateData"}) {
        EXPECT_NE(a.value(key).toData(), b.value(key).toData()) << key;
    }
    auto x = openDocument(first, "secret-1");
    auto y = openDocument(second, "secret-1");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(savedContent(*x), savedContent(*y));
    EXPECT_EQ(savedContent(*x), savedContent(doc));
}

TEST(QXCryptoDocTest, PasswordChangeTakesEffectAtTheNextSave)
{
    QXCryptoDoc doc;
    fill(doc, "first-password");
    ASSERT_FALSE(savedFile(doc).isEmpty());
    // Kept only to compare addresses below.
    const QXCommonCrypto* firstEngine = doc.myCommonCrypto();

    doc.setPlainPassword(QStringLiteral("n\u00e9w-p\u00e4ssword"));
    const QByteArray file = savedFile(doc);
    ASSERT_FALSE(file.isEmpty());
    // Setting the password alone builds nothing; the save builds a new engine.
    EXPECT_NE(doc.myCommonCrypto(), firstEngine);

    qint32 status = 0;
    // The old password fails and leaves the document encrypted.
    auto wrong = openDocument(file, "first-password", &status);
    ASSERT_TRUE(wrong);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(wrong->isEncrypted());
    auto right = openDocument(file, QStringLiteral("n\u00e9w-p\u00e4ssword"), &status);
    ASSERT_TRUE(right);
    EXPECT_EQ(status, 0);
}

TEST(QXCryptoDocTest, UnlockedContentCanBeSavedAfterAnUnlockAndALock)
{
    QXCryptoDoc doc;
    fill(doc);
    auto opened = openDocument(savedFile(doc), "secret-1");
    ASSERT_TRUE(opened && !opened->isEncrypted());

    // Locking re-encrypts with the engine the unlock made (the file's salt and IV).
    const QByteArray salt = opened->encryptedForm().salt;
    ASSERT_TRUE(opened->encryptData());
    EXPECT_EQ(opened->encryptedForm().salt, salt);
    opened->content()->setLocked(true);
    // Locked content refuses to save.
    EXPECT_FALSE(opened->dataOfType());

    opened->setPlainPassword("secret-1");
    ASSERT_EQ(opened->Decript(), 0);
    opened->decryptDone();
    EXPECT_EQ(savedContent(*opened), savedContent(doc));
}

// ------------------------------------------------------------------ refusing to write

TEST(QXCryptoDocTest, WritesNothingWhenItMayNot)
{
    struct Case {
        const char* name;
        std::function<void(QXCryptoDoc&)> prepare;
        // Whether encryptData still succeeds after prepare.
        bool encryptDataWorks; // encrypting for a lock does not look at the save rules
    };
    const Case cases[] = {
        {"saving not allowed", [](QXCryptoDoc& d) { d.setYouCanSave(false); }, true},
        {"locked", [](QXCryptoDoc& d) { d.content()->setLocked(true); }, true},
        {"no password", [](QXCryptoDoc& d) { d.setPlainPassword(QString()); }, false},
        // A link is never written, so this record cannot be archived: no part, no file.
        {"a part that cannot be archived",
         [](QXCryptoDoc& d) {
             d.content()->records()->at(0).toDictionary()->insert("stray", Value::linkTo(Dictionary::create()));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXCryptoDoc doc;
        fill(doc);
        ASSERT_FALSE(savedFile(doc).isEmpty());
        // A copy of the form taken while the save is allowed, before prepare changes anything.
        const QList<QByteArray> before = heldEncryptedForm(doc);
        c.prepare(doc);
        EXPECT_FALSE(doc.dataOfType());
        // A refused or failed write leaves the encrypted form as it was, salt and IV included.
        EXPECT_EQ(heldEncryptedForm(doc), before);
        // Refusals by rule still let encryptData run. A missing password or an unarchivable record
        // makes it fail, and the held form then stays as it was.
        EXPECT_EQ(doc.encryptData(), c.encryptDataWorks);
        if (!c.encryptDataWorks) {
            EXPECT_EQ(heldEncryptedForm(doc), before);
        }
    }
}

TEST(QXCryptoDocTest, DocumentReadFromAFileIsNotWrittenUntilUnlocked)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray file = savedFile(doc);

    QXCryptoDoc opened;
    ASSERT_TRUE(opened.readFromData(file));
    opened.setPlainPassword("secret-1");
    // A read leaves the document encrypted, so the write is refused even with the password set.
    const QList<QByteArray> held = heldEncryptedForm(opened);
    EXPECT_FALSE(opened.dataOfType());
    EXPECT_EQ(heldEncryptedForm(opened), held);
    EXPECT_EQ(opened.myCommonCrypto(), nullptr); // no engine built, nothing drawn
}

// ------------------------------------------------------------------ relinking

TEST(QXCryptoDocTest, RelinkingRecountsAndTakesTheFirstOfEqualIdentifiers)
{
    // first and twin share identifier 4, and the stored counts of 7 are stale. unused has
    // identifier 9 and a stale count of 3.
    auto first = Dictionary::create({{"cat_category", "First"}, {"cat_uniqueID", qint64{4}},
                                     {"cat_howManyUsingThis", qint64{7}}});
    auto twin = Dictionary::create({{"cat_category", "Twin"}, {"cat_uniqueID", qint64{4}},
                                    {"cat_howManyUsingThis", qint64{7}}});
    auto unused = Dictionary::create({{"cat_category", "Unused"}, {"cat_uniqueID", qint64{9}},
                                      {"cat_howManyUsingThis", qint64{3}}});
    // The identifier is stored as the real number 6.9.
    auto realID = Dictionary::create({{"cat_category", "Real id"}, {"cat_uniqueID", 6.9}});

    struct Case {
        Value categoryID;
        DictionaryPtr expected;
    };
    // Three records name 4, so first must end with a count of 3. The string "4" matches nothing,
    // and 6 matches the real 6.9.
    const Case cases[] = {
        {qint64{4}, first},  {qint64{4}, first},   {qint64{4}, first},
        {qint64{0}, nullptr},                       // no category
        {qint64{12}, nullptr},                      // names no category
        {"4", nullptr},                             // wrong type reads as no value
        {qint64{6}, realID},                        // a real identifier reads as an integer
        {Value(), nullptr},
    };
    auto records = Array::create();
    for (const Case& c : cases) {
        auto r = Dictionary::create({{"name", "r"}});
        // Value() stands for a record with no categoryID key at all.
        if (!c.categoryID.isNull())
            r->insert("categoryID", c.categoryID);
        // A stale link from before must not survive.
        r->insert("categoryPtr", Value::linkTo(unused));
        records->append(r);
    }
    auto categories = Array::create({first, twin, unused, realID});
    QXCryptoDoc::restoreFromSaveOperationContent(records, categories);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const DictionaryPtr r = records->at(i).toDictionary();
        if (cases[i].expected) {
            EXPECT_EQ(r->value("categoryPtr").toDictionary(), cases[i].expected);
        } else {
            EXPECT_FALSE(r->contains("categoryPtr"));
        }
        EXPECT_EQ(r->value("categoryID"), cases[i].categoryID); // kept as read
    }
    // Counts are recomputed, not added to: first goes from 7 to 3. twin gets 0 because the first
    // category with a matching identifier wins.
    EXPECT_EQ(first->value("cat_howManyUsingThis").toInt64(), 3);
    EXPECT_EQ(first->value("records").toArray()->size(), 3u);
    EXPECT_EQ(twin->value("cat_howManyUsingThis").toInt64(), 0);
    EXPECT_EQ(unused->value("cat_howManyUsingThis").toInt64(), 0);
    EXPECT_TRUE(unused->value("records").toArray()->isEmpty());
    // realID gets 1, from the record naming 6.
    EXPECT_EQ(realID->value("cat_howManyUsingThis").toInt64(), 1);

    // catInArray returns the first match, and null for an identifier nothing has or for a null
    // array.
    EXPECT_EQ(QXCryptoDoc::catInArray(categories, 4), first);
    EXPECT_EQ(QXCryptoDoc::catInArray(categories, 9), unused);
    EXPECT_EQ(QXCryptoDoc::catInArray(categories, 5), nullptr);
    EXPECT_EQ(QXCryptoDoc::catInArray(nullptr, 4), nullptr);
}

TEST(QXCryptoDocTest, SavedCopiesCarryEveryKeyButTheLinks)
{
    QXCryptoDoc doc;
    fill(doc);
    auto record = doc.content()->records()->at(0).toDictionary();
    // An unknown key must survive; the stale categoryID must not.
    record->insert("otherEditionKey", "kept");
    record->insert("categoryID", qint64{99}); // stale: the link decides

    const ArrayPtr saved = doc.getCopyOfContentArrayForSaveOperation();
    const DictionaryPtr copy = saved->at(0).toDictionary();
    EXPECT_NE(copy, record);
    EXPECT_FALSE(copy->contains("categoryPtr"));
    // In the copy the link becomes categoryID 1, overriding the stored 99.
    EXPECT_EQ(copy->value("categoryID"), Value(qint64{1}));
    EXPECT_EQ(copy->value("otherEditionKey").toString(), "kept");
    // One key fewer, because categoryPtr is dropped.
    EXPECT_EQ(copy->size(), record->size() - 1);
    EXPECT_TRUE(record->contains("categoryPtr")); // the document's record is untouched
    // The third record has no link, so its copy gets categoryID 0.
    EXPECT_EQ(saved->at(2).toDictionary()->value("categoryID"), Value(qint64{0}));

    const ArrayPtr categories = doc.getCopyOfCategoryArrayForSaveOperation();
    const DictionaryPtr category = categories->at(0).toDictionary();
    // The category copy drops its records list, and its keys come in exactly this order.
    EXPECT_FALSE(category->contains("records"));
    EXPECT_EQ(category->keys(), (QStringList{"cat_category", "cat_backColor", "cat_textColor",
                                             "cat_howManyUsingThis", "cat_uniqueID"}));
}

// A save archives the records and categories straight from the content; what it writes must
// be what the archives of the saved copies would be, byte for byte, whatever the records hold.
TEST(QXCryptoDocTest, SaveArchivesEqualTheArchivesOfTheSavedCopies)
{
    struct Case {
        const char* name;
        std::function<void(QXCryptoDoc&)> change;
    };
    const Case cases[] = {
        {"as filled", [](QXCryptoDoc&) {}},
        {"stale categoryID before the link",
         [](QXCryptoDoc& doc) {
             auto r = doc.content()->records()->at(0).toDictionary();
             // The link is removed and inserted again so that the stale categoryID comes before it
             // in key order.
             auto link = r->value("categoryPtr");
             r->remove("categoryPtr");
             r->insert("categoryID", qint64{99});
             r->insert("categoryPtr", link);
         }},
        {"categoryID without a link",
         [](QXCryptoDoc& doc) {
             doc.content()->records()->at(2).toDictionary()->insert("categoryID", qint64{7});
         }},
        {"link to a category that is gone",
         [](QXCryptoDoc& doc) {
             auto gone = makeCategory("Gone", 3);
             doc.content()->records()->at(2).toDictionary()->insert("categoryPtr", Value::linkTo(gone));
         }},
        {"same record listed twice, a non-dictionary element, a link element",
         [](QXCryptoDoc& doc) {
             // A record kept outside the document, as the target of a link element.
             static const DictionaryPtr linked = makeRecord("linked", nullptr);
             const ArrayPtr records = doc.content()->records();
             records->append(records->at(0));
             records->append(Value("not a record"));
             records->append(Value::linkTo(linked));
         }},
        {"unknown keys and a category without records",
         [](QXCryptoDoc& doc) {
             doc.content()->records()->at(1).toDictionary()->insert("otherEditionKey", "kept");
             doc.content()->categories()->at(1).toDictionary()->remove("records");
         }},
        {"no records", [](QXCryptoDoc& doc) { doc.content()->records()->clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXCryptoDoc doc;
        fill(doc);
        c.change(doc);
        const QByteArray records = doc.archivedRecordsForSave();
        const QByteArray categories = doc.archivedCategoriesForSave();
        ASSERT_FALSE(records.isEmpty());
        ASSERT_FALSE(categories.isEmpty());
        // Archiving straight from the content must give the same bytes as archiving the saved
        // copies.
        EXPECT_EQ(records, KeyedArchiver::archivedData(Value(doc.getCopyOfContentArrayForSaveOperation())));
        EXPECT_EQ(categories,
                  KeyedArchiver::archivedData(Value(doc.getCopyOfCategoryArrayForSaveOperation())));
        // Archiving leaves the document's own records linked.
        EXPECT_TRUE(doc.content()->records()->isEmpty() ||
                    doc.content()->records()->at(0).toDictionary()->contains("categoryPtr"));
    }
}

// A save encodes the content as it is at that save: an edit before it is written, one after
// it leaves the file as it was.
TEST(QXCryptoDocTest, EachSaveWritesTheContentOfItsMoment)
{
    QXCryptoDoc doc;
    fill(doc);
    const DictionaryPtr record = doc.content()->records()->at(0).toDictionary();
    // The edit before the save reaches the file.
    record->insert("name", "edited before");
    const QByteArray first = savedFile(doc);
    record->insert("name", "edited after");
    // The edits after the save change the name and relink the record to the second category.
    record->insert("categoryPtr", Value::linkTo(doc.content()->categories()->at(1).toDictionary()));

    const auto reopened = openDocument(first, "secret-1");
    ASSERT_TRUE(reopened);
    const DictionaryPtr read = reopened->content()->records()->at(0).toDictionary();
    EXPECT_EQ(read->value("name").toString(), "edited before");
    // The file holds the old link, to identifier 1; the next save holds identifier 2.
    EXPECT_EQ(read->value("categoryPtr").toDictionary()->value("cat_uniqueID"), Value(qint64{1}));

    const auto second = openDocument(savedFile(doc), "secret-1");
    ASSERT_TRUE(second);
    const DictionaryPtr again = second->content()->records()->at(0).toDictionary();
    EXPECT_EQ(again->value("name").toString(), "edited after");
    EXPECT_EQ(again->value("categoryPtr").toDictionary()->value("cat_uniqueID"), Value(qint64{2}));
}

// A save keeps no copy of the parts it wrote; the salt, IV and check pair stay, so that a
// lock afterwards encrypts under them and its parts open.
TEST(QXCryptoDocTest, SaveLetsGoOfThePartsItWrote)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray file = savedFile(doc);
    ASSERT_FALSE(file.isEmpty());
    // Each of the four parts is empty after the save.
    const EncryptedForm& held = doc.encryptedForm();
    EXPECT_TRUE(held.records.isEmpty());
    EXPECT_TRUE(held.categories.isEmpty());
    EXPECT_TRUE(held.emails.isEmpty());
    EXPECT_TRUE(held.creationDate.isEmpty());
    const EncryptedForm written = EncryptedForm::read(rootOf(file));
    // Salt, IV and check text are the ones in the file.
    EXPECT_EQ(held.salt, written.salt);
    EXPECT_EQ(held.iv, written.iv);
    EXPECT_EQ(held.rc, written.rc);

    // A lock after the save encrypts under the same salt, and its form passes the check.
    ASSERT_TRUE(doc.encryptData());
    EXPECT_TRUE(doc.encryptedForm().isComplete());
    EXPECT_EQ(doc.encryptedForm().salt, written.salt);
    EXPECT_TRUE(doc.verifyEncryptedForm());
}

// A lock takes the content out of the document at once and encrypts it on a thread of its
// own; the form it leaves opens with the password to the content as it was, whose texts are
// wiped. A content that cannot be encrypted (a record holding a link, which no archive holds)
// comes back as it was, the very same objects, with the password and the engine, and no form
// is held: a lock never drops what would not open again.
TEST(QXCryptoDocTest, LockInTwoStepsDropsTheContentOnlyOnceItsFormOpens)
{
    struct Case {
        const char* name;
        // With a save first, the save's check text is kept; without one, a new one is made.
        bool savedFirst; // the check pair of the save is kept; else a new one is made
        // False puts a link into a record, which no archive holds.
        bool archivable;
    };
    const Case cases[] = {
        {"after a save", true, true},
        {"never saved", false, true},
        {"a record holding a link", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXCryptoDoc doc;
        fill(doc);
        if (c.savedFirst) {
            ASSERT_FALSE(savedFile(doc).isEmpty());
        }
        // The check text before the lock, to see whether the lock keeps it.
        const QByteArray checkText = doc.encryptedForm().rc;
        const QJsonValue before = savedContent(doc);
        const ArrayPtr records = doc.content()->records();
        if (!c.archivable)
            records->at(2).toDictionary()->insert("linked", Value::linkTo(doc.content()->categories()->at(0).toDictionary()));
        const QString name = records->at(0).toDictionary()->value("name").toString();

        // Atomic because the callback may run on the lock's thread.
        std::atomic<int> finished{0};
        // The content and the password leave the document as soon as beginLock returns.
        ASSERT_TRUE(doc.beginLock([&finished] { ++finished; }));
        EXPECT_TRUE(doc.isLocking());
        EXPECT_TRUE(doc.content()->records()->isEmpty());
        EXPECT_TRUE(doc.content()->password().isEmpty());
        // A second lock is refused while one is running.
        EXPECT_FALSE(doc.beginLock()) << "one lock at a time";
        // finishLock returns whether a form was made, and the callback has run once by then.
        EXPECT_EQ(doc.finishLock(), c.archivable);
        EXPECT_EQ(finished.load(), 1);
        EXPECT_FALSE(doc.isLocking());

        if (!c.archivable) {
            // On failure the same array object comes back, with the password and the engine, and
            // no record part is held.
            EXPECT_EQ(doc.content()->records(), records);
            EXPECT_EQ(doc.content()->password(), "secret-1");
            ASSERT_NE(doc.myCommonCrypto(), nullptr);
            EXPECT_TRUE(doc.encryptedForm().records.isEmpty());
            // With the link removed, the content equals what it was before the lock.
            records->at(2).toDictionary()->remove("linked");
            EXPECT_EQ(savedContent(doc), before);
            continue;
        }
        EXPECT_TRUE(doc.encryptedForm().isComplete());
        // The check text stays the same only when a save came first.
        EXPECT_EQ(doc.encryptedForm().rc == checkText, c.savedFirst);
        // A successful lock drops the engine.
        EXPECT_EQ(doc.myCommonCrypto(), nullptr);
        EXPECT_TRUE(doc.content()->records()->isEmpty());
        // The array taken out has its texts overwritten.
        EXPECT_NE(records->at(0).toDictionary()->value("name").toString(), name) << "the texts are wiped";
        // The locked flag is set before unlocking again.
        doc.content()->setLocked(true);
        doc.setPlainPassword("secret-1");
        ASSERT_EQ(doc.Decript(), QXCryptoDoc::kDecriptSuccess);
        EXPECT_EQ(savedContent(doc), before);
    }
}

// ------------------------------------------------------------------ versions

TEST(QXCryptoDocTest, VersionsReadWithTheirTextsAndUnlockByGeneration)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray file = savedFile(doc);

    struct Case {
        quint64 version;
        QString convertText;
        bool keepsPin;
    };
    // 40100 and 40000 read with the old-format text. 30000 unlocks without the pin and security
    // texts, which the later versions keep.
    const Case cases[] = {
        {40300, QXCryptoDoc::currentFormatText(), true},
        {40100, QXCryptoDoc::oldFormatText(), true},
        {40000, QXCryptoDoc::oldFormatText(), true},
        {30000, QXCryptoDoc::oldFormatText(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const QByteArray versioned =
            rewriteRoot(file, [&](Dictionary& root) { root.insert("appversion", c.version); });
        QXCryptoDoc opened;
        ASSERT_TRUE(opened.readFromData(versioned));
        EXPECT_TRUE(opened.isEncrypted());
        EXPECT_EQ(opened.docVersionRapresentation(), c.version);
        EXPECT_TRUE(opened.YouCanSave());
        EXPECT_EQ(opened.convertFormatString(), c.convertText);
        EXPECT_EQ(opened.moreDocDescription(), QXCryptoDoc::compatibleText());

        opened.setPlainPassword("secret-1");
        ASSERT_EQ(opened.Decript(), 0);
        for (const Value& r : *opened.content()->records()) {
            const DictionaryPtr record = r.toDictionary();
            // The pin and security texts are empty exactly when the version does not keep them.
            EXPECT_EQ(record->value("pin").toString().isEmpty(), !c.keepsPin);
            EXPECT_EQ(record->value("security").toString().isEmpty(), !c.keepsPin);
        }
    }
}

// The version decides how a file is unlocked and what its first save replaces. A file of the
// current generation relabelled with any other version used to open with any password as an
// empty document, whose next save replaced every record by none.
TEST(QXCryptoDocTest, VersionThatDoesNotMatchWhatTheFileHoldsIsRefusedAsDamaged)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray file = savedFile(doc);

    std::vector<quint64> versions = older_generation::allVersions(); // 1000 ... 21207
    // Versions that are neither current nor older.
    for (quint64 other : {0, 2401, 21111, 29999, 40200})
        versions.push_back(other);
    for (const quint64 version : versions) {
        SCOPED_TRACE(version);
        const QByteArray relabelled =
            rewriteRoot(file, [&](Dictionary& root) { root.insert("appversion", version); });
        QXCryptoDoc opened;
        // The read is refused, and the document stays a new one: version 0, writable, and with no
        // password, so dataOfType refuses.
        EXPECT_FALSE(opened.readFromData(relabelled));
        EXPECT_TRUE(opened.YouCanSave()); // a new document's, unchanged
        EXPECT_EQ(opened.docVersionRapresentation(), 0u);
        EXPECT_FALSE(opened.dataOfType()); // no password
        opened.setPlainPassword("anything");
        EXPECT_NE(opened.Decript(), 0);
        EXPECT_TRUE(opened.content()->records()->isEmpty());
    }

    // An older generation's arrays beside a current version, and each single key of the
    // encrypted form in an otherwise older file.
    for (const quint64 version : {30000, 40000, 40100, 40300}) {
        SCOPED_TRACE(version);
        const QByteArray mixed = rewriteRoot(file, [&](Dictionary& root) {
            root.insert("appversion", version);
            root.insert("dataArray", Array::create());
        });
        QXCryptoDoc opened;
        EXPECT_FALSE(opened.readFromData(mixed));
        EXPECT_FALSE(opened.dataOfType());
    }
    // An older file holding any single key of the current encrypted form.
    for (const char* key : {"salt", "IV", "rc", "sha1-rc", "dataArrayData", "catArrayData", "emailArrayData",
                            "documentCreationDateData"}) {
        SCOPED_TRACE(key);
        auto older = Dictionary::create({{"appversion", qint64{2100}},
                                         {"dataArray", Array::create()},
                                         {"catArray", Array::create()},
                                         {QString::fromLatin1(key), QByteArray("x")}});
        QXCryptoDoc opened;
        EXPECT_FALSE(opened.readFromData(KeyedArchiver::archivedData(Value(older))));
    }
}

TEST(QXCryptoDocTest, OlderGenerationIsReadLockedAndADamagedFieldFailsTheUnlock)
{
    // A record whose name is two raw bytes rather than encrypted data.
    auto root = Dictionary::create(
        {{"appversion", qint64{2100}},
         {"dataArray", Array::create({Dictionary::create({{"name", QByteArray("\x01\x02")}})})},
         {"catArray", Array::create()}});
    QXCryptoDoc doc;
    ASSERT_TRUE(doc.readFromData(KeyedArchiver::archivedData(Value(root))));
    EXPECT_TRUE(doc.isEncrypted());
    EXPECT_FALSE(doc.YouCanSave());
    // The release string for 2100 is the one the utility computes from that version.
    EXPECT_EQ(doc.docReleaseString(), QXAppSupportUtility::calcReleaseString(2100));
    // The older arrays are held, unread, until the unlock.
    ASSERT_TRUE(doc.olderGenerationArrays().records);
    EXPECT_EQ(doc.olderGenerationArrays().records->size(), 1u);
    doc.setPlainPassword("anything");
    // Two bytes are no Blowfish message: the final block fails.
    EXPECT_EQ(doc.Decript(), 2);
    EXPECT_TRUE(doc.isEncrypted());
    EXPECT_TRUE(doc.content()->records()->isEmpty());
    // 21205 lies within 21200 to 21207; 21111 is one past 21110.
    EXPECT_TRUE(QXCryptoDoc::isOlderGenerationVersion(21205));
    EXPECT_FALSE(QXCryptoDoc::isOlderGenerationVersion(21111));
}

TEST(QXCryptoDocTest, NewerFileIsRefusedWithTheAlert)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray newer = rewriteRoot(savedFile(doc), [](Dictionary& root) {
        // One above the current 40300.
        root.insert("appversion", quint64{40301});
    });
    FakeAlertPresenter alerts;
    // The fake presenter answers Cancel to the alert.
    alerts.answerButton("Cancel");

    QXCryptoDoc opened;
    EXPECT_FALSE(opened.readFromData(newer));
    // Exactly one alert is shown.
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].messageText,
              "The document you requested to open was created with a more recent version of "
              "this application");
    // refusedNewerFile tells this refusal apart from a damaged file.
    EXPECT_TRUE(opened.refusedNewerFile());
    // Nothing of it was taken: the document is the new one it was.
    EXPECT_TRUE(opened.YouCanSave());
    EXPECT_EQ(opened.docVersionRapresentation(), 0u);
    EXPECT_FALSE(opened.isEncrypted());
    EXPECT_TRUE(opened.encryptedForm().salt.isEmpty());
    EXPECT_TRUE(opened.encryptedForm().records.isEmpty());
    EXPECT_FALSE(opened.myiOSPlatformDictionary());
}

// A read that fails (a revert of a file another program cut short, wrote over, relabelled or
// saved with a newer release) leaves an unlocked, edited document exactly as it was: still
// unlocked, its version and texts as they were, and writable, its next file holding every
// edit.
TEST(QXCryptoDocTest, AReadThatFailsLeavesAnUnlockedDocumentAsItWasAndWritable)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray file = savedFile(doc);
    ASSERT_FALSE(file.isEmpty());
    // An edit after the save, which every later save must still hold.
    doc.content()->records()->append(Dictionary::create({{"name", "typed after the save"}}));
    const QJsonValue edited = savedContent(doc);
    const QString release = doc.docReleaseString();
    const QString description = doc.moreDocDescription();

    QByteArray overwritten = file;
    // The same number of bytes, each (i × 7919 + 13) mod 256, which no longer form a file.
    for (qsizetype i = 0; i < overwritten.size(); ++i)
        overwritten[i] = char((i * 7919 + 13) & 0xff);
    FakeAlertPresenter alerts;
    alerts.answerButton("Cancel");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool newer;
    };
    const Case cases[] = {
        {"cut short", file.left(file.size() / 3), false},
        {"written over", overwritten, false},
        {"emptied", QByteArray(), false},
        {"relabelled as an older generation", rewriteRoot(file, [](Dictionary& r) { r.insert("appversion", qint64{2100}); }),
         false},
        {"from a newer release", rewriteRoot(file, [](Dictionary& r) { r.insert("appversion", quint64{40301}); }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(doc.readFromData(c.bytes));
        EXPECT_EQ(doc.refusedNewerFile(), c.newer);
        EXPECT_FALSE(doc.isEncrypted());
        EXPECT_TRUE(doc.YouCanSave());
        // The version stays the current one.
        EXPECT_EQ(doc.docVersionRapresentation(), QXCryptoDoc::kCurrentFormatVersion);
        EXPECT_EQ(doc.docReleaseString(), release);
        EXPECT_EQ(doc.moreDocDescription(), description);
        EXPECT_EQ(savedContent(doc), edited);

        // A save after each failed read still opens to the edited content.
        const QByteArray again = savedFile(doc);
        ASSERT_FALSE(again.isEmpty());
        const std::unique_ptr<QXCryptoDoc> reopened = openDocument(again, "secret-1");
        ASSERT_TRUE(reopened);
        EXPECT_EQ(savedContent(*reopened), edited);
    }
}

// ------------------------------------------------------------------ damaged files

TEST(QXCryptoDocTest, DamagedFilesFailCleanlyAndLeaveTheDocumentIntact)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray file = savedFile(doc);
    const Dictionary root = rootOf(file);

    // A part encrypted with the file's key and IV, as a writer that went wrong could store it.
    const auto encryptLikeTheFile = [&](const QByteArray& plain) {
        QXCommonCrypto engine;
        engine.setPasswordToDecrypt("secret-1", root.value("IV").toData(),
                                    root.value("salt").toData());
        return engine.encrypt(plain).value_or(QByteArray());
    };
    // An archive whose root names an object that is not there.
    QByteArray badUid;
    {
        // An archive of an empty array whose $top root is replaced by a reference to UID 9999,
        // then written back as a binary property list.
        auto plist = plist::read(KeyedArchiver::archivedData(Value(Array::create())));
        plist->toDictionary()->value("$top").toDictionary()->insert(
            "root", Dictionary::create({{"CF$UID", qint64{9999}}}));
        badUid = plist::writeBinary(*plist);
        ASSERT_FALSE(badUid.isEmpty());
    }
    const auto replace = [&](const char* key, const Value& v) {
        return rewriteRoot(file, [&](Dictionary& r) { r.insert(key, v); });
    };
    const auto without = [&](const char* key) {
        return rewriteRoot(file, [&](Dictionary& r) { r.remove(key); });
    };
    const QByteArray emailPart = root.value("emailArrayData").toData();
    // Whole blocks under the file's key whose last byte is no padding: decrypting where they
    // are must give them back unchanged.
    QByteArray badPadding;
    {
        const auto key = QXCommonCrypto::AESKeyForPassword("secret-1", root.value("salt").toData());
        ASSERT_TRUE(key);
        // Four whole AES blocks with no padding added; they decrypt to 64 zero bytes.
        badPadding = crypto::aes256Cbc(crypto::CipherDirection::Encrypt, *key,
                                       root.value("IV").toData().left(16), QByteArray(64, '\0'),
                                       crypto::Padding::None)
                         .value_or(QByteArray());
        ASSERT_EQ(badPadding.size(), 64);
    }

    struct Case {
        const char* name;
        QByteArray bytes;
        QString password;
        bool reads;
        std::function<bool(qint32)> statusIs; // for a file that reads
    };
    // Negative statuses stand for missing or short parts, and any non-zero status for a wrong
    // password.
    const auto negative = [](qint32 s) { return s < 0; };
    const auto checkFailed = [](qint32 s) { return s == QXCryptoDoc::kDecriptPasswordCheckFailed; };
    const auto damaged = [](qint32 s) { return s == QXCryptoDoc::kDecriptDamagedPart; };
    const auto wrongPassword = [](qint32 s) { return s != 0; };
    // reads is false for files readFromData refuses; statusIs is checked only for files that read.
    const Case cases[] = {
        {"empty file", QByteArray(), "secret-1", false, {}},
        {"truncated file", file.left(file.size() / 2), "secret-1", false, {}},
        {"no keyed archive", QByteArray("not a document at all"), "secret-1", false, {}},
        {"root UID out of range", badUid, "secret-1", false, {}},
        {"root is no dictionary", KeyedArchiver::archivedData(Value(Array::create())), "secret-1",
         false, {}},
        {"wrong password", file, "secret-2", true, wrongPassword},
        {"check pair missing", without("rc"), "secret-1", true, negative},
        {"digest missing", without("sha1-rc"), "secret-1", true, checkFailed},
        {"digest of another text", replace("sha1-rc", QByteArray(20, 'x')), "secret-1", true,
         checkFailed},
        {"salt missing", without("salt"), "secret-1", true, negative},
        {"IV cut short", replace("IV", root.value("IV").toData().left(8)), "secret-1", true,
         negative},
        {"records part missing", without("dataArrayData"), "secret-1", true, negative},
        {"e-mail part missing", without("emailArrayData"), "secret-1", true, negative},
        {"date part missing", without("documentCreationDateData"), "secret-1", true, negative},
        {"e-mail part cut short", replace("emailArrayData", emailPart.left(emailPart.size() - 5)),
         "secret-1", true, negative},
        {"e-mail part one block short",
         replace("emailArrayData", emailPart.left(emailPart.size() - 16)), "secret-1", true,
         negative},
        {"part of the wrong type", replace("catArrayData", "text"), "secret-1", true, negative},
        {"part holding no archive",
         replace("emailArrayData", encryptLikeTheFile("plain text, no archive")), "secret-1", true,
         damaged},
        // The records part is let go of while it is read, and made again when it fails.
        {"records part holding no archive",
         replace("dataArrayData", encryptLikeTheFile("plain text, no archive")), "secret-1", true,
         damaged},
        {"records part with a UID out of range", replace("dataArrayData", encryptLikeTheFile(badUid)),
         "secret-1", true, damaged},
        {"records part with a bad padding", replace("dataArrayData", badPadding), "secret-1", true,
         negative},
        {"part with a UID out of range", replace("catArrayData", encryptLikeTheFile(badUid)),
         "secret-1", true, damaged},
        {"part holding a dictionary where a list belongs",
         replace("dataArrayData",
                 encryptLikeTheFile(KeyedArchiver::archivedData(Value(Dictionary::create())))),
         "secret-1", true, damaged},
        // A version that is no current one, beside the current generation's parts.
        {"version 0", replace("appversion", qint64{0}), "secret-1", false, {}},
        {"version missing", without("appversion"), "secret-1", false, {}},
        {"version of the wrong type", replace("appversion", "40300"), "secret-1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXCryptoDoc opened;
        // Content from before, as a locked document still holds it in memory.
        const ArrayPtr before = opened.content()->records();
        before->append(Dictionary::create({{"name", "kept"}}));
        // A file that does not read changes nothing in the document.
        if (!c.reads) {
            EXPECT_FALSE(opened.readFromData(c.bytes));
            EXPECT_FALSE(opened.refusedNewerFile());
            // Nothing changed: unlocked, writable, the content from before.
            EXPECT_TRUE(opened.YouCanSave());
            EXPECT_FALSE(opened.isEncrypted());
            EXPECT_EQ(opened.content()->records(), before);
            EXPECT_EQ(before->size(), 1u);
            continue;
        }
        ASSERT_TRUE(opened.readFromData(c.bytes));
        opened.setPlainPassword(c.password);
        // The form is copied after the read, so the failed unlock can be compared with it.
        const QList<QByteArray> held = heldEncryptedForm(opened);
        const qint32 status = opened.Decript();
        EXPECT_TRUE(c.statusIs(status)) << status;
        // Nothing changed: locked, same content, every part still held for another try.
        EXPECT_TRUE(opened.isEncrypted());
        EXPECT_EQ(opened.content()->records(), before);
        EXPECT_EQ(opened.content()->records()->size(), 1u);
        EXPECT_TRUE(opened.content()->emails()->isEmpty());
        EXPECT_FALSE(opened.content()->creationDate());
        EXPECT_EQ(opened.myCommonCrypto(), nullptr);
        EXPECT_EQ(heldEncryptedForm(opened), held);
        // With the unlock failed, the document still refuses to write.
        EXPECT_FALSE(opened.dataOfType());
    }
}

TEST(QXCryptoDocTest, FailedUnlockCanBeRetriedWithTheRightPassword)
{
    QXCryptoDoc doc;
    fill(doc);
    QXCryptoDoc opened;
    ASSERT_TRUE(opened.readFromData(savedFile(doc)));
    // The empty password is among the failures.
    for (const char* attempt : {"nope-nope", "", "secret-2"}) {
        opened.setPlainPassword(attempt);
        EXPECT_NE(opened.Decript(), 0) << attempt;
    }
    opened.setPlainPassword("secret-1");
    ASSERT_EQ(opened.Decript(), 0);
    EXPECT_EQ(savedContent(opened), savedContent(doc));
}

// ------------------------------------------------------------------ layout

TEST(QXCryptoDocTest, LayoutComesFromTheSourceAndReadsBackAsWholeNumbers)
{
    DocumentLayout layout;
    // Fractional coordinates, including a negative one.
    layout.windowFrame = Rect{100.7, -20.9, 900.2, 600.5};
    layout.columnSizes = Array::create({Dictionary::create({{"name", "name"}, {"size", 120.5}})});
    layout.columnVisibilities =
        Array::create({Dictionary::create({{"name", "url"}, {"hidden", true}})});
    layout.splitLeftFrame = Rect{0, 0, 260, 500};
    layout.splitRightFrame = Rect{261, 0, 639, 500};
    layout.toolbarVisible = false;
    layout.latestOrderedColumn = "url";
    layout.latestOrderedColumnAscending = false;

    QXCryptoDoc doc;
    fill(doc);
    // The source is called at save time to fill the platform dictionary.
    doc.setLayoutSource([&] { return layout; });
    const QByteArray file = savedFile(doc);
    const DictionaryPtr stored = rootOf(file).value("OSXPlatformDictionary").toDictionary();
    ASSERT_TRUE(stored);
    ASSERT_TRUE(doc.OSXPlatformDictionary());
    // The document keeps the same dictionary it wrote.
    EXPECT_EQ(Value(stored), Value(doc.OSXPlatformDictionary()));
    EXPECT_EQ(stored->keys(),
              (QStringList{"windowRecHeight", "windowRecWidth", "windowRecX", "windowRecY",
                           "columnSizes", "columnVisibilities", "splitLeftFrame",
                           "splitRightFrame", "makeToolbarVisibleAtDecrypt",
                           "latestOrderedColumn"}));
    // The window coordinates are written as reals.
    EXPECT_TRUE(stored->value("windowRecX").isReal());

    QXCryptoDoc opened;
    ASSERT_TRUE(opened.readFromData(file));
    EXPECT_TRUE(opened.useMyWinRect());
    // They read back cut toward zero: 100.7 becomes 100, -20.9 becomes -20, 900.2 becomes 900, and
    // 600.5 becomes 600.
    EXPECT_EQ(opened.storedLayout().windowFrame, (Rect{100, -20, 900, 600}));
    EXPECT_EQ(opened.storedLayout().splitLeftFrame, layout.splitLeftFrame);
    EXPECT_EQ(opened.storedLayout().splitRightFrame, layout.splitRightFrame);
    EXPECT_EQ(Value(opened.storedLayout().columnSizes), Value(layout.columnSizes));
    EXPECT_EQ(Value(opened.storedLayout().columnVisibilities), Value(layout.columnVisibilities));
    EXPECT_FALSE(opened.storedLayout().toolbarVisible);
    // No custom table settings were set, so none are read.
    EXPECT_FALSE(opened.storedLayout().customTableSettings);
    EXPECT_EQ(opened.storedLayout().latestOrderedColumn, std::optional<QString>("url"));
    EXPECT_FALSE(opened.storedLayout().latestOrderedColumnAscending);

    // The lock records the layout without the toolbar flag, and the flag ascending only when set.
    layout.latestOrderedColumnAscending = true;
    layout.customTableSettings = Array::create();
    // false leaves out the toolbar flag.
    const DictionaryPtr locked = document_layout::toPlatformDictionary(layout, false);
    EXPECT_FALSE(locked->contains("makeToolbarVisibleAtDecrypt"));
    EXPECT_EQ(locked->value("latestOrderedColumnAscending"), Value(true));
    EXPECT_TRUE(locked->value("customTableSettings").isArray());
}

TEST(QXCryptoDocTest, WithoutAWindowASaveWritesBackTheLayoutItRead)
{
    DocumentLayout layout;
    layout.windowFrame = Rect{10, 20, 800, 500};
    layout.columnSizes = Array::create({Dictionary::create({{"name", "url"}, {"size", 90.0}})});
    layout.customTableSettings =
        Array::create({Dictionary::create({{"name", "pin"}, {"hidden", false}})});
    layout.latestOrderedColumnAscending = true;
    layout.latestOrderedColumn = "name";
    QXCryptoDoc doc;
    fill(doc);
    doc.setLayoutSource([&] { return layout; });

    // The reopened document has no layout source, so its save must write back the layout it read.
    auto opened = openDocument(savedFile(doc), "secret-1");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->storedLayout(), layout);
    auto again = openDocument(savedFile(*opened), "secret-1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->storedLayout(), layout);
}

TEST(QXCryptoDocTest, StoredLayoutValuesAreCheckedOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* key;
        Value stored;
        std::function<void(const QXCryptoDoc&)> check;
    };
    // Fractions are cut toward zero, and integers are accepted. NaN, infinity, a huge value, a
    // negative size or a string gives 0. An oversized or textual frame gives an empty Rect. A
    // missing or "NO" toolbar flag leaves it shown; an integer 0 hides it. A value of the wrong
    // type gives nothing.
    const Case cases[] = {
        {"windowRecX", 100.7, [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.x, 100); }},
        {"windowRecX", -100.7, [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.x, -100); }},
        {"windowRecX", qint64{300}, [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.x, 300); }},
        {"windowRecX", nan, [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.x, 0); }},
        {"windowRecY", -inf, [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.y, 0); }},
        {"windowRecWidth", 1e300, [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.width, 0); }},
        {"windowRecHeight", -50.0, [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.height, 0); }},
        {"windowRecHeight", "600", [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().windowFrame.height, 0); }},
        {"splitLeftFrame", Rect{0, 0, 1e12, 10},
         [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().splitLeftFrame, Rect{}); }},
        {"splitRightFrame", "{{1, 2}, {3, 4}}",
         [](const QXCryptoDoc& d) { EXPECT_EQ(d.storedLayout().splitRightFrame, Rect{}); }},
        {"makeToolbarVisibleAtDecrypt", Value(),
         [](const QXCryptoDoc& d) { EXPECT_TRUE(d.storedLayout().toolbarVisible); }},
        {"makeToolbarVisibleAtDecrypt", "NO",
         [](const QXCryptoDoc& d) { EXPECT_TRUE(d.storedLayout().toolbarVisible); }},
        {"makeToolbarVisibleAtDecrypt", qint64{0},
         [](const QXCryptoDoc& d) { EXPECT_FALSE(d.storedLayout().toolbarVisible); }},
        {"latestOrderedColumnAscending", Value(),
         [](const QXCryptoDoc& d) { EXPECT_FALSE(d.storedLayout().latestOrderedColumnAscending); }},
        {"latestOrderedColumn", qint64{3},
         [](const QXCryptoDoc& d) { EXPECT_FALSE(d.storedLayout().latestOrderedColumn); }},
        {"customTableSettings", Dictionary::create(),
         [](const QXCryptoDoc& d) { EXPECT_FALSE(d.storedLayout().customTableSettings); }},
        {"columnSizes",
         Array::create({Dictionary::create({{"name", "url"}, {"size", nan}}),
                        Dictionary::create({{"name", "pin"}, {"size", 1e30}}),
                        Dictionary::create({{"name", "note"}, {"size", -4.0}}),
                        Dictionary::create({{"size", 40.0}}), Value("name"),
                        Dictionary::create({{"name", "email"}, {"size", 80.0}})}),
         [](const QXCryptoDoc& d) {
             // Only the entry with a string name and a plausible size, email at 80, survives.
             ASSERT_TRUE(d.storedLayout().columnSizes);
             ASSERT_EQ(d.storedLayout().columnSizes->size(), 1u);
             EXPECT_EQ(valueForKeyPath(d.storedLayout().columnSizes->at(0), "name").toString(), "email");
         }},
        {"columnVisibilities",
         Array::create({Dictionary::create({{"name", qint64{1}}}),
                        Dictionary::create({{"name", "url"}, {"hidden", "yes"}})}),
         [](const QXCryptoDoc& d) {
             ASSERT_TRUE(d.storedLayout().columnVisibilities);
             // Only the first entry, with the string name "url", survives.
             ASSERT_EQ(d.storedLayout().columnVisibilities->size(), 1u);
         }},
    };

    QXCryptoDoc doc;
    fill(doc);
    const QByteArray file = savedFile(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + QDebug::toString(c.stored).toStdString());
        const QByteArray changed = rewriteRoot(file, [&](Dictionary& root) {
            // Four valid window keys, so useMyWinRect holds; the key under test is then replaced
            // or removed.
            auto layout = Dictionary::create({{"windowRecX", 1.0}, {"windowRecY", 2.0},
                                              {"windowRecWidth", 3.0}, {"windowRecHeight", 4.0}});
            if (c.stored.isNull())
                layout->remove(c.key);
            else
                layout->insert(c.key, c.stored);
            root.insert("OSXPlatformDictionary", layout);
        });
        QXCryptoDoc opened;
        ASSERT_TRUE(opened.readFromData(changed));
        EXPECT_TRUE(opened.useMyWinRect());
        c.check(opened);
    }
}

TEST(QXCryptoDocTest, FileWithoutLayoutKeepsTheLayoutValuesButNoWindowRectangle)
{
    QXCryptoDoc doc;
    fill(doc);
    const QByteArray withLayout = savedFile(doc);
    const QByteArray bare = rewriteRoot(withLayout, [](Dictionary& root) {
        root.remove("OSXPlatformDictionary");
        root.insert("iOSPlatformDictionary", "not a dictionary");
    });

    QXCryptoDoc opened;
    ASSERT_TRUE(opened.readFromData(withLayout));
    EXPECT_TRUE(opened.useMyWinRect());
    // Changed before reading the bare file, to see whether that read touches it.
    opened.storedLayout().toolbarVisible = false;
    ASSERT_TRUE(opened.readFromData(bare));
    // A file without layout uses no window rectangle but keeps the toolbar value from before.
    EXPECT_FALSE(opened.useMyWinRect());
    EXPECT_FALSE(opened.storedLayout().toolbarVisible);
    // An iOS dictionary that is a string is ignored.
    EXPECT_FALSE(opened.myiOSPlatformDictionary());

    // A file without the other edition's dictionary is saved without one.
    opened.setPlainPassword("secret-1");
    ASSERT_EQ(opened.Decript(), 0);
    opened.decryptDone();
    EXPECT_FALSE(rootOf(savedFile(opened)).contains("iOSPlatformDictionary"));
}
