#pragma once

// Scripted open and save panels for tests. Installs itself as FilePanels::shared() for
// its lifetime and answers from queues; an empty queue answers "cancelled". Every call's
// options are recorded.

#include "platform/ui/file_panels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class FakeFilePanels : public FilePanels {
public:
    FakeFilePanels() : m_previous(FilePanels::setShared(this)) {}
    ~FakeFilePanels() override { FilePanels::setShared(m_previous); }

    FakeFilePanels(const FakeFilePanels&) = delete;
    FakeFilePanels& operator=(const FakeFilePanels&) = delete;

    QStringList runOpenPanel(const OpenPanelOptions& options) override
    {
        openRequests.append(options);
        if (whileOpen)
            whileOpen(options); // what the user does in the panel (its accessory view)
        return openAnswers.isEmpty() ? QStringList() : openAnswers.takeFirst();
    }
    QString runSavePanel(const SavePanelOptions& options) override
    {
        saveRequests.append(options);
        if (whileSaving)
            whileSaving(options); // what the user does in the panel (its accessory view)
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }

    std::function<void(const OpenPanelOptions&)> whileOpen;
    std::function<void(const SavePanelOptions&)> whileSaving;
    QList<QStringList> openAnswers;
    QStringList saveAnswers;
    QList<OpenPanelOptions> openRequests;
    QList<SavePanelOptions> saveRequests;

private:
    FilePanels* m_previous = nullptr;
};
