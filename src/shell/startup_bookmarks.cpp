#include "shell/startup_bookmarks.h"

#include <QFileInfo>

namespace {

StartupBookmarks* g_installed = nullptr;

class NoBookmarks : public StartupBookmarks {
public:
    Resolution urlForBookmark(const QByteArray&) override { return {}; }
    QByteArray bookmarkForURL_RW(const QString&) override { return {}; }
};

} // namespace

StartupBookmarks::~StartupBookmarks() = default;

bool StartupBookmarks::startAccessingSecurityScopedResource(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

void StartupBookmarks::stopAccessingSecurityScopedResource(const QString&)
{
}

StartupBookmarks* StartupBookmarks::shared()
{
    if (g_installed)
        return g_installed;
    static NoBookmarks none;
    return &none;
}

StartupBookmarks* StartupBookmarks::setShared(StartupBookmarks* bookmarks)
{
    StartupBookmarks* previous = g_installed;
    g_installed = bookmarks;
    return previous;
}
