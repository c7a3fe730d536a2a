/*
 * Builds the context around the document's content and undo stack, making its own of each when
 * given none, and wires the controllers to them. showContent gives the content's current arrays to
 * all four controllers; it runs once here and again on every contentReplaced, so the controllers
 * follow each new set of arrays. Change count, edit mode and filtering pass through here, to
 * signals or to the window's hook.
 */
#include "document/model/document_model_context.h"

#include "platform/ui/sheets.h"

#include <QWidget>

DocumentModelContext::DocumentModelContext(QObject* parent) : DocumentModelContext(nullptr, nullptr, parent) {}

DocumentModelContext::DocumentModelContext(DocumentContent* content, QUndoStack* undoStack, QObject* parent)
    : QObject(parent), m_content(content ? content : new DocumentContent(this)),
      m_undoStack(undoStack ? undoStack : new QUndoStack(this))
{
    // The record controller reaches the clock and the change count through the context, and the
    // category controller to find a new record's category.
    m_categoryController.setMyDoc(this);
    m_recordController.setMyDoc(this);
    m_recordController.setMyCategoryArrayController(&m_categoryController);
    m_categoryMenuController.setAvoidsEmptySelection(false);

    // Both category controllers show the same array: a category added or removed through
    // one is shown by the other.
    connect(&m_categoryController, &ArrayController::contentChanged, &m_categoryMenuController,
            &ArrayController::rearrangeObjects);
    // Connected before the first showContent, so no replacement made later is missed.
    connect(m_content, &DocumentContent::contentReplaced, this, &DocumentModelContext::showContent);
    showContent();
}

DocumentModelContext::~DocumentModelContext()
{
    // Undo steps hold records; drop them before the controllers go.
    if (m_undoStack)
        m_undoStack->clear();
}

void DocumentModelContext::showContent()
{
    // Both category controllers get the same array, which the contentChanged connection above
    // relies on.
    m_categoryController.setContent(m_content->categories());
    m_categoryMenuController.setContent(m_content->categories());
    m_recordController.setContent(m_content->records());
    m_emailController.setContent(m_content->emails());
}

void DocumentModelContext::updateChangeCount(DocumentChangeType change)
{
    if (isLocked())
        return;
    emit changeCountUpdated(change);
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
    Sheets::beginAlertSheet(m_window, request, std::move(completion));
}
