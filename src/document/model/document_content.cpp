#include "document/model/document_content.h"

#include "platform/archive/lookup_tables.h"
#include "platform/crypto/secure_bytes.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

DocumentContent::DocumentContent(QObject* parent)
    : QObject(parent), m_records(Array::create()), m_categories(Array::create()), m_emails(Array::create())
{
}

// Overwrites, in place, every text and data buffer of the given arrays that no one else shares
// (secureWipe leaves a shared buffer to its other holder): the record and category fields,
// their colour dictionaries, the e-mail entries. Each container is visited once; links (a
// record's category) are not followed, so the walk ends. The arrays are being let go, so
// their texts are wiped even where a container is still referenced elsewhere (an arranged
// list about to be rebuilt): what is left there reads as empty.
void DocumentContent::wipeTexts(std::initializer_list<ArrayPtr> roots)
{
    // The walk changes no container (it only empties texts and buffers), so every container it
    // reaches stays alive through the roots until it ends.
    std::vector<Value*> pending;
    std::size_t items = 0;
    for (const ArrayPtr& root : roots)
        items += root ? root->size() : 0;
    // The containers entered, by address: a flat table rather than a node-based set, which
    // would allocate (and free) one node per record of the document it wipes. Reserved up
    // front: a large block freed while the walk frees texts makes the allocator sort through
    // every small block freed so far, once per growth.
    plist::IntTable visited;
    visited.reserve(items + roots.size());
    const auto enter = [&visited](const void* container) {
        return !visited.findOrInsert(reinterpret_cast<std::uintptr_t>(container), 0);
    };
    pending.reserve(items + 1024);
    for (const ArrayPtr& root : roots) {
        if (root && enter(root.get())) {
            for (Value& item : root->items())
                pending.push_back(&item);
        }
    }
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        if (QString* s = v->mutableStringPtr()) {
            crypto::secureWipe(*s);
        } else if (QByteArray* d = v->mutableDataPtr()) {
            crypto::secureWipe(*d);
        } else if (v->isLink()) {
            continue;
        } else if (const ArrayPtr a = v->toArray()) {
            if (enter(a.get())) {
                for (Value& item : a->items())
                    pending.push_back(&item);
            }
        } else if (const DictionaryPtr d = v->toDictionary()) {
            if (enter(d.get())) {
                for (std::size_t i = 0; i < d->size(); ++i)
                    pending.push_back(&d->valueAt(i));
            }
        }
    }
}

DocumentContent::~DocumentContent()
{
    crypto::secureWipe(m_password);
    // A document that closes unlocked takes its texts with it.
    wipeTexts({m_records, m_categories, m_emails});
}

void DocumentContent::replace(ArrayPtr records, ArrayPtr categories)
{
    m_records = records ? std::move(records) : Array::create();
    m_categories = categories ? std::move(categories) : Array::create();
    emit contentReplaced();
}

void DocumentContent::setEmails(ArrayPtr entries)
{
    m_emails = entries ? std::move(entries) : Array::create();
}

void DocumentContent::setPassword(const QString& password)
{
    crypto::secureWipe(m_password);
    m_password = password;
}

void DocumentContent::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit lockChanged(locked);
}

void DocumentContent::drop()
{
    ArrayPtr records = std::exchange(m_records, nullptr);
    ArrayPtr categories = std::exchange(m_categories, nullptr);
    ArrayPtr emails = std::exchange(m_emails, Array::create());
    m_creationDate.reset();
    crypto::secureWipe(m_password);
    m_password.clear();
    // Whoever shows the arrays lets go of them first; then their texts (record passwords,
    // PINs, security values, notes...) are overwritten in place wherever the content is their
    // last holder.
    replace(nullptr, nullptr);
    wipeTexts({records, categories, emails});
}
