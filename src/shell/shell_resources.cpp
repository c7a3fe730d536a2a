/*
 * Registers the compiled-in resource bundle once, and builds the window icon from the theme,
 * falling back to the bundled images.
 */
#include "shell/shell_resources.h"

#include <QIcon>
#include <QSize>
#include <QString>
#include <QtGlobal>

// Outside any namespace: the registration function's name is global.
static void registerKeymoraResources()
{
    Q_INIT_RESOURCE(keymora);
}

void ensureShellResources()
{
    // A function-local static runs its initializer only once, so repeated calls skip the
    // registration; the comma expression makes the call part of that initializer.
    static const bool registered = (registerKeymoraResources(), true);
    Q_UNUSED(registered);
}

QIcon applicationIcon()
{
    ensureShellResources();
    QIcon builtIn;
    // Each image is added with its own pixel size, so QIcon can pick the closest one for a
    // requested size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/keymora-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("keymora"), builtIn);
}
