/*
 * Checks the icon that document windows and the start window carry. With an empty icon theme, the
 * windows must show the built-in resource picture. With a theme that has the application's icon,
 * they must show that theme picture instead. Each test sets the process-wide theme before
 * rebuilding the delegate, so the new delegate is built under that theme. The fixture restores the
 * theme, the search paths and the application icon afterwards.
 */
#include "shell/shell_resources.h"

#include "support/application_fixture.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

using namespace application_testing;

// The picture an icon gives at 48 px, for comparing two icons by what they show.
QImage picture(const QIcon& icon)
{
    // Converting both images to one format makes equality a comparison of pixels, not of how each
    // image happens to be stored.
    return icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32);
}

class WindowIconTest : public ApplicationTest {
public:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        // Theme name and search paths are process-wide QIcon state; saving them here lets TearDown
        // undo whatever each test sets.
        savedThemeName = QIcon::themeName();
        savedSearchPaths = QIcon::themeSearchPaths();
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(savedSearchPaths);
        QIcon::setThemeName(savedThemeName);
        // Resets the application-wide icon to an empty one so none carries into the next test.
        QApplication::setWindowIcon(QIcon());
        ApplicationTest::TearDown();
    }
    // A document window as the user opens it: the icon it carries.
    QIcon documentWindowIcon()
    {
        defaults->setInteger(DefaultsKey::StartupActionTag, 4);
        delegate->launch({});
        spin();
        const QString file = savedFile(QStringLiteral("icon.kymo"));
        controller.openDocumentWithContentsOfPath(file, true);
        spin();
        Document* doc = controller.documentForPath(file);
        // EXPECT instead of ASSERT because this helper returns a value. A missing document yields
        // a null icon, which the callers' ASSERT_FALSE(icon.isNull()) then stops on.
        EXPECT_NE(doc, nullptr);
        return doc ? doc->window()->windowIcon() : QIcon();
    }

    QString savedThemeName;
    QStringList savedSearchPaths;
};

TEST_F(WindowIconTest, WindowsCarryTheBuiltInIconWhereTheThemeHasNone)
{
    QTemporaryDir empty;
    // An empty directory as the only search path and an unknown theme name leave the theme lookup
    // nothing to find.
    QIcon::setThemeSearchPaths({empty.path()});
    QIcon::setThemeName(QStringLiteral("none"));
    delegate = std::make_unique<RecordingAppDelegate>(nullptr, std::make_unique<FakeStatusItem>());

    const QIcon icon = documentWindowIcon();
    ASSERT_FALSE(icon.isNull());
    const QIcon builtIn(QStringLiteral(":/icons/keymora-48.png"));
    ASSERT_FALSE(picture(builtIn).isNull());
    EXPECT_EQ(picture(icon), picture(builtIn));
    // The start window too.
    for (Document* document : controller.documents())
        document->close();
    // Closing every document leaves none open, the state in which the start window is expected to
    // show.
    ASSERT_TRUE(startWindowShown());
    EXPECT_EQ(picture(delegate->startWindow()->windowIcon()), picture(icon));
}

TEST_F(WindowIconTest, TheInstalledThemeIconWins)
{
    // A theme that has the application's icon: a plain red square.
    QTemporaryDir themes;
    const QString theme = themes.filePath(QStringLiteral("testtheme"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=testtheme\nDirectories=48x48/apps\n\n"
                "[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n");
    index.close();
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(theme + QStringLiteral("/48x48/apps/keymora.png")));
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("testtheme"));
    delegate = std::make_unique<RecordingAppDelegate>(nullptr, std::make_unique<FakeStatusItem>());

    const QIcon icon = documentWindowIcon();
    ASSERT_FALSE(icon.isNull());
    // Equality with the all-red image proves that the theme picture, not the built-in one, reached
    // the window.
    EXPECT_EQ(picture(icon), red);
}

} // namespace
