#pragma once

// A recording status item for tests: it shows nothing, counts installs and removals, keeps
// the last image, and click() plays the user's click (only while installed, as on the
// desktop).

#include "platform/services/status_item.h"

class FakeStatusItem : public StatusItem {
public:
    void install(const QIcon& image) override
    {
        ++installs;
        lastImage = image;
        installed = true;
    }
    void remove() override
    {
        if (installed)
            ++removals;
        installed = false;
    }
    bool isInstalled() const override { return installed; }

    void click()
    {
        if (installed)
            emit activated();
    }

    int installs = 0;
    int removals = 0;
    bool installed = false;
    QIcon lastImage;
};
