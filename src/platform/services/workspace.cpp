#include "platform/services/workspace.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

Workspace* g_installed = nullptr;

} // namespace

Workspace::~Workspace() = default;

Workspace* Workspace::shared()
{
    if (g_installed)
        return g_installed;
    static DesktopWorkspace desktopWorkspace;
    return &desktopWorkspace;
}

Workspace* Workspace::setShared(Workspace* workspace)
{
    Workspace* previous = g_installed;
    g_installed = workspace;
    return previous;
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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
