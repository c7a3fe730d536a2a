#pragma once

// The application delegate the program uses, with its delayed start-up actions and its
// quitting recorded instead of run, and no update check at launch (that check is tested with
// its own server). A test runs the delayed actions itself (runScheduled), so that nothing
// waits for a timer.

#include "shell/myappdelegate.h"

#include <functional>
#include <utility>
#include <vector>

class RecordingAppDelegate : public MyAppDelegate {
public:
    using MyAppDelegate::MyAppDelegate;

    std::vector<std::pair<int, std::function<void()>>> scheduled;
    int quitRequests = 0;
    int launchUpdateChecks = 0;

    void runScheduled()
    {
        auto pending = std::move(scheduled);
        scheduled.clear();
        for (auto& [ms, action] : pending)
            action();
    }

protected:
    void scheduleOneShot(int milliseconds, std::function<void()> action) override
    {
        scheduled.emplace_back(milliseconds, std::move(action));
    }
    void quitApplication() override { ++quitRequests; }
    void startUpdateCheckAtLaunch() override { ++launchUpdateChecks; }
};
