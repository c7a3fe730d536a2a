#pragma once

// Handing addresses and files to the desktop: web pages to the browser, "mailto:"
// addresses to the mail client, files to the viewer for their type.
//
// Everything goes to QDesktopServices (xdg-open and the desktop portals on Linux); no
// address or path ever passes through a shell. Code reaches the desktop only through
// Workspace::shared(), so that tests can install a recording workspace.

#include "platform/shared_instance.h"

#include <QString>
#include <QUrl>

// The workspace in use is Workspace::shared(): the one installed by setShared, else the
// desktop one (see platform/shared_instance.h).
class Workspace : public SharedInstance<Workspace> {
public:
    virtual ~Workspace();

    // Opens an address with the user's handler for its scheme. False when the address
    // is empty or invalid, or the desktop refused it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens a local file with the user's application for its type. False when the path
    // is empty or names no existing file, or the desktop refused it.
    virtual bool openFile(const QString& path) = 0;

private:
    friend SharedInstance<Workspace>;
    static Workspace* defaultShared();
};

class DesktopWorkspace : public Workspace {
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
};
