// The names of a save's temporaries: fresh each time, always recognised as this program's,
// within a folder entry's length however long the file's name, and never a name a person
// gives a copy of the file.

#include "platform/files/stale_save_temporaries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

namespace {

TEST(StaleSaveTemporariesTest, FreshNamesAreThisProgramsAndFitAFolderEntry)
{
    const QString longAscii = QString(240, u'a') + QStringLiteral(".kymo");
    // Three bytes a character: a cut that would fall inside one falls before it.
    const QString longAccented = QString(90, QChar(0x20AC)) + QStringLiteral(".kymo");
    for (const QString& fileName : {QStringLiteral("Vault.kymo"), QStringLiteral("a[1]*?.kymo"),
                                    QStringLiteral(".hidden"), longAscii, longAccented}) {
        SCOPED_TRACE(fileName.toStdString());
        QSet<QByteArray> seen;
        for (int i = 0; i < 20; ++i) {
            const QByteArray path = StaleSaveTemporaries::freshPathBeside("/folder/" + QFile::encodeName(fileName));
            ASSERT_TRUE(path.startsWith("/folder/."));
            const QByteArray name = path.mid(8);
            EXPECT_LE(name.size(), 255);
            EXPECT_EQ(QFile::encodeName(QFile::decodeName(name)), name) << "cut inside a character";
            EXPECT_TRUE(StaleSaveTemporaries::isTemporaryName(QFile::decodeName(name), fileName)) << name.data();
            EXPECT_FALSE(StaleSaveTemporaries::isTemporaryName(QFile::decodeName(name), QStringLiteral("Other.kymo")));
            seen.insert(name);
        }
        EXPECT_EQ(seen.size(), 20);
    }
}

TEST(StaleSaveTemporariesTest, NamesAPersonGivesAreNeverTemporaries)
{
    const QString fileName = QStringLiteral("Vault.kymo");
    for (const char* name : {
             "Vault.kymo.backup", "Vault.kymo.before", "Vault.kymo.Broken", "Vault.kymo.AbCdEf", "Vault.kymo.zzzzzz",
             "Vault.kymo.old", "Vault.kymo~", ".Vault.kymo.swp", "Vault.kymo",
             // Near the pattern: no dot in front, another file's, a digit short or too many,
             // upper-case or other digits, nothing after the mark.
             "Vault.kymo.keymora-save-0123456789abcdef", ".Vault.kymo.keymora-save-0123456789abcde",
             ".Vault.kymo.keymora-save-0123456789abcdef0", ".Vault.kymo.keymora-save-0123456789ABCDEF",
             ".Vault.kymo.keymora-save-0123456789abcdeg", ".Vault.kymo.keymora-save-",
             ".Other.kymo.keymora-save-0123456789abcdef", ".Vault.kymo.keymora-copy-0123456789abcdef"}) {
        EXPECT_FALSE(StaleSaveTemporaries::isTemporaryName(QString::fromLatin1(name), fileName)) << name;
    }
    EXPECT_TRUE(StaleSaveTemporaries::isTemporaryName(QStringLiteral(".Vault.kymo.keymora-save-0123456789abcdef"),
                                                      fileName));
    EXPECT_FALSE(StaleSaveTemporaries::isTemporaryName(QStringLiteral(".keymora-save-0123456789abcdef"), QString()));
}

} // namespace
