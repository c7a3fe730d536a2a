/*
 * Builds the categories sheet. It holds a table of the category controller's categories with their
 * titles and record counts, a title field, and two colour buttons sharing one modeless colour
 * chooser. Add, remove and done buttons are wired to CategoryManagement. Edits write straight into
 * the selected category dictionary, then call objectDidChange so the controller and views update.
 * The controller's selection and data signals drive selectionDidChange, refreshButtons and
 * refreshColorWells, each of which re-reads the first selected category. sheetHooks gives
 * CategoryManagement guarded callbacks to begin and end the sheet, and m_activeWell remembers
 * which colour the chooser edits.
 */
#include "document/window/category_editor_sheet.h"

#include "platform/ui/sheets.h"

#include "document/model/record.h"
#include "document/window/category_widgets.h"
#include "platform/controllers/array_controller_model.h"
#include "toolkit/color/qxcolorutilosx.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Maps a colour button to the category key it edits; anything other than Background means the text
// colour.
const QString& keyOf(CategoryEditorSheet::ColorWell well)
{
    return well == CategoryEditorSheet::ColorWell::Background ? CategoryKey::backColor
                                                              : CategoryKey::textColor;
}

QIcon swatch(const QColor& color)
{
    // An invalid colour, as given when no category is selected, becomes a transparent swatch
    // rather than an invalid fill.
    QPixmap pixmap(28, 14);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    return QIcon(pixmap);
}

} // namespace

CategoryEditorSheet::CategoryEditorSheet(DocumentModelContext* doc, CategoryManagement* management,
                                         QWidget* parent)
    : QDialog(parent), m_doc(doc), m_management(management)
{
    setWindowTitle(tr("Categories"));
    setWindowModality(Qt::WindowModal);

    QXColoredCategoryArrayController* categories = doc->categoryController();

    m_table = new QTableView(this);
    m_model = new ArrayControllerTableModel(
        categories,
        {{CategoryKey::title, CategoryKey::title, tr("Category"), false},
         {CategoryKey::howManyUsingThis, CategoryKey::howManyUsingThis, tr("Records"), false}},
        m_table);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; the title changes only through the field below.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tableDelegate = new MyCategoryTableDelegate(categories, m_table);
    m_table->setItemDelegate(m_tableDelegate);
    m_binder = new ArrayControllerSelectionBinder(categories, m_table->selectionModel(), this);
    m_editDelegate = new MyCatEditDelegate(m_table, management, this);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("categoryTitleField"));
    m_backColor = new QPushButton(tr("Background"), this);
    m_textColor = new QPushButton(tr("Text"), this);
    m_add = new QPushButton(QStringLiteral("+"), this);
    m_add->setToolTip(tr("Add a category"));
    m_remove = new QPushButton(QStringLiteral("\u2212"), this);
    m_remove->setToolTip(tr("Remove the selected category (only when no record uses it)"));
    m_done = new QPushButton(tr("Done"), this);
    m_done->setDefault(true);

    auto* colours = new QHBoxLayout;
    colours->addWidget(m_backColor);
    colours->addWidget(m_textColor);
    colours->addStretch();
    auto* form = new QFormLayout;
    form->addRow(tr("Title:"), m_title);
    form->addRow(tr("Colours:"), colours);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, 360);

    // The colour chooser stays open beside the sheet while the user tries colours.
    m_colorPanel = new QColorDialog(this);
    // Non-native and without buttons, so it can stay beside the sheet and report each change
    // through currentColorChanged while the user tries colours.
    m_colorPanel->setOption(QColorDialog::DontUseNativeDialog);
    m_colorPanel->setOption(QColorDialog::NoButtons);
    m_colorPanel->setOption(QColorDialog::ShowAlphaChannel);
    m_colorPanel->setModal(false);
    connect(m_colorPanel, &QColorDialog::currentColorChanged, this, &CategoryEditorSheet::colorPicked);

    connect(m_title, &QLineEdit::textEdited, this, &CategoryEditorSheet::titleEdited);
    // Each colour button opens the chooser on its own key; chooseColor records the choice in
    // m_activeWell, which colorPicked then writes to.
    connect(m_backColor, &QPushButton::clicked, this, [this] { chooseColor(ColorWell::Background); });
    connect(m_textColor, &QPushButton::clicked, this, [this] { chooseColor(ColorWell::Text); });
    // Add, remove and done go straight to CategoryManagement; this sheet only reacts to the
    // controller and manager signals below.
    connect(m_add, &QPushButton::clicked, management, &CategoryManagement::addNewCategory);
    connect(m_remove, &QPushButton::clicked, management, &CategoryManagement::removeCategory);
    connect(m_done, &QPushButton::clicked, management, &CategoryManagement::closeCategoriesSheet);

    connect(categories, &ArrayController::selectionChanged, this,
            &CategoryEditorSheet::selectionDidChange);
    // A data change may alter the selected category's colours or whether it can be removed, so
    // both buttons and swatches are refreshed.
    connect(categories, &ArrayController::arrangedObjectsDataChanged, this,
            [this] { refreshButtons(); refreshColorWells(); });
    // A reset replaces the arranged categories, so the field, buttons and swatches are reloaded as
    // for a selection change.
    connect(categories, &ArrayController::arrangedObjectsReset, this,
            &CategoryEditorSheet::selectionDidChange);
    connect(management, &CategoryManagement::categoryEditorNeedsDisplay, this,
            [this] { m_table->viewport()->update(); });
    connect(management, &CategoryManagement::scrollCategoryViewToBottomRequested, m_table,
            &QTableView::scrollToBottom);
    connect(management, &CategoryManagement::closeColorPanelRequested, this,
            &CategoryEditorSheet::closeColorPanel);
    // Fills the field, buttons and swatches from the current selection before the sheet is first
    // shown.
    selectionDidChange();
}

CategoryEditorSheet::~CategoryEditorSheet() = default;

CategoryManagement::SheetHooks CategoryEditorSheet::sheetHooks()
{
    // The hooks hold a QPointer, so once the sheet is destroyed they do nothing instead of
    // touching a deleted object.
    QPointer<CategoryEditorSheet> self(this);
    return {[self](DocumentModelContext::SheetCompletion completion) {
                if (self)
                    self->beginSheet(std::move(completion));
            },
            [self](int code) {
                if (self)
                    self->endSheet(code);
            }};
}

void CategoryEditorSheet::beginSheet(DocumentModelContext::SheetCompletion completion)
{
    // Re-reads the selection, which may have changed while the sheet was hidden, before it is
    // shown again.
    selectionDidChange();
    // In the window's sheet queue, kept for the next time.
    Sheets::beginSheet(parentWidget(), this, std::move(completion), Sheets::Ownership::Keep);
}

void CategoryEditorSheet::endSheet(int returnCode)
{
    // Ends the sheet only while it is the one attached to the parent window; otherwise the return
    // code is ignored.
    if (Sheets::attachedSheet(parentWidget()) == this)
        Sheets::end(this, returnCode);
}

// When the dialog is not attached as a sheet, this falls back to an ordinary dialog rejection.
void CategoryEditorSheet::reject()
{
    // Escape and the window's close button end the sheet as its Done button does.
    if (Sheets::attachedSheet(parentWidget()) == this)
        Sheets::end(this, kSheetClosedReturn);
    else
        QDialog::reject();
}

QPushButton* CategoryEditorSheet::colorButton(ColorWell well) const
{
    return well == ColorWell::Background ? m_backColor : m_textColor;
}

void CategoryEditorSheet::selectionDidChange()
{
    // Every handler checks m_doc first and does nothing without a document.
    if (!m_doc)
        return;
    const DictionaryPtr category = m_doc->categoryController()->firstSelectedObject();
    const QString title = Category::title(category);
    // Set only when different, so a refresh while the user types leaves the field's text and
    // cursor alone.
    if (m_title->text() != title)
        m_title->setText(title);
    // Without a selected category the field is disabled, since titleEdited would have nothing to
    // write to.
    m_title->setEnabled(bool(category));
    refreshButtons();
    refreshColorWells();
    // The colour chooser now works on the newly selected category.
    if (category && m_colorPanel->isVisible()) {
        // Blocked so that loading the new category's colour does not fire colorPicked and write
        // the colour back.
        const QSignalBlocker block(m_colorPanel);
        // The chooser keeps the well it was opened for: after Text was chosen, for example, the
        // newly selected category's text colour is shown.
        m_colorPanel->setCurrentColor(
            QXColorUtilOSX::NSColorFromDict(category->value(keyOf(m_activeWell))).toQColor());
    }
}

void CategoryEditorSheet::refreshButtons()
{
    if (!m_doc)
        return;
    QXColoredCategoryArrayController* categories = m_doc->categoryController();
    m_add->setEnabled(categories->canAdd());
    m_remove->setEnabled(categories->canRemoveSelectedCategory());
    const bool selected = categories->hasSelection();
    // Both colour buttons need a selection; add and remove follow the controller's own rules.
    m_backColor->setEnabled(selected);
    m_textColor->setEnabled(selected);
}

void CategoryEditorSheet::refreshColorWells()
{
    if (!m_doc)
        return;
    const DictionaryPtr category = m_doc->categoryController()->firstSelectedObject();
    for (ColorWell well : {ColorWell::Background, ColorWell::Text}) {
        // NSColorFromDict turns the stored colour dictionary into a colour; with no selection an
        // invalid QColor is used, which gives a transparent swatch.
        const QColor color =
            category ? QXColorUtilOSX::NSColorFromDict(category->value(keyOf(well))).toQColor()
                     : QColor();
        colorButton(well)->setIcon(swatch(color));
    }
}

void CategoryEditorSheet::titleEdited(const QString& text)
{
    if (!m_doc)
        return;
    QXColoredCategoryArrayController* categories = m_doc->categoryController();
    const DictionaryPtr category = categories->firstSelectedObject();
    if (!category)
        return;
    // textEdited, unlike textChanged, is not emitted by the setText in selectionDidChange, so
    // loading a title never writes it back. Each keystroke is stored at once.
    category->insert(CategoryKey::title, Value(text));
    categories->objectDidChange(category);
    m_editDelegate->controlTextDidChange();
}

void CategoryEditorSheet::chooseColor(ColorWell well)
{
    if (!m_doc)
        return;
    const DictionaryPtr category = m_doc->categoryController()->firstSelectedObject();
    if (!category)
        return;
    // Set before loading the colour, so later colorPicked calls write to this well's key.
    m_activeWell = well;
    m_colorPanel->setWindowTitle(well == ColorWell::Background ? tr("Background Colour")
                                                               : tr("Text Colour"));
    {
        // Showing the present colour must not write it back (its components would be
        // rounded to what the chooser holds).
        const QSignalBlocker block(m_colorPanel);
        m_colorPanel->setCurrentColor(
            QXColorUtilOSX::NSColorFromDict(category->value(keyOf(well))).toQColor());
    }
    // show() followed by raise() brings an already open chooser to the front with the new well's
    // colour.
    m_colorPanel->show();
    m_colorPanel->raise();
}

void CategoryEditorSheet::colorPicked(const QColor& color)
{
    // Needs both the document and the manager, since the change is stored in one and reported to
    // the other.
    if (!m_doc || !m_management)
        return;
    QXColoredCategoryArrayController* categories = m_doc->categoryController();
    const DictionaryPtr category = categories->firstSelectedObject();
    if (!category)
        return;
    // Each change from the chooser is stored as a colour dictionary under the active well's key,
    // for example backColor after Background was clicked.
    category->insert(keyOf(m_activeWell), Value(QXColorUtilOSX::dictFromNSColor(color)));
    categories->objectDidChange(category);
    m_management->colorChanged();
}

void CategoryEditorSheet::closeColorPanel()
{
    // The chooser is only closed, not deleted, so the next chooseColor reuses it.
    m_colorPanel->close();
}
