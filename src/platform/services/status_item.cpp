/*
 * Defines the abstract status item's destructor out of line; the interface has no other code.
 */
#include "platform/services/status_item.h"

StatusItem::~StatusItem() = default;
