#pragma once
#include <QString>
#include "toolkit/strings.h"
