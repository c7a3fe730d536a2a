/*
 * Carries out the document's category commands on the document context's category and record
 * controllers, and tells the window what to redraw through signals instead of touching views. Each
 * change marks the document edited through updateChangeCount. The action pop-up's category titles
 * are rebuilt either at once (synkCategorySubMenu) or once per event-loop turn after the category
 * controller reports a change, the pending flag folding a burst of changes into one rebuild.
 * Methods return quietly once the document context is gone, since it is held through a QPointer.
 */
#include "document/model/category_management.h"

#include "document/document_commands.h"
#include "platform/ui/commands.h"

#include <QTimer>

CategoryManagement::CategoryManagement(DocumentModelContext* doc, RecordManagement* records,
                                       QObject* parent)
    : QObject(parent), m_doc(doc), m_records(records)
{
    // However a category comes or goes (the editor, a new record's default category, an
    // import), the pop-up follows.
    connect(doc->categoryController(), &ArrayController::contentChanged, this,
            &CategoryManagement::deferSubMenuRebuild);
}

// ---------------------------------------------------------------- editor sheet

void CategoryManagement::editCategoriesSheet()
{
    // Without the window's sheet hooks, or while locked, the command does nothing.
    if (!m_doc || !m_doc->isDecrypted() || !m_sheet.begin)
        return;
    // The sheet may end after this object is destroyed; the guarded pointer then makes the
    // completion do nothing.
    QPointer<CategoryManagement> self(this);
    m_sheet.begin([self](int) {
        if (!self)
            return;
        self->synkCategorySubMenu();
        emit self->closeColorPanelRequested();
    });
}

void CategoryManagement::closeCategoriesSheet()
{
    if (m_sheet.end)
        m_sheet.end(kAlertDismissedReturn);
}

void CategoryManagement::addNewCategory()
{
    if (!m_doc)
        return;
    QXColoredCategoryArrayController* categories = m_doc->categoryController();
    categories->addObject(categories->newObject());
    m_doc->updateChangeCount(DocumentChangeType::Done);
    // Runs on a later event-loop turn, after the controller has taken in the new category, so the
    // scroll reaches its row.
    QTimer::singleShot(0, this, [this] {
        scrollCategoryViewToBottom();
        synkCategorySubMenu();
    });
}

AlertRequest CategoryManagement::categoryInUseRequest(const QStringList& titles)
{
    AlertRequest request;
    request.style = AlertRequest::Style::Informational;
    // Several titles are joined in quotes, for example A and B give “A”, “B”.
    if (titles.size() == 1) {
        request.messageText = QStringLiteral("The category \u201C%1\u201D is in use").arg(titles.first());
        request.informativeText =
            QStringLiteral("Records still belong to it. Give them another category first, "
                           "then remove it.");
    } else {
        request.messageText = QStringLiteral("Some categories are in use");
        request.informativeText =
            QStringLiteral("Records still belong to %1. Give them another category first, "
                           "then remove it.")
                .arg(QStringLiteral("\u201C") + titles.join(QStringLiteral("\u201D, \u201C")) +
                     QStringLiteral("\u201D"));
    }
    request.buttons = {QStringLiteral("OK")};
    return request;
}

void CategoryManagement::removeCategory()
{
    if (!m_doc)
        return;
    QXColoredCategoryArrayController* categories = m_doc->categoryController();
    // Comparing the counts tells whether anything was removed: when every selected category is in
    // use, the count stays and the document is not marked edited.
    const qsizetype before = categories->arrangedCount();
    const QStringList kept = categories->removeSelectedUnusedCategories();
    if (categories->arrangedCount() != before)
        m_doc->updateChangeCount(DocumentChangeType::Done);
    QTimer::singleShot(0, this, [this] { synkCategorySubMenu(); });
    // The alert names only the categories kept because records use them, and it has no completion.
    if (!kept.isEmpty())
        m_doc->beginAlertSheet(categoryInUseRequest(kept), {});
}

void CategoryManagement::scrollCategoryViewToBottom()
{
    emit scrollCategoryViewToBottomRequested();
}

// ---------------------------------------------------------------- record's category

void CategoryManagement::categoryWasSet(qsizetype index, const QObject* popup)
{
    if (!m_doc || !m_doc->recordController()->hasSelection())
        return;
    emit categoryColumnNeedsDisplay();
    // An index with no category there ends the call after the column redraw, and the document is
    // not marked edited.
    const DictionaryPtr category = m_doc->categoryArrayCotrollerForMenu()->arrangedObjectAt(index);
    if (!category)
        return;
    executePostCategorySet(category);
    m_doc->updateChangeCount(DocumentChangeType::Done);
    if (m_records)
        m_records->recordEdited(popup);
    emit categoryViewNeedsDisplay();
}

void CategoryManagement::executePostCategorySet(const DictionaryPtr& category)
{
    if (m_doc)
        m_doc->recordController()->setCurrentObjectAccordingToCategory(category);
}

void CategoryManagement::doSelectCatMenu(const QString& title)
{
    if (!m_doc)
        return;
    // The title becomes the category filter first, because the predicate is rebuilt from it.
    m_doc->setCategoryString(title);
    m_doc->setFilterPredicate();
}

// ---------------------------------------------------------------- redrawing

void CategoryManagement::synkNotesWithCategory()
{
    emit categoryColumnNeedsDisplay();
    emit categoryEditorNeedsDisplay();
    emit categoryViewNeedsDisplay();
    if (m_doc)
        m_doc->updateChangeCount(DocumentChangeType::Done);
}

void CategoryManagement::colorChanged()
{
    synkNotesWithCategory();
}

QStringList CategoryManagement::categorySubMenuTitles() const
{
    QStringList titles;
    if (!m_doc)
        return titles;
    for (const DictionaryPtr& category : m_doc->categoryController()->arrangedObjects())
        titles << Category::title(category);
    return titles;
}

void CategoryManagement::synkCategorySubMenu()
{
    // Clearing the flag makes a deferred rebuild already queued do nothing, so a direct rebuild is
    // not followed by a second one.
    m_subMenuRebuildPending = false;
    emit categorySubMenuChanged(categorySubMenuTitles());
}

void CategoryManagement::deferSubMenuRebuild()
{
    // Only the first change in a turn queues a rebuild; the queued call checks the flag again,
    // since a direct rebuild may have run before it.
    if (m_subMenuRebuildPending)
        return;
    m_subMenuRebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_subMenuRebuildPending)
            synkCategorySubMenu();
    });
}

std::optional<bool> CategoryManagement::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    if (item.action() == DocumentCommand::editCategoriesSheet)
        return m_doc && m_doc->isDecrypted();
    return std::nullopt;
}
