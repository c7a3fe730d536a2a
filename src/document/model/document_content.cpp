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

// Below this many items (records) a wipe is walked in one part, and a part of a release
// takes at least as many: a thread would cost more than it saves.
constexpr std::size_t kItemsForParts = 4096;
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
//
// A large content is walked by parts at once, each root's items split between them: a
// container is walked by the part that claims it first, so each text is reached by one part,
// which overwrites it when its value alone holds it. Shared texts are wiped afterwards in
// turn (each holder but the last lets go, the last overwrites), as are the containers that
// found the table of claims full.
void DocumentContent::wipeTexts(std::initializer_list<ArrayPtr> roots)
{
    std::size_t items = 0;
    for (const ArrayPtr& root : roots)
        items += root ? root->size() : 0;
    // The containers entered, by address, in a flat table reserved up front: a node-based set
    // would allocate (and free) one node per record.
    plist::ClaimTable entered;
    entered.reserve(items + roots.size() + 1024);
    const bool inParts = items >= kItemsForParts;

    struct Walk {
        std::vector<Value*> shared;   // texts other values hold too
        std::vector<Value*> deferred; // containers the table had no room for
    };
    // `alone`: no other part runs, so the table may grow rather than be full.
    const auto walkFrom = [&entered](std::vector<Value*>& pending, Walk& walk, bool alone) {
        while (!pending.empty()) {
            Value* v = pending.back();
            pending.pop_back();
            if (v->isString() || v->isData()) {
                if (!wipeIfSoleHolder(*v))
                    walk.shared.push_back(v);
                continue;
            }
            const ArrayPtr* a = v->arrayPtr();
            const DictionaryPtr* d = a ? nullptr : v->dictionaryPtr();
            const void* container = a ? static_cast<const void*>(a->get())
                                      : d ? static_cast<const void*>(d->get()) : nullptr;
            if (!container)
                continue; // a number, a date, a link...
            const auto key = reinterpret_cast<std::uintptr_t>(container);
            const plist::ClaimTable::Claim claim =
                !alone ? entered.claim(key)
                       : entered.insert(key) ? plist::ClaimTable::Claim::Claimed : plist::ClaimTable::Claim::Taken;
            switch (claim) {
            case plist::ClaimTable::Claim::Taken: break;
            case plist::ClaimTable::Claim::Full: walk.deferred.push_back(v); break;
            case plist::ClaimTable::Claim::Claimed:
                if (a) {
                    for (Value& item : (*a)->items())
                        pending.push_back(&item);
                } else {
                    for (std::size_t i = 0; i < (*d)->size(); ++i)
                        pending.push_back(&(*d)->valueAt(i));
                }
                break;
            }
        }
    };

    Walk rest;
    for (const ArrayPtr& root : roots) {
        if (!root || !entered.insert(reinterpret_cast<std::uintptr_t>(root.get())))
            continue;
        std::vector<Value>& list = root->items();
        const std::size_t parts = inParts ? ParallelParts::countFor(list.size(), 1) : 1;
        std::vector<Walk> walks(parts);
        ParallelParts::run(parts, [&](std::size_t part) {
            // In reverse, so that the walk (a stack) reaches the items in order, each one's
            // texts together: a part frees texts that were made together.
            std::vector<Value*> pending;
            const std::size_t begin = ParallelParts::begin(list.size(), parts, part);
            for (std::size_t i = ParallelParts::begin(list.size(), parts, part + 1); i > begin; --i)
                pending.push_back(&list[i - 1]);
            walkFrom(pending, walks[part], parts == 1);
        });
        for (Walk& walk : walks) {
            rest.shared.insert(rest.shared.end(), walk.shared.begin(), walk.shared.end());
            rest.deferred.insert(rest.deferred.end(), walk.deferred.begin(), walk.deferred.end());
        }
    }

    // In turn: the containers left for later (the table grows now), then the shared texts.
    std::vector<Value*> pending = std::move(rest.deferred);
    walkFrom(pending, rest, true);
    for (Value* v : rest.shared)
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
    wipeAndRelease(std::move(records), std::move(categories), std::move(emails));
}

void DocumentContent::wipeAndRelease(ArrayPtr records, ArrayPtr categories, ArrayPtr emails)
{
    wipeTexts({records, categories, emails});
    categories.reset(); // it holds the records too
    emails.reset();
    releaseInParts(std::move(records));
}

DocumentContent::Taken DocumentContent::take()
{
    Taken taken{std::exchange(m_records, nullptr), std::exchange(m_categories, nullptr),
                std::exchange(m_emails, Array::create()), std::exchange(m_creationDate, std::nullopt),
                std::exchange(m_password, QString())};
    replace(nullptr, nullptr);
    return taken;
}

void DocumentContent::give(Taken content)
{
    setPassword(content.password);
    crypto::secureWipe(content.password);
    m_creationDate = content.creationDate;
    setEmails(std::move(content.emails));
    replace(std::move(content.records), std::move(content.categories));
}
