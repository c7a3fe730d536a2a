#pragma once
#include "toolkit/strings.h"
#include "../../shell/menu.h"
#include <vector>
