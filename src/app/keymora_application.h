#pragma once

// The application object: a QApplication that delivers every event through the out-of-memory
// guard (OutOfMemoryGuard), so that memory that runs out while one event is handled is told to
// the user and does not end the program with its documents.

#include <QApplication>

class KeymoraApplication : public QApplication {
public:
    KeymoraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
