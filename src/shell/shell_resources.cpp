#include "shell/shell_resources.h"

#include <QtGlobal>

// Outside any namespace: the registration function's name is global.
static void registerKeymoraResources()
{
    Q_INIT_RESOURCE(keymora);
}

void ensureShellResources()
{
    static const bool registered = (registerKeymoraResources(), true);
    Q_UNUSED(registered);
}
