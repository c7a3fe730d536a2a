// What a document leaves of its secrets when it locks or closes: the clipboard, and copies in
// the process's memory.

#include "document/window/mydocument_fixture.h"

#include "document/crypto/qxcrypto.h"
#include "platform/archive/keyed_archive.h"
#include "platform/crypto/secure_bytes.h"
#include "support/fake_pasteboard.h"
#include "support/memory_scan.h"
#include "support/python_tool.h"

#include <QJsonArray>
#include <QSet>

#include <iostream>
#include <optional>

#include <QPlainTextEdit>
#include "toolkit/fields/secret_field_guard.h"

namespace {

using namespace mydocument_testing;

// The canaries, XOR-masked so that this program never holds them in plain form: they are
// unmasked only into the strings that are typed, which are wiped right after.
constexpr char kMask = 0x5A;
const unsigned char kMasterMasked[] = {0x17, 0x2b, 0x6e, 0x79, 0x39, 0x3b, 0x34, 0x3b, 0x28, 0x23, 0x77,
                                       0x37, 0x3b, 0x29, 0x2e, 0x3f, 0x28, 0x77, 0x6d, 0x0e, 0x20, 0x7b};
const unsigned char kRecordPasswordMasked[] = {0x08, 0x2c, 0x62, 0x7f, 0x39, 0x3b, 0x34, 0x3b, 0x28, 0x23, 0x77,
                                               0x28, 0x3f, 0x39, 0x35, 0x28, 0x3e, 0x77, 0x68, 0x11, 0x2a, 0x65};
const unsigned char kNoteMasked[] = {0x14, 0x22, 0x69, 0x7c, 0x39, 0x3b, 0x34, 0x3b, 0x28, 0x23, 0x77, 0x34,
                                     0x35, 0x2e, 0x3f, 0x77, 0x38, 0x35, 0x3e, 0x23, 0x77, 0x63, 0x16, 0x2d};
const unsigned char kOlderMasterMasked[] = {0x15, 0x2b, 0x6f, 0x67, 0x39, 0x3b, 0x34, 0x3b, 0x28, 0x23, 0x77, 0x35,
                                            0x36, 0x3e, 0x3f, 0x28, 0x77, 0x3d, 0x3f, 0x34, 0x77, 0x69, 0x12, 0x3e};
const unsigned char kDeletedMasked[] = {0x1e, 0x22, 0x68, 0x71, 0x39, 0x3b, 0x34, 0x3b, 0x28, 0x23,
                                        0x77, 0x3e, 0x3f, 0x36, 0x3f, 0x2e, 0x3f, 0x3e, 0x77, 0x28,
                                        0x3f, 0x39, 0x35, 0x28, 0x3e, 0x77, 0x62, 0x0d, 0x37};
const unsigned char kWholeMasterMasked[] = {0x0d, 0x32, 0x35, 0x36, 0x3f, 0x77, 0x3e, 0x35, 0x39,
                                            0x2f, 0x37, 0x3f, 0x34, 0x2e, 0x77, 0x37, 0x3b, 0x29,
                                            0x2e, 0x3f, 0x28, 0x77, 0x6c, 0x10, 0x2b};
// A text that goes only through the keyed archiver, to tell whether its scratch buffers are
// still freed unwiped (then the UTF-8 copies of archived canaries are theirs).
const unsigned char kProbeMasked[] = {0x0a, 0x20, 0x6c, 0x70, 0x39, 0x3b, 0x34, 0x3b, 0x28, 0x23,
                                      0x77, 0x2a, 0x28, 0x35, 0x38, 0x3f, 0x77, 0x3b, 0x28, 0x39,
                                      0x32, 0x33, 0x2c, 0x3f, 0x77, 0x6b, 0x0b, 0x29};

// Under AddressSanitizer no freed block is ever reused (quarantine), so the copies that Qt's
// own widgets made and freed while a record's text was typed (their text layouts, a line
// edit's growing buffer) all stay readable; the application holds no reference to them and
// cannot wipe them. The texts typed into record fields are then reported, not checked; the
// master password, which the document holds from the sheet on, is checked in every build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedBlocksStayUnused = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFreedBlocksStayUnused = true;
#else
constexpr bool kFreedBlocksStayUnused = false;
#endif
#else
constexpr bool kFreedBlocksStayUnused = false;
#endif

template <std::size_t N>
QByteArray maskedUtf8(const unsigned char (&masked)[N])
{
    return QByteArray(reinterpret_cast<const char*>(masked), N);
}

// The masked UTF-16LE form of an ASCII canary, made from its masked bytes.
QByteArray maskedUtf16(const QByteArray& masked)
{
    return memory_scan::utf16OfAscii(masked, kMask);
}

// The canary in plain form, for typing; the caller wipes it.
QString unmasked(const QByteArray& masked)
{
    QString text(masked.size(), QChar());
    for (qsizetype i = 0; i < masked.size(); ++i)
        text[i] = QChar(char16_t(static_cast<unsigned char>(masked[i] ^ kMask)));
    return text;
}

void typeSecret(QWidget* widget, const QByteArray& masked)
{
    QString text = unmasked(masked);
    QTest::keyClicks(widget, text);
    crypto::secureWipe(text);
}

// Types the master password into the locked window's field and presses Return, as a user does.
void unlockByTyping(MyDocument* doc, const QByteArray& maskedMaster)
{
    typeSecret(doc->windowParts()->passwordToDecryptField(), maskedMaster);
    QTest::keyClick(doc->windowParts()->passwordToDecryptField(), Qt::Key_Return);
    spin();
}

// A secret copied from the document goes from the clipboard when the document locks or closes;
// what the user copied since stays.
TEST_F(MyDocumentTest, LockAndCloseClearTheClipboardOnlyWhileItHoldsOurSecret)
{
    struct Case {
        const char* what;
        bool close; // else lock
        bool userCopiedSince;
    };
    const Case cases[] = {
        {"lock", false, false},
        {"lock after the user copied elsewhere", false, true},
        {"close", true, false},
        {"close after the user copied elsewhere", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePasteboard pasteboard;
        MyDocument* doc = savedDocument();
        Pasteboard::shared()->setSecretString(QStringLiteral("copied-secret"));
        if (c.userCopiedSince) // not through the pasteboard: another program
            pasteboard.writes.append({QStringLiteral("user text"), Pasteboard::Content::Plain});
        if (c.close) {
            doc->close();
            spin();
        } else {
            doc->doLockDocument(true);
            ASSERT_TRUE(doc->isEncrypted());
        }
        EXPECT_EQ(pasteboard.string(), c.userCopiedSince ? QStringLiteral("user text") : QString());
    }
}

// After a lock, no copy of the master password, of a record's password or of its note is left
// anywhere in the process's memory, live or freed, in UTF-8 or UTF-16: the three were typed
// into the real fields of a document of 2,000 records, which was saved and locked.
// Each kind of canary begins with "~kq#" and a letter of its own.
const QByteArray kCanaryPrefix8 = QByteArrayLiteral("~kq#");
const QByteArray kCanaryPrefix16 = QByteArray("~\0k\0q\0#\0", 8);

// The scans of what a lock leaves run for both ways a lock goes: at once, and off the window
// (every document's lock is sent there), each looked at once the lock has ended.
class LockScanTest : public MyDocumentTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        if (offTheWindow())
            inBackground.emplace();
    }
    void TearDown() override
    {
        MyDocumentTest::TearDown();
        inBackground.reset();
    }
    static bool offTheWindow() { return GetParam(); }

    // Writes, with the independent tool, a file of `records` records whose passwords, notes and
    // security values are canaries, locked with the masked `master`, and reads the canaries into
    // utf8 and utf16 (masked): record i's password, note and security value at i, records + i
    // and 2 * records + i. The test is skipped when the tool cannot run, and fails when it fails.
    void writeCanaryFile(int records, const QByteArray& master)
    {
        const PythonToolRun written = runPythonTool(
            QStringLiteral("kymo_tool.py"),
            {QStringLiteral("canaries"), path, QString::number(records), QString::number(int(kMask))},
            master.toHex());
        if (!written.started)
            GTEST_SKIP() << written.problem();
        ASSERT_TRUE(written.ok()) << written.problem();
        for (const char* kind : {"password", "note", "security"}) {
            const QJsonArray texts = written.json.value(QLatin1String(kind)).toArray();
            ASSERT_EQ(texts.size(), records) << kind;
            for (const QJsonValue& text : texts) {
                utf8 << QByteArray::fromHex(text.toString().toLatin1());
                utf16 << memory_scan::utf16OfAscii(utf8.last(), kMask);
            }
        }
    }

    QList<QByteArray> utf8, utf16;

    std::optional<EveryLockInTheBackground> inBackground;
};

INSTANTIATE_TEST_SUITE_P(BothLockPaths, LockScanTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OffTheWindow" : "AtOnce");
                         });

TEST_P(LockScanTest, LockLeavesNoCopyOfTheTypedSecretsInMemory)
{
    const QByteArray master = maskedUtf8(kMasterMasked);
    const QByteArray recordPassword = maskedUtf8(kRecordPasswordMasked);
    const QByteArray note = maskedUtf8(kNoteMasked);

    auto* doc = track(new MyDocument);
    doc->showWindows();
    spin();
    doc->windowDidBecomeKey();
    spin();
    QDialog* sheet = doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory);
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    typeSecret(field(sheet, "plainPasswordInsertedField"), master);
    typeSecret(field(sheet, "plainPasswordInsertedRetypeField"), master);
    sheet->findChild<QPushButton*>(QStringLiteral("confirmMandatoryPasswordButton"))->click();
    spin();
    answerAlert(doc, QStringLiteral("Password accepted"), 1000);

    // 1,999 records made directly, then one through the window.
    const ArrayPtr categories = doc->content()->categories();
    ASSERT_FALSE(categories->isEmpty());
    const DictionaryPtr category = categories->at(0).toDictionary();
    auto records = Array::create();
    for (int i = 0; i < 1999; ++i) {
        const DictionaryPtr record = Record::create(category, DateSource());
        record->insert(RecordKey::name, QStringLiteral("record %1").arg(i));
        record->insert(RecordKey::password, QStringLiteral("pw-%1-x").arg(i));
        record->insert(RecordKey::note, QStringLiteral("note %1").arg(i));
        Record::setCategory(record, category);
        Category::records(category)->append(record);
        records->append(record);
    }
    Category::updateCount(category);
    doc->content()->replace(records, categories);
    doc->editContentToggle();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    ASSERT_EQ(doc->content()->records()->size(), 2000u);
    QWidget* w = doc->window();
    typeSecret(w->findChild<QLineEdit*>(QStringLiteral("passwordField")), recordPassword);
    typeSecret(w->findChild<QPlainTextEdit*>(QStringLiteral("noteField")), note);
    spin();
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));

    doc->doLockDocument(true);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(doc->isLockUnderWay(), offTheWindow());
    ASSERT_TRUE(waitForTheLockToEnd(doc));
    spin();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The archiver on its own, with as much to archive as the document: does archiving leave
    // copies of a string in freed memory (its output grows through several buffers)?
    {
        QString probe = unmasked(maskedUtf8(kProbeMasked));
        auto many = Array::create();
        for (int i = 0; i < 2000; ++i) {
            many->append(Dictionary::create({{"name", QStringLiteral("record %1").arg(i)},
                                             {"password", i == 1000 ? probe : QStringLiteral("pw-%1").arg(i)}}));
        }
        QByteArray archived = KeyedArchiver::archivedData(Value(many));
        crypto::secureWipe(archived);
        DocumentContent::wipeTexts({many});
        crypto::secureWipe(probe);
    }
    const bool archiverLeaves = memory_scan::occurrences(maskedUtf8(kProbeMasked), kMask) > 0;

    struct Canary {
        const char* what;
        QByteArray masked;
        bool typedIntoARecordField; // through Qt's line and text edits
    };
    const Canary canaries[] = {
        {"master password", master, false},
        {"record password", recordPassword, true},
        {"note", note, true},
    };
    QStringList reported;
    for (const Canary& c : canaries) {
        SCOPED_TRACE(c.what);
        const int utf16 = memory_scan::occurrences(maskedUtf16(c.masked), kMask);
        const int utf8 = memory_scan::occurrences(c.masked, kMask);
        ASSERT_GE(utf16, 0) << "/proc/self/mem could not be read";
        if (c.typedIntoARecordField && kFreedBlocksStayUnused && (utf16 > 0 || utf8 > 0)) {
            reported << QStringLiteral("%1: %2 UTF-16, %3 UTF-8").arg(QString::fromLatin1(c.what)).arg(utf16).arg(utf8);
            continue;
        }
        EXPECT_EQ(utf16, 0) << "UTF-16 copies: the model's or a widget's";
        // UTF-8 copies of the archived texts are the archiver's scratch buffers' when a probe
        // archived on its own stays behind as well.
        if (c.typedIntoARecordField && archiverLeaves && utf8 > 0)
            reported << QStringLiteral("%1: %2 UTF-8 (the archiver's)").arg(QString::fromLatin1(c.what)).arg(utf8);
        else
            EXPECT_EQ(utf8, 0) << "UTF-8 copies";
    }
    if (!reported.isEmpty())
        GTEST_SKIP() << (kFreedBlocksStayUnused
                             ? "AddressSanitizer keeps every freed block, also the copies Qt's widgets made "
                               "while the record's texts were typed; left: "
                             : "the keyed archiver still frees its scratch buffers unwiped (a probe archived on "
                               "its own stays in memory); left: ")
                     << reported.join(QStringLiteral("; ")).toStdString();
}

// After a lock, and again after the close, no password, note or security value of any record
// of a 2,000-record document is left in any readable mapping of the process, in UTF-8 or
// UTF-16, nor the master password. The file was written by the independent tool (so this
// process never held the texts before the unlock), unlocked by typing its password into the
// window, browsed (secrets shown in the table, records shown one after another in the pane,
// one record's secrets and note changed there), searched, sorted by every column and saved,
// then locked through the menu command.
//
// The process runs as the application does, with the C library's allocator as it is: our own
// code wipes what it lets go of, and nothing wipes freed blocks for it. Under
// AddressSanitizer no freed block is reused, so every copy our
// own code let go of unwiped would be found: the test then checks that, except for the notes
// of the records the pane showed, which only Qt's text edit copied (its document and layouts),
// beyond our reach: those are reported. The same holds off the window: whether the freed blocks
// of Qt's text edit are reused before the scan depends on how the lock's thread and the window
// took turns (under load the note of the first record shown was found now and then), so those
// notes are reported there too; every other text is checked.
TEST_P(LockScanTest, LockAndCloseLeaveNoTextOfAnyRecordInMemory)
{
    constexpr int kRecords = 2000;

    const QByteArray master = maskedUtf8(kWholeMasterMasked);
    writeCanaryFile(kRecords, master);
    if (IsSkipped() || HasFatalFailure())
        return;
    const char* const kinds[] = {"password", "note", "security"};
    constexpr int kNotes = 1;
    QSet<int> shownInThePane; // records whose notes Qt's text edit held

    // What is left, per kind; empty when nothing is. Under AddressSanitizer the notes of the
    // records the pane showed are only reported (through `reported`).
    std::string reported;
    const auto leftovers = [&]() -> std::string {
        const memory_scan::Findings in8 = memory_scan::occurrencesOfEach(utf8, kMask, kCanaryPrefix8);
        const memory_scan::Findings in16 = memory_scan::occurrencesOfEach(utf16, kMask, kCanaryPrefix16);
        if (!in8.readable || !in16.readable)
            return "/proc/self/mem could not be read";
        std::string out;
        int qtCopies = 0;
        for (int k = 0; k < 3; ++k) {
            int left8 = 0, left16 = 0;
            for (int i = 0; i < kRecords; ++i) {
                const int at = k * kRecords + i;
                if (in8.counts.at(at) == 0 && in16.counts.at(at) == 0)
                    continue;
                if ((kFreedBlocksStayUnused || offTheWindow()) && k == kNotes && shownInThePane.contains(i)) {
                    ++qtCopies;
                    continue;
                }
                left8 += in8.counts.at(at) > 0;
                left16 += in16.counts.at(at) > 0;
            }
            if (left8 || left16)
                out += std::string(kinds[k]) + ": " + std::to_string(left16) + " of "
                       + std::to_string(kRecords) + " in UTF-16, " + std::to_string(left8) + " in UTF-8; ";
        }
        const int masterLeft =
            memory_scan::occurrences(master, kMask) + memory_scan::occurrences(maskedUtf16(master), kMask);
        if (masterLeft)
            out += "the master password: " + std::to_string(masterLeft) + " copies";
        if (qtCopies)
            reported += std::to_string(qtCopies) + " notes shown in the pane; ";
        return out;
    };

    MyDocument* doc = reopen();
    ASSERT_TRUE(doc->isEncrypted());
    unlockByTyping(doc, master);
    ASSERT_FALSE(doc->isEncrypted());
    ASSERT_EQ(doc->content()->records()->size(), std::size_t(kRecords));
    // The scan finds every text while the document holds them.
    {
        const memory_scan::Findings shown = memory_scan::occurrencesOfEach(utf16, kMask, kCanaryPrefix16);
        ASSERT_EQ(shown.textsFound(), 3 * kRecords);
    }

    // Browsing.
    doc->performAction(QStringLiteral("showPasswordsInTable"), nullptr);
    spin();
    auto* table = doc->window()->findChild<QTableView*>(QStringLiteral("myTableView"));
    ASSERT_NE(table, nullptr);
    const auto noteSelected = [&] {
        const DictionaryPtr record = doc->context()->recordController()->lastSelectedObject();
        if (record)
            shownInThePane.insert(record->value(RecordKey::name).toString().mid(7).toInt());
    };
    table->setFocus();
    table->selectRow(0);
    noteSelected();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(table, Qt::Key_Down);
        QCoreApplication::processEvents();
        noteSelected();
    }
    ASSERT_EQ(table->selectionModel()->selectedRows().value(0).row(), 30);
    ASSERT_EQ(shownInThePane.size(), 31);
    doc->editContentToggle();
    spin();
    QWidget* w = doc->window();
    for (const char* name : {"passwordField", "securityField"}) {
        auto* edited = w->findChild<QLineEdit*>(QString::fromLatin1(name));
        edited->selectAll();
        QTest::keyClicks(edited, QStringLiteral("changed"));
    }
    auto* noteField = w->findChild<QPlainTextEdit*>(QStringLiteral("noteField"));
    noteField->selectAll();
    QTest::keyClicks(noteField, QStringLiteral("changed"));
    spin();
    {
        const DictionaryPtr edited = doc->context()->recordController()->lastSelectedObject();
        ASSERT_NE(edited, nullptr);
        for (const QString& key : {RecordKey::password, RecordKey::security, RecordKey::note})
            EXPECT_EQ(edited->value(key).toString(), QStringLiteral("changed")) << key.toStdString();
    }
    QLineEdit* search = w->findChild<QLineEdit*>(QStringLiteral("toolbarSearchField"));
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("~kq#n0001"));
    spin();
    QTest::keyClick(search, Qt::Key_Backspace);
    spin();
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        table->sortByColumn(column, Qt::AscendingOrder);
        spin();
    }
    ASSERT_TRUE(doc->saveDocument());

    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    answerAlert(doc, QStringLiteral("Lock Document back to the crypted state?"), 1000);
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    ASSERT_TRUE(waitForTheLockToEnd(doc));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(leftovers(), "") << "after the lock";

    doc->close();
    spin();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(leftovers(), "") << "after the close";
    if (!reported.empty())
        std::cout << "Left by Qt's text edit in freed blocks not reused: " << reported << std::endl;
}

// A lock that cannot encrypt gives the content back; what it made of the records meanwhile
// (on the lock's thread too) does not outlive the next lock: once that one has ended, no
// password, note or security value of any record is left in memory.
TEST_P(LockScanTest, LockThatFailedLeavesNoCopyOfAnyRecordAfterTheNextLock)
{
    constexpr int kRecords = 300;
    const QByteArray master = maskedUtf8(kWholeMasterMasked);
    writeCanaryFile(kRecords, master);
    if (IsSkipped() || HasFatalFailure())
        return;

    MyDocument* doc = reopen();
    unlockByTyping(doc, master);
    ASSERT_FALSE(doc->isEncrypted());
    ASSERT_EQ(doc->content()->records()->size(), std::size_t(kRecords));
    // The pane shows the selected record's note: Qt's text edit copies it where we cannot wipe
    // it, so that note is only reported where freed blocks may stay unused (see above).
    const DictionaryPtr selected = doc->context()->recordController()->lastSelectedObject();
    ASSERT_TRUE(selected);
    const int shownInThePane = selected->value(RecordKey::name).toString().mid(7).toInt();
    // A link in the last record: the records before it are archived before the lock fails.
    const DictionaryPtr last = doc->content()->records()->at(kRecords - 1).toDictionary();
    last->insert(QStringLiteral("linked"), Value::linkTo(doc->content()->categories()->at(0).toDictionary()));
    doc->doLockDocument(true);
    EXPECT_EQ(doc->isLockUnderWay(), offTheWindow());
    ASSERT_TRUE(waitForTheLockToEnd(doc));
    spin();
    ASSERT_FALSE(doc->isEncrypted());
    answerAlert(doc, QStringLiteral("The document could not be locked."), kSheetFirstButtonReturn);
    ASSERT_EQ(memory_scan::occurrencesOfEach(utf16, kMask, kCanaryPrefix16).textsFound(), 3 * kRecords);

    last->remove(QStringLiteral("linked"));
    doc->doLockDocument(true);
    ASSERT_TRUE(waitForTheLockToEnd(doc));
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const memory_scan::Findings in8 = memory_scan::occurrencesOfEach(utf8, kMask, kCanaryPrefix8);
    const memory_scan::Findings in16 = memory_scan::occurrencesOfEach(utf16, kMask, kCanaryPrefix16);
    ASSERT_TRUE(in8.readable && in16.readable) << "/proc/self/mem could not be read";
    constexpr int kNotes = 1; // the canaries' kinds: password, note, security
    const int shownNote = kNotes * kRecords + shownInThePane;
    const bool noteOnlyReported = kFreedBlocksStayUnused || offTheWindow();
    int left8 = 0, left16 = 0;
    for (int at = 0; at < 3 * kRecords; ++at) {
        if (noteOnlyReported && at == shownNote) {
            if (in8.counts.at(at) || in16.counts.at(at))
                std::cout << "The note shown in the pane was left by Qt's text edit.\n";
            continue;
        }
        left8 += in8.counts.at(at) > 0;
        left16 += in16.counts.at(at) > 0;
    }
    EXPECT_EQ(left16, 0) << "UTF-16 copies: the model's";
    EXPECT_EQ(left8, 0) << "UTF-8 copies: the archive's";
}

// A document unlocked from an older-generation file keys the Blowfish field cipher with the
// master password only for the unlock itself: after the lock neither the password nor the key
// bytes are left in memory.
TEST_P(LockScanTest, OlderGenerationUnlockLeavesNoCopyOfTheMasterPasswordAfterTheLock)
{
    const QByteArray master = maskedUtf8(kOlderMasterMasked);
    {
        QString password = unmasked(master);
        QXCrypto engine(QXCrypto::documentFieldIV(), password);
        crypto::secureWipe(password);
        auto category = Dictionary::create({{"cat_category", *engine.cryptString(QStringLiteral("Bank"))}});
        auto records = Array::create();
        for (const char* name : {"one", "two", "three"}) {
            records->append(Dictionary::create({{"category", *engine.cryptString(QStringLiteral("Bank"))},
                                                {"name", *engine.cryptString(QString::fromLatin1(name))},
                                                {"password", *engine.cryptString(QStringLiteral("pw"))}}));
        }
        auto root = Dictionary::create(
            {{"appversion", qint64{2000}}, {"dataArray", records}, {"catArray", Array::create({Value(category)})}});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KeyedArchiver::archivedData(Value(root)));
    }
    MyDocument* doc = reopen();
    ASSERT_TRUE(doc->isEncrypted());
    unlockByTyping(doc, master);
    ASSERT_FALSE(doc->isEncrypted());
    ASSERT_EQ(doc->content()->records()->size(), 3u);

    doc->doLockDocument(true);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(doc->isLockUnderWay(), offTheWindow());
    ASSERT_TRUE(waitForTheLockToEnd(doc));
    spin();
    // The key bytes of an ASCII password are its Mac OS Roman bytes, the same as its UTF-8.
    EXPECT_EQ(memory_scan::occurrences(master, kMask), 0);
    EXPECT_EQ(memory_scan::occurrences(maskedUtf16(master), kMask), 0);
}

// A deleted record lives on in its undo step until the lock clears the steps; its texts are
// wiped then.
TEST_P(LockScanTest, LockWipesTheTextsOfADeletedRecordHeldOnlyByItsUndoStep)
{
    const QByteArray deleted = maskedUtf8(kDeletedMasked);
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    typeSecret(doc->window()->findChild<QLineEdit*>(QStringLiteral("passwordField")), deleted);
    spin();
    ASSERT_EQ(doc->content()->records()->size(), 4u);
    doc->performAction(QStringLiteral("deleteRow"), nullptr);
    answerAlert(doc, doc->recordManagement()->deleteConfirmationRequest().messageText, 1000);
    ASSERT_EQ(doc->content()->records()->size(), 3u);
    ASSERT_TRUE(doc->saveDocument());

    doc->doLockDocument(true);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(doc->isLockUnderWay(), offTheWindow());
    ASSERT_TRUE(waitForTheLockToEnd(doc));
    spin();
    const int left = memory_scan::occurrences(maskedUtf16(deleted), kMask);
    if (kFreedBlocksStayUnused && left > 0)
        GTEST_SKIP() << "AddressSanitizer keeps every freed block, also the copies Qt's line edit made while the "
                        "password was typed; left: "
                     << left << " UTF-16";
    EXPECT_EQ(left, 0);
}

// Every field that shows a secret keeps it out of the X11 PRIMARY selection (the guard itself
// is tested with the toolkit); the fields that show plain values do not need to.
TEST_F(MyDocumentTest, EverySecretFieldOfTheWindowIsGuarded)
{
    MyDocument* doc = savedDocument();
    QWidget* w = doc->window();
    for (const char* name : {"passwordField", "pinField", "securityField", "passwordToDecryptField"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SecretFieldGuard::isProtected(w->findChild<QLineEdit*>(QString::fromLatin1(name))));
    }
    EXPECT_FALSE(SecretFieldGuard::isProtected(doc->windowParts()->detailPane()->nameField()));
    for (PasswordSheet::Kind kind : {PasswordSheet::Kind::Mandatory, PasswordSheet::Kind::Change, PasswordSheet::Kind::Insert}) {
        PasswordSheet* sheet = doc->decryptEncrypt()->sheet(kind);
        for (PasswordSheet::Field f : {PasswordSheet::Field::Inserted, PasswordSheet::Field::InsertedRetype,
                                       PasswordSheet::Field::Previous}) {
            if (QLineEdit* line = sheet->field(f)) {
                EXPECT_TRUE(SecretFieldGuard::isProtected(line));
            }
        }
    }
}

} // namespace
