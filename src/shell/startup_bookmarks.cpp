/*
 * Provides the default StartupBookmarks service, which hands the work to QXBookmark. Also provides
 * the base class's access check, which grants access to any readable regular file.
 */
#include "shell/startup_bookmarks.h"

#include "toolkit/bookmarks/qxbookmark.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The file references of the toolkit: a file found again by its inode when it was renamed.
class FileBookmarks : public StartupBookmarks {
public:
    Resolution urlForBookmark(const QByteArray& data) override
    {
        bool stale = false;
        const std::optional<QUrl> url = QXBookmark::urlForBookmark(data, &stale);
        // A reference that resolves to nothing gives a default Resolution: not ok, empty path, not
        // stale.
        if (!url)
            return {};
        // toLocalFile() gives an empty path for a non-file URL, which is how ok can be true while
        // the path is empty.
        return Resolution{true, url->toLocalFile(), stale};
    }

    QString recordedPath(const QByteArray& data) override
    {
        return QXBookmark::recordedPathForBookmark(data).value_or(QString());
    }

    QByteArray bookmarkForURL_RW(const QString& path) override
    {
        // An empty path makes no bookmark; the result is empty data, the same as any failure.
        if (path.isEmpty())
            return {};
        return QXBookmark::bookmarkForURL_RW(QUrl::fromLocalFile(path)).value_or(QByteArray());
    }
};

} // namespace

StartupBookmarks::~StartupBookmarks() = default;

bool StartupBookmarks::startAccessingSecurityScopedResource(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Access is granted only for an existing, readable regular file; directories and missing paths
    // are refused, and stopAccessing has nothing to undo.
    return info.isFile() && info.isReadable();
}

void StartupBookmarks::stopAccessingSecurityScopedResource(const QString&)
{
}

StartupBookmarks* StartupBookmarks::defaultShared()
{
    // A single function-local instance, built on first use and kept until program exit.
    static FileBookmarks files;
    return &files;
}
