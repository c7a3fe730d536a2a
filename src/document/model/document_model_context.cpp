#include "document/model/document_model_context.h"

DocumentModelContext::DocumentModelContext(QObject* parent)
    : QObject(parent), m_records(Array::create()), m_categories(Array::create())
{
    m_categoryController.setMyDoc(this);
    m_recordController.setMyDoc(this);
    m_recordController.setMyCategoryArrayController(&m_categoryController);
    m_categoryMenuController.setAvoidsEmptySelection(false);

    // Both category controllers show the same array: a category added or removed through
    // one is shown by the other.
    connect(&m_categoryController, &ArrayController::contentChanged, &m_categoryMenuController,
            &ArrayController::rearrangeObjects);
    setArrays(m_records, m_categories);
}

DocumentModelContext::~DocumentModelContext()
{
    // Undo steps hold records; drop them before the controllers go.
    m_undoStack.clear();
}

void DocumentModelContext::setArrays(ArrayPtr records, ArrayPtr categories)
{
    m_records = records ? std::move(records) : Array::create();
    m_categories = categories ? std::move(categories) : Array::create();
    m_categoryController.setContent(m_categories);
    m_categoryMenuController.setContent(m_categories);
    m_recordController.setContent(m_records);
}

void DocumentModelContext::updateChangeCount(ChangeType change)
{
    if (m_locked)
        return;
    emit changeCountUpdated(int(change));
}

void DocumentModelContext::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    emit editableChanged(editable);
}

void DocumentModelContext::setFilterPredicate()
{
    if (m_filterHook)
        m_filterHook();
    else
        m_recordController.setFilterPredicate({});
}

void DocumentModelContext::showAllAndResetFilter()
{
    m_categoryString.clear();
    m_searchString.clear();
    setFilterPredicate();
}

void DocumentModelContext::beginAlertSheet(const AlertRequest& request, SheetCompletion completion)
{
    if (m_alertSheet) {
        m_alertSheet(request, std::move(completion));
        return;
    }
    const int code = AlertPresenter::shared()->runModal(request);
    if (completion)
        completion(code);
}
