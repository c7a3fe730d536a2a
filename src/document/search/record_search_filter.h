#pragma once

// The record table's filter: a category title chosen in the action pop-up and a search text
// typed in the search field, as one predicate for the record controller, and the plain
// text that the search-info pane shows for it.
//
// - A record passes when the category title is empty, or its category's title equals it
//   exactly (a record without a category fails), and when the search text is empty, or
//   one of the six searched fields contains it ignoring case (RecordSearchIndex; full case
//   folding, composed and decomposed forms alike). The secret fields are never searched.
// - The predicate holds the two strings as they were when it was made: the document makes
//   a new one each time either string changes, and the controller re-arranges at once.
//
// Failure rules: a null index counts as an index of its own (slower, nothing is kept);
// nothing fails.

#include "document/search/record_search_index.h"
#include "platform/controllers/array_controller.h"

#include <QString>

#include <memory>

class RecordSearchFilter {
public:
    RecordSearchFilter() = delete;

    // Whether a filter is in force: either string is non-empty (the pane is shown).
    static bool isActive(const QString& categoryString, const QString& searchString);

    // The pane's text: " category = 'C'", " search string = 'S'", or both joined by " and",
    // empty without a filter. Plain text: shown as it is, never read as markup.
    static QString filterDescription(const QString& categoryString, const QString& searchString);

    // The predicate for the record controller (ArrayController::setFilterPredicate); empty
    // (no filter) when neither string is set. The index is shared with the predicate.
    static ArrayController::FilterPredicate predicate(std::shared_ptr<RecordSearchIndex> index,
                                                      const QString& categoryString,
                                                      const QString& searchString);
    // The same filter for a whole list at once (ArrayController::FilterBatch): the index's
    // look-ups in parts on the machine's threads. Empty when neither string is set.
    static ArrayController::FilterBatch batch(std::shared_ptr<RecordSearchIndex> index,
                                              const QString& categoryString, const QString& searchString);

    // Keeps the index current with the records edited through the controller: every record
    // it reports changed (setValueForKeyPathOfSelection, objectDidChange) is folded again at
    // the next search, and the text of a record removed through it is wiped. The
    // connections end with the controller; the index is held weakly.
    static void invalidateOnEdits(ArrayController& controller,
                                  const std::shared_ptr<RecordSearchIndex>& index);
};
