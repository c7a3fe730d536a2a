#pragma once

// A recording workspace for tests. It installs itself as Workspace::shared() for its
// lifetime (putting the previous one back when destroyed), records every address and
// file it is asked to open, opens nothing, and answers `answer`.

#include "platform/services/workspace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class FakeWorkspace : public Workspace {
public:
    FakeWorkspace() : m_previous(Workspace::setShared(this)) {}
    ~FakeWorkspace() override { Workspace::setShared(m_previous); }

    FakeWorkspace(const FakeWorkspace&) = delete;
    FakeWorkspace& operator=(const FakeWorkspace&) = delete;

    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return answer;
    }

    bool openFile(const QString& path) override
    {
        openedFiles.append(path);
        return answer;
    }

    QList<QUrl> openedUrls;
    QStringList openedFiles;
    bool answer = true;

private:
    Workspace* m_previous = nullptr;
};
