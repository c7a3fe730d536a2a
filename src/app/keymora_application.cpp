/*
 * Passes every event the application delivers through OutOfMemoryGuard::deliver, which runs
 * QApplication's own notify.
 */
#include "keymora_application.h"

#include "platform/ui/out_of_memory_guard.h"

KeymoraApplication::KeymoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KeymoraApplication::notify(QObject* receiver, QEvent* event)
{
    return OutOfMemoryGuard::deliver([&] { return QApplication::notify(receiver, event); });
}
