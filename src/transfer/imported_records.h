#pragma once

// ImportedRecords: how a password document takes over the records an import built (the
// document's side of the hand-back, called from its justFinishedImporting).
//
// takeOver, in the records' order:
// - a record whose transient categoryNAME is not empty joins the document's first category
//   with exactly that title, or a category of that title made for it (the next record
//   naming the same title finds it); an empty or absent name gives the category a new
//   record would get (the record controller's catToAssignToNewObject);
// - categoryNAME is removed before the record joins the document's records, so it never
//   reaches a saved file;
// - the records are appended to the document's records, after those already there, whose
//   categories do not change;
// then the document is marked edited (also when no record came), the category and record
// lists are rearranged and the category menu items rebuilt.
//
// While the document is locked nothing is taken: the records are dropped and the document
// is left as it is. Time is linear in the number of records (categories are found once per
// title).

#include "platform/value/value.h"

class CategoryManagement;
class DocumentModelContext;

class ImportedRecords {
public:
    ImportedRecords() = delete;

    // Returns the number of records that joined the document.
    static qsizetype takeOver(DocumentModelContext& document, CategoryManagement* categories,
                              const ArrayPtr& records);
};
