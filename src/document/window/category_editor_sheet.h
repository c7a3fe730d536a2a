#pragma once

// The category editor: a sheet on the document window with the list of categories drawn
// as labels, the selected category's title and colours, and buttons to add and remove
// categories. It ends with -1000 (its own close), from its Done button, Escape or the
// window's close button.

#include "document/model/category_management.h"

#include <QDialog>
#include <QPointer>

class ArrayControllerSelectionBinder;
class ArrayControllerTableModel;
class MyCatEditDelegate;
class MyCategoryTableDelegate;
class QColorDialog;
class QLineEdit;
class QPushButton;
class QTableView;

class CategoryEditorSheet : public QDialog {
    Q_OBJECT

public:
    enum class ColorWell { Background, Text };

    CategoryEditorSheet(DocumentModelContext* doc, CategoryManagement* management,
                        QWidget* parent = nullptr);
    ~CategoryEditorSheet() override;

    // Hooks for CategoryManagement::setCategorySheetHooks: begin shows this sheet on its
    // parent window through the window's sheet queue (window-modal, no modal loop), end ends
    // it with a code when it is the sheet shown.
    CategoryManagement::SheetHooks sheetHooks();
    void beginSheet(DocumentModelContext::SheetCompletion completion);
    void endSheet(int returnCode);

    // Opens the colour chooser for one colour of the selected category.
    void chooseColor(ColorWell well);
    void closeColorPanel();

    QTableView* categoryTable() const { return m_table; }
    QLineEdit* titleField() const { return m_title; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* colorButton(ColorWell well) const;
    QColorDialog* colorPanel() const { return m_colorPanel; }
    MyCategoryTableDelegate* tableDelegate() const { return m_tableDelegate; }

public slots:
    void reject() override;

private:
    void selectionDidChange();
    void titleEdited(const QString& text);
    void colorPicked(const QColor& color);
    void refreshButtons();
    void refreshColorWells();

    QPointer<DocumentModelContext> m_doc;
    QPointer<CategoryManagement> m_management;

    QTableView* m_table = nullptr;
    ArrayControllerTableModel* m_model = nullptr;
    ArrayControllerSelectionBinder* m_binder = nullptr;
    MyCategoryTableDelegate* m_tableDelegate = nullptr;
    MyCatEditDelegate* m_editDelegate = nullptr;
    QLineEdit* m_title = nullptr;
    QPushButton* m_backColor = nullptr;
    QPushButton* m_textColor = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_done = nullptr;
    QColorDialog* m_colorPanel = nullptr;
    ColorWell m_activeWell = ColorWell::Background;
};
