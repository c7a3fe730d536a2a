/*
 * Provides the default workspace, a function-local static desktop instance made on first call.
 * Each address or path is checked before it is handed to QDesktopServices.
 */
#include "platform/services/workspace.h"

#include <QDesktopServices>
#include <QFileInfo>

Workspace::~Workspace() = default;

Workspace* Workspace::defaultShared()
{
    static DesktopWorkspace desktopWorkspace;
    return &desktopWorkspace;
}

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // The absolute path keeps the file URL independent of the current directory.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
