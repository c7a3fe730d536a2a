#include "local.h"
#include "shell/menu.h"
#include "transfer/export.h"
#include "ui_Window.h"
