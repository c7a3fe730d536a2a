#pragma once

// The document's category operations: the category editor sheet, adding and removing
// categories, edits of titles and colours, choosing the selected record's category, and
// the category items of the window's action pop-up.

#include "document/model/document_model_context.h"
#include "document/model/record_management.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class UserInterfaceItem;

class CategoryManagement : public QObject {
    Q_OBJECT

public:
    // Number of fixed items at the top of the action pop-up (all categories, and the one
    // after it); the category items follow them.
    static constexpr int kFixedActionPopupItems = 2;

    CategoryManagement(DocumentModelContext* doc, RecordManagement* records,
                       QObject* parent = nullptr);

    // How the editor sheet is shown on the document window: `begin` shows it and calls
    // the completion with its return code when it ends; `end` ends it with a code.
    struct SheetHooks {
        std::function<void(DocumentModelContext::SheetCompletion)> begin;
        std::function<void(int returnCode)> end;
    };
    void setCategorySheetHooks(SheetHooks hooks) { m_sheet = std::move(hooks); }

    // Opens the category editor (unlocked documents only). When it ends, the action pop-up
    // is rebuilt and the colour chooser closed.
    void editCategoriesSheet();
    // Ends the editor with the sheet's own close code (-1000).
    void closeCategoriesSheet();

    // A new category at the end of the list; the document is edited.
    void addNewCategory();
    // Removes the selected categories that no record uses and marks the document edited;
    // a category still in use stays, and the user is told why.
    void removeCategory();
    static AlertRequest categoryInUseRequest(const QStringList& titles);

    void scrollCategoryViewToBottom();

    // The record's category pop-up chose the item at `index` of the menu controller's
    // categories: the selected record moves into it. Nothing without a selected record.
    void categoryWasSet(qsizetype index, const QObject* popup = nullptr);
    void executePostCategorySet(const DictionaryPtr& category);

    // A category item of the action pop-up was chosen: the records of that category only.
    void doSelectCatMenu(const QString& title);

    // A category's title or colours changed: labels are redrawn, the document is edited.
    void synkNotesWithCategory();
    void colorChanged();

    // Rebuilds the category items of the action pop-up (categorySubMenuChanged).
    void synkCategorySubMenu();
    // The titles of the category items, in the order of the categories.
    QStringList categorySubMenuTitles() const;

    // The category editor command is enabled while unlocked; nullopt for other commands.
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

signals:
    // The window redraws the record table's "category" column.
    void categoryColumnNeedsDisplay();
    // The window redraws the category editor's table.
    void categoryEditorNeedsDisplay();
    // The window redraws the category view of the selected record.
    void categoryViewNeedsDisplay();
    void scrollCategoryViewToBottomRequested();
    void categorySubMenuChanged(const QStringList& titles);
    void closeColorPanelRequested();

private:
    void deferSubMenuRebuild();

    QPointer<DocumentModelContext> m_doc;
    QPointer<RecordManagement> m_records;
    SheetHooks m_sheet;
    bool m_subMenuRebuildPending = false;
};
