/*
 * Keeps a content array of values and shows its dictionaries as an arranged list, filtered by a
 * predicate and sorted by descriptors, with the selection held as ascending rows of that list.
 * setContent, contentDidChange and changes of filter or sort go through rearrange, which rebuilds
 * the arranged list in rebuildArranged and then finds the selected objects again by pointer
 * identity. Sorting caches the sorted dictionaries together with the content pointer and size it
 * was made from, so a filter change can reuse them. Adding, inserting and removing patch the
 * content and the arranged list in place and emit fine-grained row signals. They also drop the
 * sorted cache, so the next sorted rebuild sorts again.
 */
#include "platform/controllers/array_controller.h"

#include "platform/crypto/secure_value.h"
#include "platform/services/parallel_parts.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

namespace {

// The object a content item stands for; only dictionaries are model objects.
DictionaryPtr objectOf(const Value& item)
{
    // Other values, such as numbers or strings, give null, and every caller skips them.
    return item.isDictionary() ? item.toDictionary() : nullptr;
}

// The value at a key path whose steps were split once for a whole sort (valueForKeyPath
// splits it for every object).
Value valueAtSteps(const Dictionary& object, const QStringList& steps)
{
    // Walks one dictionary per step. For steps ["a","b"] it reads "a", which must hold a
    // dictionary, and then "b" in it. A missing key or a non-dictionary partway along gives an
    // empty Value.
    const Dictionary* current = &object;
    DictionaryPtr linked; // keeps a linked dictionary alive while it is read
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Value* value = current->find(steps[i]);
        if (!value)
            return {};
        if (i + 1 == steps.size())
            return *value;
        linked = value->toDictionary();
        if (!linked)
            return {};
        current = linked.get();
    }
    // Reached only when there are no steps.
    return {};
}

// Below this many objects a part of a sort, or of filling the arranged list, would cost more
// than it saves.
constexpr std::size_t kObjectsPerSortPart = 4096;
constexpr std::size_t kObjectsPerArrangePart = 8192;

// A stable sort of the items in parts at once: each part sorted by a thread of its own, then
// neighbouring runs merged, pairs at once, until one run is left. Merging takes from the
// earlier run on ties, so the whole stays stable.
template <typename Less>
void stableSortInParts(std::vector<std::size_t>& items, std::size_t parts, Less less)
{
    const std::size_t n = items.size();
    if (parts <= 1) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    // bounds[part] and bounds[part + 1] delimit each part, so the parts sort disjoint ranges with
    // no locking.
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t part = 0; part <= parts; ++part)
        bounds[part] = ParallelParts::begin(n, parts, part);
    ParallelParts::run(parts, [&](std::size_t part) {
        std::stable_sort(items.begin() + std::ptrdiff_t(bounds[part]),
                         items.begin() + std::ptrdiff_t(bounds[part + 1]), less);
    });
    std::vector<std::size_t> merged(n);
    // Each round merges runs in pairs into the other buffer and keeps the start of each pair's
    // first run. With 5 runs the bounds shrink from 6 entries to 4, then 3, then 2, when one run
    // is left.
    while (bounds.size() > 2) {
        const std::size_t runs = bounds.size() - 1;
        std::vector<std::size_t> next;
        for (std::size_t run = 0; run < runs; run += 2)
            next.push_back(bounds[run]);
        next.push_back(n);
        ParallelParts::run((runs + 1) / 2, [&](std::size_t pair) {
            const std::size_t first = bounds[2 * pair];
            // An odd last run has no partner. With runs = 5 and pair = 2, middle and last are both
            // bounds[5], so the merge only copies that run across.
            const std::size_t middle = bounds[std::min(2 * pair + 1, runs)];
            const std::size_t last = bounds[std::min(2 * pair + 2, runs)];
            std::merge(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(middle),
                       items.begin() + std::ptrdiff_t(middle), items.begin() + std::ptrdiff_t(last),
                       merged.begin() + std::ptrdiff_t(first), less);
        });
        // Every position of merged is written in a round, so swapping buffers is enough. No copy
        // back is needed.
        items.swap(merged);
        bounds = std::move(next);
    }
}

// Row numbers paired with the objects at those rows, so either kind of change, rows shifting or
// other objects under the same rows, compares unequal. Every row must be below arranged.size().
std::vector<std::pair<qsizetype, Dictionary*>> selectionSignature(const std::vector<qsizetype>& rows,
                                                                  const std::vector<DictionaryPtr>& arranged)
{
    std::vector<std::pair<qsizetype, Dictionary*>> signature;
    signature.reserve(rows.size());
    for (qsizetype row : rows)
        signature.emplace_back(row, arranged[std::size_t(row)].get());
    return signature;
}

} // namespace

ArrayController::ArrayController(QObject* parent) : QObject(parent) {}

ArrayController::~ArrayController() = default;

// ---------------------------------------------------------------- content

void ArrayController::setContent(ArrayPtr content)
{
    m_content = std::move(content);
    invalidateSortedContent();
    // rearrangeObjects does not reuse the sorted cache, so a new content is always sorted again.
    rearrangeObjects();
}

void ArrayController::contentDidChange()
{
    // For a content edited in place by a caller; the cache is not reused, so sorting is redone.
    rearrangeObjects();
}

qsizetype ArrayController::contentIndexOf(const DictionaryPtr& object) const
{
    // Linear search by pointer identity; the first matching item wins.
    if (!m_content || !object)
        return -1;
    const auto& items = m_content->items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].isDictionary() && items[i].toDictionary() == object)
            return qsizetype(i);
    return -1;
}

// ---------------------------------------------------------------- arranged objects

DictionaryPtr ArrayController::arrangedObjectAt(qsizetype index) const
{
    if (index < 0 || index >= arrangedCount())
        return nullptr;
    return m_arranged[std::size_t(index)];
}

qsizetype ArrayController::arrangedIndexOf(const DictionaryPtr& object) const
{
    if (!object)
        return -1;
    const auto it = std::find(m_arranged.begin(), m_arranged.end(), object);
    return it == m_arranged.end() ? -1 : qsizetype(it - m_arranged.begin());
}

void ArrayController::setFilterPredicate(FilterPredicate predicate, FilterBatch batch)
{
    m_filter = std::move(predicate);
    // A batch filter is kept only with a predicate; clearing the predicate drops both.
    m_filterBatch = m_filter ? std::move(batch) : FilterBatch();
    // A filter change alone leaves the order as it was, so the cached sorted content may be reused
    // if still current.
    rearrange(true);
}

void ArrayController::setSortDescriptors(QList<SortDescriptor> descriptors)
{
    // The same rule again over a content still sorted by it (the order restored at an unlock
    // that the content already came in) does not sort again.
    const bool same = descriptors == m_sortDescriptors;
    m_sortDescriptors = std::move(descriptors);
    // Different descriptors pass false, which forces a fresh sort.
    rearrange(same);
}

void ArrayController::invalidateSortedContent()
{
    m_sortedContentValid = false;
    m_sortedContent.clear();
    // shrink_to_fit gives back the memory, not only the references.
    m_sortedContent.shrink_to_fit();
}

int ArrayController::compareValues(const Value& a, const Value& b, Comparison comparison,
                                   const QCollator* collator)
{
    // Without a collator the default QLocale is used.
    return SortKeys::compareValues(a, b, comparison, collator ? collator->locale() : QLocale());
}

void ArrayController::sortContent()
{
    m_sortedContent.clear();
    // The pointer and size that rebuildArranged later compares to decide whether this cache still
    // matches the content. They are recorded even for a null content, which gives an empty valid
    // cache.
    m_sortedFrom = m_content.get();
    m_sortedFromSize = m_content ? m_content->size() : 0;
    m_sortedContentValid = true;
    if (!m_content)
        return;
    m_sortedContent.reserve(m_content->size());
    // Non-dictionary items are left out of the sorted list.
    for (const Value& item : *m_content)
        if (DictionaryPtr object = objectOf(item))
            m_sortedContent.push_back(std::move(object));

    // Every sort key is read and made once, a large content in parts at once; then row numbers
    // are sorted, and ties keep the content order.
    const std::size_t n = m_sortedContent.size();
    const std::size_t k = std::size_t(m_sortDescriptors.size());
    const std::size_t parts = ParallelParts::countFor(n, kObjectsPerSortPart);
    std::vector<SortKeys> keys;
    keys.reserve(k);
    for (std::size_t d = 0; d < k; ++d) {
        // A key path such as "address.city" gives the steps ["address","city"], split once per
        // descriptor.
        const QStringList steps = m_sortDescriptors[qsizetype(d)].keyPath.split(u'.');
        std::vector<Value> values(n);
        ParallelParts::forEachItem(
            n, parts, [&](std::size_t i) { values[i] = valueAtSteps(*m_sortedContent[i], steps); });
        keys.emplace_back(values, m_sortDescriptors[qsizetype(d)].comparison);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // The first descriptor that differs decides, and a descending one has its result negated. With
    // name ascending then age descending, equal names and ages 30 and 40 give c = -1, negated to
    // 1, so 40 comes first. Full ties return false and keep content order.
    stableSortInParts(order, parts, [&](std::size_t x, std::size_t y) {
        for (std::size_t d = 0; d < k; ++d) {
            int c = keys[d].compare(x, y);
            if (!m_sortDescriptors[qsizetype(d)].ascending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    std::vector<DictionaryPtr> sorted;
    sorted.reserve(n);
    // Moving leaves empty pointers in m_sortedContent, which the assignment below replaces whole.
    for (std::size_t i : order)
        sorted.push_back(std::move(m_sortedContent[i]));
    m_sortedContent = std::move(sorted);
}

void ArrayController::rebuildArranged(bool reuseSortedContent)
{
    // The objects that pass, in order; the filter sees each object where it is held.
    std::vector<const DictionaryPtr*> passed;
    // Without descriptors the content order is used directly and no sorted cache is kept. The
    // pointers in passed then point into the content's own items.
    if (m_sortDescriptors.isEmpty()) {
        invalidateSortedContent();
        if (m_content) {
            passed.reserve(m_content->size());
            for (const Value& item : *m_content)
                if (const DictionaryPtr* object = item.dictionaryPtr();
                    object && *object && (!m_filter || m_filter(*object)))
                    passed.push_back(object);
        }
    } else {
        // The cache counts as current only when reuse was asked for, it is valid, and the content
        // pointer and size match those sortContent recorded.
        const bool current = reuseSortedContent && m_sortedContentValid && m_sortedFrom == m_content.get()
                             && m_sortedFromSize == (m_content ? m_content->size() : 0);
        if (!current)
            sortContent();
        passed.reserve(m_sortedContent.size());
        // The batch filter gets the whole sorted list at once and gives one flag per object.
        // Objects past the end of a short flag vector do not pass.
        if (m_filterBatch) {
            std::vector<std::uint8_t> passes;
            m_filterBatch(m_sortedContent, passes);
            for (std::size_t i = 0; i < m_sortedContent.size() && i < passes.size(); ++i)
                if (passes[i])
                    passed.push_back(&m_sortedContent[i]);
        } else {
            for (const DictionaryPtr& object : m_sortedContent)
                if (!m_filter || m_filter(object))
                    passed.push_back(&object);
        }
    }
    // The list shown before is let go of and the new one filled in parts at once: a large list
    // is mostly counting references, each in an object of its own.
    std::vector<DictionaryPtr> previous = std::exchange(m_arranged, {});
    const std::size_t releaseParts = ParallelParts::countFor(previous.size(), kObjectsPerArrangePart);
    ParallelParts::forEachItem(previous.size(), releaseParts, [&](std::size_t i) { previous[i].reset(); });
    // Sizing first lets each thread assign its own slots. passed points into the content or the
    // sorted cache, which must not change until this copy is done.
    m_arranged.resize(passed.size());
    const std::size_t fillParts = ParallelParts::countFor(passed.size(), kObjectsPerArrangePart);
    ParallelParts::forEachItem(passed.size(), fillParts, [&](std::size_t i) { m_arranged[i] = *passed[i]; });
}

void ArrayController::rearrangeObjects()
{
    rearrange(false);
}

void ArrayController::rearrange(bool reuseSortedContent)
{
    // Taken before the rebuild, since the old row numbers mean nothing in the new list.
    const auto before = selectionSignature(m_selection, m_arranged);
    std::vector<DictionaryPtr> selectedBefore = selectedObjects();

    emit arrangedObjectsAboutToBeReset();
    rebuildArranged(reuseSortedContent);

    // Find the selected objects again by identity.
    m_selection.clear();
    if (!selectedBefore.empty()) {
        QHash<const Dictionary*, qsizetype> rowOf;
        // For more than four selected objects a pointer-to-row hash is built once. Fewer are each
        // found with a linear scan.
        if (selectedBefore.size() > 4) {
            rowOf.reserve(qsizetype(m_arranged.size()));
            for (std::size_t i = 0; i < m_arranged.size(); ++i)
                rowOf.insert(m_arranged[i].get(), qsizetype(i));
        }
        for (const DictionaryPtr& object : selectedBefore) {
            const qsizetype row = rowOf.isEmpty() ? arrangedIndexOf(object) : rowOf.value(object.get(), -1);
            if (row >= 0)
                m_selection.push_back(row);
        }
        // Kept ascending and free of duplicates, as setSelectionIndexes keeps it.
        std::sort(m_selection.begin(), m_selection.end());
        m_selection.erase(std::unique(m_selection.begin(), m_selection.end()), m_selection.end());
    }
    if (m_selection.empty() && m_avoidsEmptySelection && !m_arranged.empty())
        m_selection.push_back(0);
    emit arrangedObjectsReset();

    // selectionChanged is emitted only when the row and object pairs differ from before the
    // rebuild.
    if (selectionSignature(m_selection, m_arranged) != before)
        emit selectionChanged();
}

// ---------------------------------------------------------------- selection

qsizetype ArrayController::selectionIndex() const
{
    // The lowest selected row, since the selection is kept sorted.
    return m_selection.empty() ? kNoSelection : m_selection.front();
}

std::vector<DictionaryPtr> ArrayController::selectedObjects() const
{
    std::vector<DictionaryPtr> objects;
    objects.reserve(m_selection.size());
    for (qsizetype row : m_selection)
        objects.push_back(m_arranged[std::size_t(row)]);
    return objects;
}

DictionaryPtr ArrayController::firstSelectedObject() const
{
    return m_selection.empty() ? nullptr : m_arranged[std::size_t(m_selection.front())];
}

DictionaryPtr ArrayController::lastSelectedObject() const
{
    return m_selection.empty() ? nullptr : m_arranged[std::size_t(m_selection.back())];
}

// Rows are taken as given; callers have already checked, sorted and deduplicated them.
void ArrayController::applySelection(std::vector<qsizetype> rows)
{
    const auto before = selectionSignature(m_selection, m_arranged);
    m_selection = std::move(rows);
    if (selectionSignature(m_selection, m_arranged) != before)
        emit selectionChanged();
}

void ArrayController::setSelectionIndexes(std::vector<qsizetype> rows)
{
    // With four rows shown, {5, -1, 2, 2} becomes {2}.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](qsizetype r) { return r < 0 || r >= arrangedCount(); }),
               rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // An empty request under avoidsEmptySelection keeps the current selection, or selects row 0
    // when there is none.
    if (rows.empty() && m_avoidsEmptySelection && !m_arranged.empty()) {
        if (!m_selection.empty())
            return; // keep the selection the list has
        rows.push_back(0);
    }
    applySelection(std::move(rows));
}

void ArrayController::setSelectionIndex(qsizetype row)
{
    setSelectionIndexes(row == kNoSelection ? std::vector<qsizetype>{} : std::vector<qsizetype>{row});
}

void ArrayController::setSelectedObjects(const std::vector<DictionaryPtr>& objects)
{
    std::vector<qsizetype> rows;
    for (const DictionaryPtr& object : objects) {
        const qsizetype row = arrangedIndexOf(object);
        if (row >= 0)
            rows.push_back(row);
    }
    setSelectionIndexes(std::move(rows));
}

void ArrayController::setAvoidsEmptySelection(bool on)
{
    m_avoidsEmptySelection = on;
    // Turning the setting on may select row 0 at once.
    ensureSelectionIfRequired();
}

void ArrayController::ensureSelectionIfRequired()
{
    if (m_selection.empty() && m_avoidsEmptySelection && !m_arranged.empty())
        applySelection({0});
}

// ---------------------------------------------------------------- changes

DictionaryPtr ArrayController::newObject()
{
    return Dictionary::create();
}

void ArrayController::addObject(const DictionaryPtr& object)
{
    if (!object)
        return;
    if (!m_content)
        m_content = Array::create();
    // Appended to both lists without filtering or sorting; it shows at the end until the next
    // rearrange.
    m_content->append(Value(object));
    invalidateSortedContent();
    const int row = int(m_arranged.size());
    emit arrangedObjectsAboutToBeInserted(row, row);
    m_arranged.push_back(object);
    emit arrangedObjectsInserted(row, row);
    emit contentChanged();
    // Existing selected rows stay valid, since the new row comes after all of them.
    if (m_selectsInsertedObjects)
        applySelection({row});
    else
        ensureSelectionIfRequired();
}

void ArrayController::insertObjectAtArrangedObjectIndex(const DictionaryPtr& object, qsizetype row)
{
    if (!object)
        return;
    if (!m_content)
        m_content = Array::create();
    // A row of -3 becomes 0; one past the count appends.
    row = std::clamp<qsizetype>(row, 0, arrangedCount());

    // In the content the object follows the row shown above it, so that a later rearrange
    // without sorting shows it in the same place.
    qsizetype contentIndex = qsizetype(m_content->size());
    // With arranged rows [B, D] and content [A, B, C, D], inserting at row 1 finds B at content
    // index 1 and puts the object at 2. When no neighbour is found in the content, it goes at the
    // end.
    if (row > 0) {
        const qsizetype above = contentIndexOf(m_arranged[std::size_t(row - 1)]);
        if (above >= 0)
            contentIndex = above + 1;
    } else if (!m_arranged.empty()) {
        const qsizetype below = contentIndexOf(m_arranged.front());
        if (below >= 0)
            contentIndex = below;
    }
    m_content->insert(std::size_t(contentIndex), Value(object));
    invalidateSortedContent();

    emit arrangedObjectsAboutToBeInserted(int(row), int(row));
    m_arranged.insert(m_arranged.begin() + row, object);
    emit arrangedObjectsInserted(int(row), int(row));
    emit contentChanged();

    std::vector<qsizetype> shifted;
    if (m_selectsInsertedObjects) {
        shifted.push_back(row);
    } else {
        // Rows at or after the insert move down by one. Selection {1, 3} with an insert at 2
        // becomes {1, 4}.
        for (qsizetype r : m_selection)
            shifted.push_back(r >= row ? r + 1 : r);
    }
    applySelection(std::move(shifted));
    // Row 0 is selected when the selection came out empty and may not be.
    ensureSelectionIfRequired();
}

void ArrayController::removeObject(const DictionaryPtr& object)
{
    const qsizetype contentIndex = contentIndexOf(object);
    // Only objects held in the content are removed, found by identity.
    if (contentIndex < 0)
        return;
    m_content->removeAt(std::size_t(contentIndex));
    invalidateSortedContent();

    // A filtered-out object is removed from the content only, and no row signals are sent.
    const qsizetype row = arrangedIndexOf(object);
    if (row >= 0) {
        const auto before = selectionSignature(m_selection, m_arranged);
        std::vector<qsizetype> rows;
        bool removedSelected = false;
        // With selection {1, 3, 5}, removing row 3 gives {1, 4} and marks the removed row as
        // selected.
        for (qsizetype r : m_selection) {
            if (r == row)
                removedSelected = true;
            else
                rows.push_back(r > row ? r - 1 : r);
        }
        emit arrangedObjectsAboutToBeRemoved(int(row), int(row));
        m_arranged.erase(m_arranged.begin() + row);
        // The selection is updated while the row is gone but before listeners hear of the removal.
        m_selection = std::move(rows);
        emit arrangedObjectsRemoved(int(row), int(row));
        // The row that took the removed one's place (or the new last row) is selected.
        if (removedSelected && m_selection.empty() && m_avoidsEmptySelection && !m_arranged.empty())
            m_selection.push_back(std::min(row, arrangedCount() - 1));
        // Compare against the rows as they would have been, so that shifting alone is
        // still reported (the table's rows moved).
        if (selectionSignature(m_selection, m_arranged) != before)
            emit selectionChanged();
    }
    emit contentChanged();
}

void ArrayController::remove()
{
    const std::vector<DictionaryPtr> selected = selectedObjects();
    // The objects are copied first because each removal rewrites m_selection. Going from the last
    // row up leaves the others selected, so only the final removal can empty the selection, and
    // the row that moves into its place is then selected.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        removeObject(*it);
}

void ArrayController::setValueForKeyPathOfSelection(const QString& keyPath, const Value& value)
{
    // Changed values may be sort keys, so the cache is dropped; the shown order stays until a
    // rearrange.
    if (!m_selection.empty())
        invalidateSortedContent();
    for (qsizetype row : m_selection) {
        crypto::setValueForKeyPathWiping(m_arranged[std::size_t(row)], keyPath, value);
        emit objectValuesChanged(m_arranged[std::size_t(row)]);
        emit arrangedObjectsDataChanged(int(row), int(row));
    }
}

void ArrayController::objectDidChange(const DictionaryPtr& object)
{
    // The cache is dropped even for an object not shown. A null object finds no row, so only
    // content-level state changes.
    invalidateSortedContent();
    if (object)
        emit objectValuesChanged(object);
    const qsizetype row = arrangedIndexOf(object);
    if (row >= 0)
        emit arrangedObjectsDataChanged(int(row), int(row));
}
