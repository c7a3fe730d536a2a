// What a document leaves of its secrets when it locks or closes: the clipboard.

#include "document/window/mydocument_fixture.h"

#include "support/fake_pasteboard.h"
#include "toolkit/fields/secret_field_guard.h"

namespace {

using namespace mydocument_testing;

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
    EXPECT_FALSE(SecretFieldGuard::isProtected(doc->detailPane()->nameField()));
    for (PasswordSheet::Kind kind : {PasswordSheet::Kind::Mandatory, PasswordSheet::Kind::Change, PasswordSheet::Kind::Insert}) {
        PasswordSheet* sheet = doc->decryptEncrypt()->sheet(kind);
        for (PasswordSheet::Field f : {PasswordSheet::Field::Inserted, PasswordSheet::Field::InsertedRetype,
                                       PasswordSheet::Field::Previous}) {
            if (QLineEdit* line = sheet->field(f))
                EXPECT_TRUE(SecretFieldGuard::isProtected(line));
        }
    }
}

} // namespace
