#pragma once

// The application object: a QApplication that delivers every event through the out-of-memory
// guard (OutOfMemoryGuard), so that memory that runs out while one event is handled, past the
// catches of open, save, lock and unlock, ends the program once what can be written is written
// (main() sets that last resort), rather than carry on in a toolkit left half done.

#include <QApplication>

class KeymoraApplication : public QApplication {
public:
    KeymoraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
