#pragma once

// Wiping the secrets a Value graph holds, for a model that drops them (at lock, at close).
//
// Every string and data buffer reachable from `value`, through arrays and dictionaries that
// only this graph holds, is overwritten in place and released (secureWipe: a buffer that
// another holder shares is released, not overwritten, and stays that holder's to wipe). A
// container that something outside also holds is released without being walked: its other
// holder still uses it. Dictionary keys are names, not secrets, and opaque objects hold no
// user text; both are released as they are. Afterwards `value` is null. Never fails.

#include "platform/value/value.h"

namespace crypto {

// Returns the number of buffers overwritten (for tests).
std::size_t secureWipe(Value& value);

// Sets the value at `keyPath` below `root` as setValueForKeyPath does (false, with nothing
// changed, when the path leads nowhere), then wipes the text or data it replaced unless
// something else still holds it: an edited field lets go of its old secret.
bool setValueForKeyPathWiping(const DictionaryPtr& root, const QString& keyPath, Value v);

} // namespace crypto
