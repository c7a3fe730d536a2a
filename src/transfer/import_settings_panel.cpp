/*
 * Builds the import mapping dialog from its designer form, wires each control to the import
 * manager, and redraws everything in refresh whenever the manager emits importStateChanged. A
 * hidden combo box holds the destination items; the column model and the destination delegate both
 * read it, so one disabled item there is disabled in every row. Tool menu choices are told apart
 * by their titles and call the matching manager method.
 */
#include "transfer/import_settings_panel.h"

#include "transfer/import_column_model.h"
#include "transfer/import_destination_delegate.h"
#include "transfer/qxdataimportmanager.h"
#include "transfer/qxsmartstringfilereader.h"

#include "ui_ImportDestinationPopup.h"
#include "ui_Importer.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Items that only separate or name the menu cannot be chosen.
void disableItem(QComboBox* popup, int index)
{
    // Nothing happens when the model is not a QStandardItemModel or no item has that row;
    // findText's -1 for a missing title lands in the second case.
    if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
        if (QStandardItem* item = model->item(index))
            item->setEnabled(false);
}

} // namespace

ImportSettingsPanel::ImportSettingsPanel(QXDataImportManager* manager, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_ui(std::make_unique<Ui::Importer>())
{
    m_ui->setupUi(this);

    // The destination pop-up's items; every row's pop-up copies them.
    m_popupButtonCell = new QComboBox(this);
    // The pop-up form's setupUi fills the hidden combo box with the destination items.
    Ui::ImportDestinationPopup popupUi;
    popupUi.setupUi(m_popupButtonCell);
    m_popupButtonCell->setParent(this);
    // The combo box is never shown; it only serves as the source of items for the table's editors
    // and model.
    m_popupButtonCell->hide();
    // Item 1 is disabled here, before the model and delegate are made, so every row's editor
    // copies it disabled.
    disableItem(m_popupButtonCell, 1);

    m_model = new ImportColumnModel(manager, m_popupButtonCell, this);
    QTableView* table = m_ui->destFieldTable;
    table->setModel(m_model);
    // The delegate is parented to the table and is deleted with it.
    table->setItemDelegateForColumn(ImportColumnModel::DestinationColumn,
                                    new ImportDestinationDelegate(m_popupButtonCell, table));
    // With every edit trigger, a single click on a destination cell opens its pop-up.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(ImportColumnModel::ValueColumn, QHeaderView::Stretch);
    table->setColumnWidth(ImportColumnModel::FlagColumn, 24);
    table->setColumnWidth(ImportColumnModel::DestinationColumn, 180);

    // The "Tools" heading and the em-dash separator are disabled so that only real tools can be
    // picked; a title the form lacks disables nothing.
    for (const QString& title : {QStringLiteral("Tools"), QStringLiteral("\u2014")})
        disableItem(m_ui->toolsPopUpButton, m_ui->toolsPopUpButton->findText(title));
    // activated is emitted only on a user's choice, so toolChosen's own setCurrentIndex(0) does
    // not call it again.
    connect(m_ui->toolsPopUpButton, &QComboBox::activated, this, &ImportSettingsPanel::toolChosen);

    // The file's encoding: choosing another reads the file again in it.
    for (const auto& choice : QXSmartStringFileReader::encodingChoices())
        m_ui->fileEncodingPopup->addItem(choice.title, choice.code);
    // Each item carries its encoding code as item data; that code, not the item's row, is what the
    // manager reads the file again with.
    connect(m_ui->fileEncodingPopup, &QComboBox::activated, this, [this](int index) {
        m_manager->readFileAgain(m_ui->fileEncodingPopup->itemData(index).toInt());
    });

    connect(m_ui->previousRecordButton, &QPushButton::clicked, manager, &QXDataImportManager::showPrevRecord);
    connect(m_ui->nextRecordButton, &QPushButton::clicked, manager, &QXDataImportManager::showNextRecord);
    // toggled also fires on setChecked, which is why refresh blocks this box's signals before
    // setting it.
    connect(m_ui->useFirstRecordAsFieldsNameCheck, &QCheckBox::toggled, manager,
            &QXDataImportManager::firstRowSetFieldsNameSelected);
    connect(m_ui->doNotImportFirstRecordCheck, &QCheckBox::toggled, manager,
            &QXDataImportManager::setDoNotImportFirstRecord);
    connect(m_ui->cancelImportButton, &QPushButton::clicked, manager, &QXDataImportManager::CancelImportSetting);
    connect(m_ui->doImportButton, &QPushButton::clicked, manager, &QXDataImportManager::DoImport);
    // Every manager change redraws the whole panel; the panel keeps no copy of the state.
    connect(manager, &QXDataImportManager::importStateChanged, this, &ImportSettingsPanel::refresh);
    // Draws the initial state before the dialog is shown.
    refresh();
}

ImportSettingsPanel::~ImportSettingsPanel() = default;

QComboBox* ImportSettingsPanel::toolsPopUpButton() const
{
    return m_ui->toolsPopUpButton;
}

QTableView* ImportSettingsPanel::destFieldTable() const
{
    return m_ui->destFieldTable;
}

QString ImportSettingsPanel::resetToolTitle()
{
    return QStringLiteral("Reset All Columns");
}

QString ImportSettingsPanel::cascadeToolTitle()
{
    return QStringLiteral("Assign Columns in Order");
}

QString ImportSettingsPanel::allToNewColumnsToolTitle()
{
    return QStringLiteral("Import All to New Columns");
}

QString ImportSettingsPanel::fromFirstRowToolTitle()
{
    return QStringLiteral("Assign from Field Names");
}

void ImportSettingsPanel::toolChosen(int index)
{
    // The title is read before the menu returns to its heading, so the menu acts as a list of
    // commands; a title matching no tool does nothing.
    const QString title = m_ui->toolsPopUpButton->itemText(index);
    m_ui->toolsPopUpButton->setCurrentIndex(0);
    if (title == resetToolTitle())
        m_manager->ResetImportFields();
    else if (title == cascadeToolTitle())
        m_manager->AssignCascadeImportFields();
    else if (title == allToNewColumnsToolTitle())
        m_manager->AllImportFieldsToCreateNewColumn();
    else if (title == fromFirstRowToolTitle())
        m_manager->tryAssignFromFirstRow();
}

void ImportSettingsPanel::refresh()
{
    // The column table reloads first, so its rows match the counts shown below it.
    m_model->reload();
    const qsizetype lines = qsizetype(m_manager->lines().size());
    m_ui->currentRecordLabel->setText(
        lines == 0 ? QStringLiteral("No lines to import")
                   : QStringLiteral("Line %1 of %2").arg(m_manager->currentRecordIndex()).arg(lines));
    m_ui->previousRecordButton->setEnabled(m_manager->currentRecordIndex() > 1);
    m_ui->nextRecordButton->setEnabled(m_manager->currentRecordIndex() < lines);

    // The blockers keep these programmatic changes from reaching the manager's slots, which would
    // emit importStateChanged and call refresh again.
    const QSignalBlocker blockNames(m_ui->useFirstRecordAsFieldsNameCheck);
    m_ui->useFirstRecordAsFieldsNameCheck->setChecked(m_manager->useFirstRecordAsFieldsName());
    m_ui->useFirstRecordAsFieldsNameCheck->setEnabled(m_manager->enableFirstRecAsNameOption());
    m_ui->useFirstRecordAsFieldsNameCheck->setVisible(!m_manager->notVisibleFirstRecAsNameOption());
    const QSignalBlocker blockFirst(m_ui->doNotImportFirstRecordCheck);
    m_ui->doNotImportFirstRecordCheck->setChecked(m_manager->doNotImportFirstRecord());

    const QSignalBlocker blockEncoding(m_ui->fileEncodingPopup);
    // findData gives -1 when the manager's encoding is not in the list, and the first item is
    // shown instead.
    const int encoding = m_ui->fileEncodingPopup->findData(m_manager->fileEncodeToImport());
    m_ui->fileEncodingPopup->setCurrentIndex(encoding >= 0 ? encoding : 0);

    m_ui->doImportButton->setEnabled(m_manager->canImport());
    // Example: 2 of 5 destinations imported reads "Columns to import: 2 of 5".
    m_ui->numberOfImportedFieldsLabel->setText(
        QStringLiteral("Columns to import: %1 of %2").arg(m_manager->numberOfImportedFields()).arg(m_manager->destFieldArray().size()));
}
