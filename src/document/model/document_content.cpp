#include "document/model/document_content.h"

#include "platform/archive/lookup_tables.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/services/parallel_parts.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

DocumentContent::DocumentContent(QObject* parent)
    : QObject(parent), m_records(Array::create()), m_categories(Array::create()), m_emails(Array::create())
{
}

namespace {

// Texts a part of a wipe takes, and records a part of a release: below this many, a thread
// costs more than it saves.
constexpr std::size_t kTextsPerPart = 16384;
constexpr std::size_t kItemsPerReleasePart = 4096;

// Overwrites a text or data value that no other value shares; false, leaving it as it is, when
// it is shared (or is no buffer of its own).
bool wipeIfSoleHolder(Value& v)
{
    if (QString* s = v.mutableStringPtr()) {
        if (s->data_ptr().isShared())
            return false;
        crypto::secureWipe(*s);
    } else if (QByteArray* d = v.mutableDataPtr()) {
        if (d->data_ptr().isShared())
            return false;
        crypto::secureWipe(*d);
    }
    return true;
}

// Frees an array that nothing else holds in parallel parts, each freeing its items' memory; an
// item that something else holds is only let go of.
void releaseInParts(ArrayPtr array)
{
    if (!array || array.use_count() != 1)
        return;
    std::vector<Value>& items = array->items();
    const std::size_t parts = ParallelParts::countFor(items.size(), kItemsPerReleasePart);
    ParallelParts::run(parts, [&](std::size_t part) {
        const std::size_t end = ParallelParts::begin(items.size(), parts, part + 1);
        for (std::size_t i = ParallelParts::begin(items.size(), parts, part); i < end; ++i)
            items[i] = Value();
    });
}

void wipeText(Value& v)
{
    if (QString* s = v.mutableStringPtr())
        crypto::secureWipe(*s);
    else if (QByteArray* d = v.mutableDataPtr())
        crypto::secureWipe(*d);
}

} // namespace

// Overwrites, in place, every text and data buffer of the given arrays that no one else shares
// (secureWipe leaves a shared buffer to its other holder): the record and category fields,
// their colour dictionaries, the e-mail entries. Each container is visited once; links (a
// record's category) are not followed, so the walk ends. The arrays are being let go, so
// their texts are wiped even where a container is still referenced elsewhere (an arranged
// list about to be rebuilt): what is left there reads as empty.
void DocumentContent::wipeTexts(std::initializer_list<ArrayPtr> roots)
{
    // The walk finds each text once and changes no container, so every container it reaches
    // stays alive through the roots until the texts are wiped.
    std::vector<Value*> pending;
    std::vector<Value*> texts;
    std::size_t items = 0;
    for (const ArrayPtr& root : roots)
        items += root ? root->size() : 0;
    // The containers entered, by address: a flat table rather than a node-based set, which
    // would allocate (and free) one node per record of the document it wipes.
    plist::IntTable visited;
    visited.reserve(items + roots.size());
    const auto enter = [&visited](const void* container) {
        return !visited.findOrInsert(reinterpret_cast<std::uintptr_t>(container), 0);
    };
    pending.reserve(items + 1024);
    // The first root is walked first and its items in order, each item's texts together, so
    // that a part wipes texts that were made together (and so sit together in memory).
    for (auto root = std::rbegin(roots); root != std::rend(roots); ++root) {
        if (*root && enter(root->get())) {
            for (auto item = (*root)->items().rbegin(); item != (*root)->items().rend(); ++item)
                pending.push_back(&*item);
        }
    }
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        if (v->isString() || v->isData()) {
            texts.push_back(v);
        } else if (const ArrayPtr* a = v->arrayPtr()) {
            if (enter(a->get())) {
                for (Value& item : (*a)->items())
                    pending.push_back(&item);
            }
        } else if (const DictionaryPtr* d = v->dictionaryPtr()) {
            if (enter(d->get())) {
                for (std::size_t i = 0; i < (*d)->size(); ++i)
                    pending.push_back(&(*d)->valueAt(i));
            }
        }
    }

    // A text that one value alone holds is reached through that value only, so parts can
    // wipe such texts at once. Shared ones are wiped afterwards in turn: each holder but the
    // last lets go, and the last overwrites.
    const std::size_t parts = ParallelParts::countFor(texts.size(), kTextsPerPart);
    std::vector<std::vector<Value*>> shared(parts);
    ParallelParts::run(parts, [&](std::size_t part) {
        const std::size_t end = ParallelParts::begin(texts.size(), parts, part + 1);
        for (std::size_t i = ParallelParts::begin(texts.size(), parts, part); i < end; ++i)
            if (!wipeIfSoleHolder(*texts[i]))
                shared[part].push_back(texts[i]);
    });
    for (const std::vector<Value*>& list : shared)
        for (Value* v : list)
            wipeText(*v);
}

DocumentContent::~DocumentContent()
{
    crypto::secureWipe(m_password);
    // A document that closes unlocked takes its texts with it.
    wipeTexts({m_records, m_categories, m_emails});
    // The categories hold the records too: they go first, so that the records are freed by
    // the parts that let go of them.
    m_categories.reset();
    releaseInParts(std::move(m_records));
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
    categories.reset(); // it holds the records too
    releaseInParts(std::move(records));
}
