#pragma once
#include "document/model/doc.h"
#include "transfer/export.h"
