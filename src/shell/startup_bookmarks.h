#pragma once

// What the start-up document needs of persistent file references ("bookmarks"): data
// that is stored in the user defaults and leads back to the same file in a later run,
// also after the file was renamed.
//
// StartupBookmarks::shared() is the service in use: the one installed by setShared, else
// the toolkit's file references (see platform/shared_instance.h).

#include "platform/shared_instance.h"

#include <QByteArray>
#include <QString>

class StartupBookmarks : public SharedInstance<StartupBookmarks> {
public:
    virtual ~StartupBookmarks();

    struct Resolution {
        bool ok = false;     // the data led to a location
        QString path;        // that location (may be empty even when ok)
        bool stale = false;  // it still resolves, but should be made again
    };

    // Resolves bookmark data; no data, or data that leads nowhere, is not ok.
    virtual Resolution urlForBookmark(const QByteArray& data) = 0;
    // The path the data recorded when it was made, whether or not the file is still there;
    // empty for data that is damaged or none.
    virtual QString recordedPath(const QByteArray& data) = 0;
    // Read-write bookmark data of a location; empty when it cannot be made.
    virtual QByteArray bookmarkForURL_RW(const QString& path) = 0;

    // Access to a resolved location while it is used. Granted here when the file can be
    // read; every granted access is ended with stopAccessing.
    virtual bool startAccessingSecurityScopedResource(const QString& path);
    virtual void stopAccessingSecurityScopedResource(const QString& path);

private:
    friend SharedInstance<StartupBookmarks>;
    static StartupBookmarks* defaultShared();
};
