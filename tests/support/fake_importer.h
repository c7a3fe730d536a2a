#pragma once

// A requester of imports for tests that only records: how often the manager handed back,
// and whether it may take records (set canTake to refuse, as a locked document does).

#include "transfer/qximporter.h"

#include <QObject>

class FakeImporter : public QObject, public QXImporter {
    Q_OBJECT
    Q_INTERFACES(QXImporter)

public:
    bool canTakeImportedRecords() const override { return canTake; }
    void justFinishedImporting() override { ++handBacks; }

    bool canTake = true;
    int handBacks = 0;
};
