#pragma once
#include "document/model/doc.h"
// #include "shell/menu.h" is only mentioned here
