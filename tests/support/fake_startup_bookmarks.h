#pragma once

// Bookmarks for tests: data is "bm:" followed by the path it records; what it resolves to
// (by default that path) can be scripted per data;
// resolutions can be scripted per data; access is granted to the paths in `granted`.
// Every start and stop of access is logged so that tests can see it balanced.

#include "shell/startup_bookmarks.h"

#include <QHash>
#include <QSet>
#include <QStringList>

class FakeStartupBookmarks : public StartupBookmarks {
public:
    FakeStartupBookmarks() : m_previous(StartupBookmarks::setShared(this)) {}
    ~FakeStartupBookmarks() override { StartupBookmarks::setShared(m_previous); }

    FakeStartupBookmarks(const FakeStartupBookmarks&) = delete;
    FakeStartupBookmarks& operator=(const FakeStartupBookmarks&) = delete;

    static QByteArray dataFor(const QString& path) { return "bm:" + path.toUtf8(); }

    Resolution urlForBookmark(const QByteArray& data) override
    {
        resolved << data;
        if (scripted.contains(data))
            return scripted.value(data);
        if (!data.startsWith("bm:"))
            return {};
        return {true, QString::fromUtf8(data.mid(3)), false};
    }
    QString recordedPath(const QByteArray& data) override
    {
        return data.startsWith("bm:") ? QString::fromUtf8(data.mid(3)) : QString();
    }
    QByteArray bookmarkForURL_RW(const QString& path) override
    {
        made << path;
        activeWhileMaking << active;
        return failMaking ? QByteArray() : dataFor(path + renamedSuffix);
    }
    bool startAccessingSecurityScopedResource(const QString& path) override
    {
        if (!granted.contains(path))
            return false;
        ++active;
        accessLog << "start " + path;
        return true;
    }
    void stopAccessingSecurityScopedResource(const QString& path) override
    {
        --active;
        accessLog << "stop " + path;
    }

    QHash<QByteArray, Resolution> scripted;
    QSet<QString> granted;
    bool failMaking = false;
    QString renamedSuffix;       // added to the path of each bookmark made
    QList<QByteArray> resolved;
    QStringList made;
    QList<int> activeWhileMaking;
    QStringList accessLog;
    int active = 0;

private:
    StartupBookmarks* m_previous = nullptr;
};
