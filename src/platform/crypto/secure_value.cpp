#include "platform/crypto/secure_value.h"

#include "platform/crypto/secure_bytes.h"

#include <vector>

namespace crypto {

std::size_t secureWipe(Value& root)
{
    std::size_t wiped = 0;
    // Values still to wipe; containers are entered only while this walk is their sole holder,
    // so none is entered twice and no cycle can keep the walk going.
    std::vector<Value*> pending{&root};
    std::vector<Value> held; // containers entered, released once their items are wiped
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        if (QString* s = v->mutableStringPtr()) {
            const bool owned = !s->isEmpty() && !s->data_ptr().isShared();
            if (secureWipe(*s) && owned)
                ++wiped;
        } else if (QByteArray* d = v->mutableDataPtr()) {
            const bool owned = !d->isEmpty() && !d->data_ptr().isShared();
            if (secureWipe(*d) && owned)
                ++wiped;
        } else if (ArrayPtr a = v->toArray()) {
            // Two holders now: the value and `a`.
            if (a.use_count() == 2) {
                for (Value& item : a->items())
                    pending.push_back(&item);
                held.push_back(Value(a));
            }
        } else if (v->isDictionary()) {
            DictionaryPtr d = v->toDictionary();
            if (d.use_count() == 2) {
                for (std::size_t i = 0; i < d->size(); ++i)
                    pending.push_back(&d->valueAt(i));
                held.push_back(Value(d));
            }
        }
        *v = Value();
    }
    return wiped;
}

bool setValueForKeyPathWiping(const DictionaryPtr& root, const QString& keyPath, Value v)
{
    // A share of the old value, so that it outlives its place in the dictionary; unless
    // another holder has it too, this share is the last and wipes it.
    Value old = valueForKeyPath(root, keyPath);
    if (!setValueForKeyPath(root, keyPath, std::move(v)))
        return false;
    if (old.isString() || old.isData())
        secureWipe(old);
    return true;
}

} // namespace crypto
