#include "toolkit/url/qxurlresolutor.h"

#include "support/fake_workspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

// Readable failure messages for the address lists.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct OpenCase {
    const char* label;
    const char* address; // "{file}" / "{dir}" / "{missing}" stand for paths in a temporary folder
    const char* user;
    const char* password;
    bool workspaceAnswer;
    QStringList expectedUrls;
    QStringList expectedFiles;
    bool expectedResult;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.label;
}

class UrlOpenerTable : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath(u"notes.txt"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"folder"_qs));
    }

    QString fill(const QString& text) const
    {
        QString out = text;
        out.replace(u"{file}"_qs, m_dir.filePath(u"notes.txt"_qs));
        out.replace(u"{dir}"_qs, m_dir.filePath(u"folder"_qs));
        out.replace(u"{missing}"_qs, m_dir.filePath(u"missing.txt"_qs));
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_P(UrlOpenerTable, HandsTheAddressToTheWorkspace)
{
    const OpenCase& c = GetParam();
    FakeWorkspace workspace;
    workspace.answer = c.workspaceAnswer;
    QXUrlResolutor* resolver = QXUrlResolutor::sharedUrlResolutor();

    const bool result = resolver->openUrl(fill(QString::fromUtf8(c.address)),
                                          QString::fromUtf8(c.user), QString::fromUtf8(c.password));

    // Compared as the URLs would spell them (QUrl lower-cases hosts, for example).
    QStringList handed, expectedUrls;
    for (const QUrl& url : workspace.openedUrls)
        handed.append(url.toString(QUrl::FullyEncoded));
    for (const QString& url : c.expectedUrls)
        expectedUrls.append(QUrl(url, QUrl::TolerantMode).toString(QUrl::FullyEncoded));
    QStringList expectedFiles;
    for (const QString& f : c.expectedFiles)
        expectedFiles.append(fill(f));
    EXPECT_EQ(handed, expectedUrls);
    EXPECT_EQ(workspace.openedFiles, expectedFiles);
    EXPECT_EQ(result, c.expectedResult);
}

const QStringList none;

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlOpenerTable,
    ::testing::Values(
        OpenCase{"http", "http://example.com/a", "", "", true, {u"http://example.com/a"_qs}, none, true},
        OpenCase{"https trimmed, no retry", "  https://example.com/a  ", "", "", true,
                 {u"https://example.com/a"_qs}, none, true},
        OpenCase{"refused https is not retried", "https://example.com", "", "", false,
                 {u"https://example.com"_qs}, none, false},
        OpenCase{"no scheme gets http", "example.com", "", "", true, {u"http://example.com"_qs}, none, true},
        OpenCase{"no scheme, trimmed before the retry", "  example.com  ", "", "", true,
                 {u"http://example.com"_qs}, none, true},
        OpenCase{"refused retry", "example.com", "", "", false, {u"http://example.com"_qs}, none, false},
        OpenCase{"capital scheme is no scheme", "HTTPS://example.com", "", "", true,
                 {u"http://HTTPS://example.com"_qs}, none, true},
        OpenCase{"ftp with both credentials", "ftp://files.example.com/pub", "john", "secret", true,
                 {u"ftp://john:secret@files.example.com/pub"_qs}, none, true},
        OpenCase{"ftp, empty password: unchanged", "ftp://files.example.com/pub", "john", "", true,
                 {u"ftp://files.example.com/pub"_qs}, none, true},
        OpenCase{"ftp, empty user: unchanged", "ftp://files.example.com/pub", "", "secret", true,
                 {u"ftp://files.example.com/pub"_qs}, none, true},
        OpenCase{"ftp credentials are encoded", "ftp://files.example.com/pub", "me@home",
                 "p@ss/w#rd:%", true,
                 {u"ftp://me%40home:p%40ss%2Fw%23rd%3A%25@files.example.com/pub"_qs}, none, true},
        OpenCase{"ftp credentials with sub-delimiters stay", "ftp://h.example.com", "a.b-c", "x!y*z", true,
                 {u"ftp://a.b-c:x!y*z@h.example.com"_qs}, none, true},
        OpenCase{"bare e-mail gets mailto", "someone@example.com", "", "", true,
                 {u"mailto:someone@example.com"_qs}, none, true},
        OpenCase{"mailto", "mailto:someone@example.com", "", "", true,
                 {u"mailto:someone@example.com"_qs}, none, true},
        OpenCase{"one-letter top level is no e-mail", "someone@example.c", "", "", true,
                 {u"http://someone@example.c"_qs}, none, true},
        OpenCase{"no dot after @ is no e-mail", "someone@example", "", "", true,
                 {u"http://someone@example"_qs}, none, true},
        OpenCase{"feed", "feed://example.com/rss", "", "", true, {u"feed://example.com/rss"_qs}, none, true},
        OpenCase{"telnet", "telnet://host.example.com", "", "", true,
                 {u"telnet://host.example.com"_qs}, none, true},
        OpenCase{"existing file opens whatever the answer", "file://{file}", "", "", false, none,
                 {u"{file}"_qs}, true},
        OpenCase{"existing folder", "file://{dir}", "", "", true, none, {u"{dir}"_qs}, true},
        OpenCase{"missing file: no retry", "file://{missing}", "", "", true, none, none, false},
        OpenCase{"blank opens nothing", "    ", "", "", true, none, none, false},
        OpenCase{"empty opens nothing", "", "", "", true, none, none, false}));

TEST(QXUrlResolutorTest, EncodedCredentialsCannotChangeTheHost)
{
    FakeWorkspace workspace;
    ASSERT_TRUE(QXUrlResolutor::sharedUrlResolutor()->openUrl(
        u"ftp://files.example.com/pub"_qs, u"john"_qs, u"x@evil.example/#"_qs));
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    const QUrl& url = workspace.openedUrls.first();
    EXPECT_EQ(url.host(), u"files.example.com"_qs);
    EXPECT_EQ(url.userName(), u"john"_qs);
    EXPECT_EQ(url.password(QUrl::FullyDecoded), u"x@evil.example/#"_qs);
    EXPECT_EQ(url.path(), u"/pub"_qs);
}

TEST(QXUrlResolutorTest, SingleInstanceAndDefaultProtocol)
{
    QXUrlResolutor* resolver = QXUrlResolutor::sharedUrlResolutor();
    EXPECT_EQ(resolver, QXUrlResolutor::sharedUrlResolutor());
    EXPECT_EQ(resolver->defaultProtocolType(), u"http://"_qs);

    FakeWorkspace workspace;
    resolver->setDefaultProtocolType(u"https://"_qs);
    EXPECT_TRUE(resolver->openUrl(u"example.com"_qs));
    resolver->setDefaultProtocolType(u"http://"_qs);
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    EXPECT_EQ(workspace.openedUrls.first().toString(), u"https://example.com"_qs);

    // One attempt only: no scheme is a plain NO.
    EXPECT_FALSE(resolver->smartOpenUrl(u"example.com"_qs, {}, {}));
    EXPECT_EQ(workspace.openedUrls.size(), 1);
}

struct SmartUrlCase {
    const char* label;
    QString url;
    const char* user;
    const char* password;
    bool masked;
    QString expected;
};

void PrintTo(const SmartUrlCase& c, std::ostream* os)
{
    *os << c.label;
}

class SmartUrlTable : public ::testing::TestWithParam<SmartUrlCase> {};

TEST_P(SmartUrlTable, GivesTheAddressWithoutOpening)
{
    const SmartUrlCase& c = GetParam();
    FakeWorkspace workspace;
    const QString result = QXUrlResolutor::sharedUrlResolutor()->smartUrl(
        c.url, QString::fromUtf8(c.user), QString::fromUtf8(c.password), c.masked);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(result.isNull(), c.expected.isNull());
    EXPECT_TRUE(workspace.openedUrls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SmartUrlTable,
    ::testing::Values(
        SmartUrlCase{"no url", QString(), "u", "p", false, QString()},
        SmartUrlCase{"ftp with credentials", u"  ftp://h.example.com/p  "_qs, "u", "pw", false,
                     u"ftp://u:pw@h.example.com/p"_qs},
        SmartUrlCase{"masked hides the password", u"ftp://h.example.com/p"_qs, "u", "pw", true,
                     u"ftp://u:********@h.example.com/p"_qs},
        SmartUrlCase{"encoded as opened", u"ftp://h.example.com"_qs, "a@b", "p:w", false,
                     u"ftp://a%40b:p%3Aw@h.example.com"_qs},
        SmartUrlCase{"ftp without user", u"ftp://h.example.com"_qs, "", "pw", true,
                     u"ftp://h.example.com"_qs},
        SmartUrlCase{"http keeps credentials out", u"http://x.example.com"_qs, "u", "p", false,
                     u"http://x.example.com"_qs},
        SmartUrlCase{"bare e-mail is left as is", u" a@b.com "_qs, "", "", false, u"a@b.com"_qs},
        SmartUrlCase{"blank", u"   "_qs, "", "", false, u""_qs}));

} // namespace
