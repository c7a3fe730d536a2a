// What a document leaves of its secrets when it locks or closes: the clipboard.

#include "document/window/mydocument_fixture.h"

#include "support/fake_pasteboard.h"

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

} // namespace
