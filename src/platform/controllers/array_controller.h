#pragma once

// A controller over a list of model objects (string-keyed dictionaries): the content, the
// arranged objects (the content filtered and sorted) and a selection.
//
// - Objects are shared with the content array and compared by identity, never by value:
//   two records with the same fields are two rows.
// - The arranged objects are recomputed only by rearrangeObjects() and by changes of the
//   content, the filter or the sort descriptors. Editing a value of a shown object does
//   not move it: a row being edited stays where it is until the next rearrange.
// - The selection is kept by identity across rearranges. Inserted objects are selected.
//   While avoidsEmptySelection is on (the default), a non-empty list always has a
//   selection: removing the selected row selects its neighbour.
// - Signals follow the begin/end pattern of item models, so a table model can forward
//   them (see ArrayControllerTableModel).
// - Sorting reads each object's sort keys once per sort (SortKeys: a total order over every
//   kind of value; text through collation keys). The whole content is kept sorted, so that
//   a change of the filter alone only walks that order (one keystroke in a search field
//   does not sort again). Any change of the content, of the sort descriptors, or of an
//   object told through objectDidChange / setValueForKeyPathOfSelection, and every
//   rearrangeObjects(), sorts afresh; the same sort descriptors set again do not.
// - A large content is sorted in parts on the machine's threads (ParallelParts), the objects
//   only read meanwhile.

#include "platform/controllers/sort_keys.h"
#include "platform/value/value.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QCollator;

class ArrayController : public QObject {
    Q_OBJECT

public:
    using Comparison = TextComparison;

    // One sort rule. Objects without a value at the key path come before every object
    // with one when ascending (after them when descending).
    struct SortDescriptor {
        QString keyPath;
        bool ascending = true;
        Comparison comparison = Comparison::Compare;

        friend bool operator==(const SortDescriptor&, const SortDescriptor&) = default;
    };

    using FilterPredicate = std::function<bool(const DictionaryPtr&)>;
    // The same filter's answer for a whole list at once: passes[i] (1 or 0) for objects[i]. It
    // must answer as its predicate does; it is asked instead of it over the sorted content.
    using FilterBatch =
        std::function<void(const std::vector<DictionaryPtr>& objects, std::vector<std::uint8_t>& passes)>;

    static constexpr qsizetype kNoSelection = -1;

    explicit ArrayController(QObject* parent = nullptr);
    ~ArrayController() override;

    // ---- content
    // The array the controller works on (shared with its owner; items that are not
    // dictionaries are ignored). A null content is an empty list.
    void setContent(ArrayPtr content);
    const ArrayPtr& content() const { return m_content; }
    // Call after the content array was changed by someone else: rearranges.
    void contentDidChange();
    // Whether the object (by identity) is in the content, shown or not.
    bool containsObject(const DictionaryPtr& object) const { return contentIndexOf(object) >= 0; }

    // ---- arranged objects
    const std::vector<DictionaryPtr>& arrangedObjects() const { return m_arranged; }
    qsizetype arrangedCount() const { return qsizetype(m_arranged.size()); }
    DictionaryPtr arrangedObjectAt(qsizetype index) const;
    // The row of an object, by identity; -1 when it is not shown.
    qsizetype arrangedIndexOf(const DictionaryPtr& object) const;

    // Empty function: no filter. Re-arranges without sorting again when the sorted content
    // is still current. The batch (optional) is the predicate's answer for many objects at once.
    void setFilterPredicate(FilterPredicate predicate, FilterBatch batch = {});
    bool hasFilterPredicate() const { return bool(m_filter); }
    void setSortDescriptors(QList<SortDescriptor> descriptors);
    const QList<SortDescriptor>& sortDescriptors() const { return m_sortDescriptors; }
    // Applies the filter and the sort descriptors to the content again.
    void rearrangeObjects();

    // ---- selection (indexes into the arranged objects, ascending)
    const std::vector<qsizetype>& selectionIndexes() const { return m_selection; }
    // The first selected row, or kNoSelection.
    qsizetype selectionIndex() const;
    std::vector<DictionaryPtr> selectedObjects() const; // in row order
    DictionaryPtr firstSelectedObject() const;
    DictionaryPtr lastSelectedObject() const;
    bool hasSelection() const { return !m_selection.empty(); }
    // Out-of-range rows are dropped. An empty selection is refused while
    // avoidsEmptySelection is on and the list is not empty (the current one stays).
    void setSelectionIndexes(std::vector<qsizetype> rows);
    void setSelectionIndex(qsizetype row);
    void setSelectedObjects(const std::vector<DictionaryPtr>& objects);

    bool avoidsEmptySelection() const { return m_avoidsEmptySelection; }
    void setAvoidsEmptySelection(bool on);
    bool selectsInsertedObjects() const { return m_selectsInsertedObjects; }
    void setSelectsInsertedObjects(bool on) { m_selectsInsertedObjects = on; }

    bool isEditable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    bool canAdd() const { return m_editable; }
    bool canInsert() const { return m_editable; }
    // Editable and something is selected.
    bool canRemove() const { return m_editable && hasSelection(); }

    // ---- changes
    // A new object of the controller's kind; not added to anything.
    virtual DictionaryPtr newObject();
    // Appends to the content and to the end of the arranged objects (shown even when the
    // filter would hide it, until the next rearrange).
    virtual void addObject(const DictionaryPtr& object);
    // Inserts at a row of the arranged objects (clamped to 0..count); in the content it
    // goes right after the object shown above it.
    virtual void insertObjectAtArrangedObjectIndex(const DictionaryPtr& object, qsizetype row);
    // Removes the object (by identity) from the content and the arranged objects.
    virtual void removeObject(const DictionaryPtr& object);
    // Removes the selected objects.
    virtual void remove();

    // Sets the value at the key path in every selected object ("selection.key" := value).
    void setValueForKeyPathOfSelection(const QString& keyPath, const Value& value);
    // Tells views that a value of the object changed (the row is redrawn, not moved).
    void objectDidChange(const DictionaryPtr& object);

    // Order of two values under a comparison: negative, 0 or positive; the order of SortKeys.
    // A missing (null) value comes first. The localized comparisons collate in the
    // collator's locale (the default locale without one).
    static int compareValues(const Value& a, const Value& b, Comparison comparison,
                             const QCollator* collator);

signals:
    void arrangedObjectsAboutToBeReset();
    void arrangedObjectsReset();
    void arrangedObjectsAboutToBeInserted(int first, int last);
    void arrangedObjectsInserted(int first, int last);
    void arrangedObjectsAboutToBeRemoved(int first, int last);
    void arrangedObjectsRemoved(int first, int last);
    void arrangedObjectsDataChanged(int first, int last);
    void selectionChanged();
    // An object was added to or removed from the content through this controller.
    void contentChanged();
    // Values of the object were changed through, or reported to, this controller
    // (setValueForKeyPathOfSelection, objectDidChange), whether the object is shown or not.
    void objectValuesChanged(const DictionaryPtr& object);

protected:
    // Index in the content of the object (by identity), or -1.
    qsizetype contentIndexOf(const DictionaryPtr& object) const;
    // Selects exactly these rows (sorted, unique), emitting selectionChanged on a change.
    void applySelection(std::vector<qsizetype> rows);

private:
    void rearrange(bool reuseSortedContent);
    void rebuildArranged(bool reuseSortedContent);
    void sortContent();
    void invalidateSortedContent();
    void ensureSelectionIfRequired();

    ArrayPtr m_content;
    std::vector<DictionaryPtr> m_arranged;
    std::vector<qsizetype> m_selection;
    FilterPredicate m_filter;
    FilterBatch m_filterBatch;
    QList<SortDescriptor> m_sortDescriptors;
    // Every object of the content in the order of the sort descriptors; current while
    // m_sortedContentValid (and made from m_sortedFrom, m_sortedFromSize items).
    std::vector<DictionaryPtr> m_sortedContent;
    bool m_sortedContentValid = false;
    const Array* m_sortedFrom = nullptr;
    std::size_t m_sortedFromSize = 0;
    bool m_avoidsEmptySelection = true;
    bool m_selectsInsertedObjects = true;
    bool m_editable = true;
};
