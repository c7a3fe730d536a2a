/*
 * Runs one export through a sheet built once in the constructor: two ArrayControllers show the
 * offered (left) and chosen (right) field lists, the buttons move entries between them in place,
 * and the edits and pop-ups write straight into the members. The Export button ends the sheet with
 * the first-button code, sheetEnded queues exportToTextFile, and that runs the save panel and
 * passes the path to writeExportFile. Each way the export ends while the manager lives goes
 * through releaseRecords.
 */
#include "transfer/qxdataexportmanager.h"

#include "platform/controllers/array_controller_model.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/files/owner_only_file.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/file_panels.h"
#include "platform/ui/sheets.h"
#include "transfer/export_writer.h"

#include "ui_Exporter.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>

namespace {

// The descriptor key that both lists display in their single "Field" column.
const QString kPublicKey = QStringLiteral("publicKey");

// Linear search comparing each item's dictionary with `object` by ==; -1 when none matches or the
// list is empty.
qsizetype indexOfObject(const Array& array, const DictionaryPtr& object)
{
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (array.at(i).toDictionary() == object)
            return qsizetype(i);
    }
    return -1;
}

void removeObject(Array& array, const DictionaryPtr& object)
{
    const qsizetype index = indexOfObject(array, object);
    if (index >= 0)
        array.removeAt(std::size_t(index));
}

// Takes the entries out of one list and appends them, in their order, to the other.
void moveEntries(Array& from, Array& to, std::vector<DictionaryPtr> entries)
{
    for (const DictionaryPtr& entry : entries) {
        removeObject(from, entry);
        to.append(entry);
    }
}

// The tags a pop-up's items stand for, in item order ("itemTags" of the interface file).
qint64 tagOfItem(const QComboBox* popup, int index)
{
    // Example: itemTags "0, 1, 5" gives tag 5 for index 2, and -1 for index 3 or -1.
    const QStringList tags = popup->property("itemTags").toString().split(QLatin1Char(','));
    return index >= 0 && index < tags.size() ? tags.at(index).trimmed().toLongLong() : -1;
}

int itemOfTag(const QComboBox* popup, qint64 tag)
{
    const QStringList tags = popup->property("itemTags").toString().split(QLatin1Char(','));
    for (int i = 0; i < tags.size(); ++i) {
        if (tags.at(i).trimmed().toLongLong() == tag)
            return i;
    }
    return -1;
}

} // namespace

// The left list starts as a shallow copy of keyArray while m_allKeyArray keeps keyArray itself, so
// moves never shrink the full field list; a null keyArray gives three empty lists.
QXDataExportManager::QXDataExportManager(ArrayPtr dataArray, ArrayPtr keyArray, QWidget* window, QObject* parent)
    : QObject(parent),
      m_dataArray(std::move(dataArray)),
      m_leftKeyArray(keyArray ? keyArray->shallowCopy() : Array::create()),
      m_rightKeyArray(Array::create()),
      m_allKeyArray(keyArray ? keyArray : Array::create()),
      m_attachToWin(window)
{
    for (ArrayController* controller : {&m_leftKeyArrayController, &m_rightKeyArrayController}) {
        // An empty selection is allowed and inserted entries are not selected, so moveUp and
        // moveDown reselect their entry by hand.
        controller->setAvoidsEmptySelection(false);
        controller->setSelectsInsertedObjects(false);
    }
    // The controllers show the very arrays the moves edit, which is why each move ends in
    // refreshLists to announce the change.
    m_leftKeyArrayController.setContent(m_leftKeyArray);
    m_rightKeyArrayController.setContent(m_rightKeyArray);
    loadInterface();
}

QXDataExportManager::~QXDataExportManager()
{
    // The sheet is made without a parent, so nothing else deletes it; deleting through a null
    // QPointer after the sheet is gone does nothing.
    delete m_exportSettingsPanel.data();
}

void QXDataExportManager::loadInterface()
{
    auto* sheet = new QDialog;
    m_sheetUi = std::make_unique<Ui::Exporter>();
    m_sheetUi->setupUi(sheet);
    m_exportSettingsPanel = sheet;

    const QVector<ArrayControllerTableModel::Column> columns{{kPublicKey, kPublicKey, tr("Field")}};
    auto showList = [&](QAbstractItemView* view, ArrayController* controller) {
        auto* model = new ArrayControllerTableModel(controller, columns, sheet);
        view->setModel(model);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        new ArrayControllerSelectionBinder(controller, view->selectionModel(), sheet);
    };
    showList(m_sheetUi->leftTable, &m_leftKeyArrayController);
    showList(m_sheetUi->rightTable, &m_rightKeyArrayController);
    connectSheet();
    refreshSheet();
}

void QXDataExportManager::connectSheet()
{
    Ui::Exporter& ui = *m_sheetUi;
    connect(ui.addSelectedToRightButton, &QPushButton::clicked, this, &QXDataExportManager::addSelectedToRight);
    connect(ui.addAllToRightButton, &QPushButton::clicked, this, &QXDataExportManager::addAllToRight);
    connect(ui.removeSelectedFromRightButton, &QPushButton::clicked, this,
            &QXDataExportManager::removeSelectedFromRight);
    connect(ui.removeAllFromRightButton, &QPushButton::clicked, this, &QXDataExportManager::removeAllFromRight);
    connect(ui.moveUpButton, &QPushButton::clicked, this, &QXDataExportManager::moveUp);
    connect(ui.moveDownButton, &QPushButton::clicked, this, &QXDataExportManager::moveDown);
    connect(ui.DoExportSettingButton, &QPushButton::clicked, this, &QXDataExportManager::DoExportSetting);
    connect(ui.CancelExportSettingButton, &QPushButton::clicked, this, &QXDataExportManager::CancelExportSetting);

    // Member pointers pair each edit with its text in m_custom, so one loop wires all seven.
    const std::pair<QLineEdit*, QString CustomExportStrings::*> fields[] = {
        {ui.start_of_fileField, &CustomExportStrings::start_of_file},
        {ui.end_of_fileField, &CustomExportStrings::end_of_file},
        {ui.start_of_recordField, &CustomExportStrings::start_of_record},
        {ui.end_of_recordField, &CustomExportStrings::end_of_record},
        {ui.field_open_tagField, &CustomExportStrings::field_open_tag},
        {ui.field_close_tagField, &CustomExportStrings::field_close_tag},
        {ui.field_separatorField, &CustomExportStrings::field_separator},
    };
    for (const auto& field : fields) {
        const auto member = field.second; // clang 14 lets no lambda capture a structured binding
        // textEdited comes only from typing, not from setText, so refreshSheet filling the edits
        // never writes back into m_custom.
        connect(field.first, &QLineEdit::textEdited, this, [this, member](const QString& text) { m_custom.*member = text; });
    }
    // setChecked sends no clicked, so refreshSheet cannot loop back here; the flag is kept as
    // "YES" or "NO" and read back through ExportFormat::readsAsTrue.
    connect(ui.use_end_of_record_in_last_recordCheck, &QCheckBox::clicked, this, [this](bool on) {
        m_custom.use_end_of_record_in_last_record = on ? QStringLiteral("YES") : QStringLiteral("NO");
    });
    connect(ui.useFieldNamesAsFirstRowCheck, &QCheckBox::clicked, this,
            [this](bool on) { m_useFieldNamesAsFirstRow = on; });
    // The preset pop-up shows no choice until one is made, so that choosing any item,
    // the first one too, applies it.
    ui.customPresetPopup->setPlaceholderText(tr("Choose a preset"));
    ui.customPresetPopup->setCurrentIndex(-1);
    connect(ui.customPresetPopup, &QComboBox::activated, this, [this](int index) {
        setCustomFields(tagOfItem(m_sheetUi->customPresetPopup, index));
    });

    QComboBox* formats = ui.fileFormatToSavePopup;
    connect(formats, &QComboBox::activated, this, [this, formats](int index) {
        m_fileFormatToSave = tagOfItem(formats, index);
        refreshFormat();
    });
}

void QXDataExportManager::refreshSheet()
{
    Ui::Exporter& ui = *m_sheetUi;
    // Copies the model into every widget; needed after changes made in code, such as a preset or a
    // setter, since the widgets only ever write the model.
    ui.start_of_fileField->setText(m_custom.start_of_file);
    ui.end_of_fileField->setText(m_custom.end_of_file);
    ui.start_of_recordField->setText(m_custom.start_of_record);
    ui.end_of_recordField->setText(m_custom.end_of_record);
    ui.field_open_tagField->setText(m_custom.field_open_tag);
    ui.field_close_tagField->setText(m_custom.field_close_tag);
    ui.field_separatorField->setText(m_custom.field_separator);
    ui.use_end_of_record_in_last_recordCheck->setChecked(
        ExportFormat::readsAsTrue(m_custom.use_end_of_record_in_last_record));
    ui.useFieldNamesAsFirstRowCheck->setChecked(m_useFieldNamesAsFirstRow);
    refreshFormat();
    refreshLists();
}

void QXDataExportManager::refreshFormat()
{
    Ui::Exporter& ui = *m_sheetUi;
    ui.fileFormatToSavePopup->setCurrentIndex(itemOfTag(ui.fileFormatToSavePopup, m_fileFormatToSave));
    // The custom texts are written only in the custom format: they are typed only there.
    ui.customFormatBox->setEnabled(m_fileFormatToSave == ExportFormat::Custom);
}

void QXDataExportManager::refreshLists()
{
    m_leftKeyArrayController.contentDidChange();
    m_rightKeyArrayController.contentDidChange();
    // An export without a chosen field would write nothing but line ends.
    m_sheetUi->DoExportSettingButton->setEnabled(!m_rightKeyArray->isEmpty());
}

// ---------------------------------------------------------------- the flow

void QXDataExportManager::run()
{
    ExportSettings();
}

void QXDataExportManager::ExportSettings()
{
    // The hook runs before the mayExport check, so it runs even for an export that is then
    // refused.
    preExportSettings();
    if (!mayExport()) {
        releaseRecords();
        return;
    }
    refreshSheet();
    // The completion may come after the manager is destroyed; the QPointer makes it do nothing
    // then.
    QPointer<QXDataExportManager> self(this);
    Sheets::beginSheet(m_attachToWin, m_exportSettingsPanel, [self](int code) {
        if (self)
            self->sheetEnded(code);
    }, Sheets::Ownership::Keep);
}

void QXDataExportManager::DoExportSetting()
{
    willExport();
    Sheets::end(m_exportSettingsPanel, kSheetFirstButtonReturn);
}

void QXDataExportManager::CancelExportSetting()
{
    Sheets::end(m_exportSettingsPanel, kSheetSecondButtonReturn);
}

void QXDataExportManager::sheetEnded(int code)
{
    // Any code but the first button's releases the records: Cancel, or any other end of the sheet.
    if (code != kSheetFirstButtonReturn) {
        releaseRecords();
        return;
    }
    // The save panel runs its own event loop: not from inside the sheet's ending.
    QMetaObject::invokeMethod(this, &QXDataExportManager::exportToTextFile, Qt::QueuedConnection);
}

void QXDataExportManager::exportToTextFile()
{
    // Asked again: the requester may have been locked while the sheet was up or while this call
    // waited in the queue.
    if (!mayExport()) {
        releaseRecords();
        return;
    }
    SavePanelOptions options;
    options.extension = ExportFormat::extension(m_fileFormatToSave);
    options.suggestedName = m_suggestedFileName;
    // The user may pick another extension; the bytes are still made in m_fileFormatToSave's
    // format.
    options.allowsOtherFileTypes = true;
    options.title = tr("Export");
    options.window = m_attachToWin;

    QPointer<QXDataExportManager> self(this);
    // The panel returns the chosen path, or an empty one when it ends without a file; the manager
    // can be destroyed meanwhile, hence the check before any member is touched.
    const QString path = FilePanels::shared()->runSavePanel(options);
    if (!self)
        return;
    if (path.isEmpty()) {
        releaseRecords();
        return;
    }
    writeExportFile(path);
}

bool QXDataExportManager::writeExportFile(const QString& path)
{
    // A third check, just before writing; a null m_dataArray also writes nothing, so a second call
    // after a finished export returns false.
    if (!mayExport() || !m_dataArray) {
        releaseRecords();
        return false;
    }
    const ExportFrame frame = ExportFormat::frame(m_fileFormatToSave, m_custom);
    const qint64 valueRules =
        ExportFormat::valueRules(m_fileFormatToSave, m_customFilledFromHtmlPreset, path);
    // Only the right list's fields are passed, in the order the sheet shows them.
    QByteArray bytes = ExportWriter::exportData(*m_dataArray, *m_rightKeyArray, valueRules, frame,
                                                m_useFieldNamesAsFirstRow, QLocale::system());
    QString error;
    const bool written = writeOwnerOnly(path, bytes, &error);
    // Wiped whether or not the write succeeded, since the buffer holds the records in clear.
    crypto::secureWipe(bytes);
    releaseRecords();
    if (!written)
        reportWriteFailure(path, error);
    // Sent after a failed write too; only the return value tells the caller which happened.
    didExport();
    return written;
}

void QXDataExportManager::reportWriteFailure(const QString& path, const QString& error)
{
    AlertRequest request;
    request.messageText = tr("The Export Could Not Be Saved");
    request.informativeText =
        tr("The file \"%1\" could not be written: %2\nNo file was written in its place.")
            .arg(QFileInfo(path).fileName(), error);
    request.style = AlertRequest::Style::Warning;
    request.buttons = QStringList{tr("OK")};
    AlertPresenter::shared()->runModal(request);
}

void QXDataExportManager::releaseRecords()
{
    m_dataArray.reset();
}

// ---------------------------------------------------------------- field lists

void QXDataExportManager::addSelectedToRight()
{
    // Selected entries are appended after what the right list already holds, in the order
    // selectedObjects gives.
    moveEntries(*m_leftKeyArray, *m_rightKeyArray, m_leftKeyArrayController.selectedObjects());
    refreshLists();
}

void QXDataExportManager::addAllToRight()
{
    moveEntries(*m_leftKeyArray, *m_rightKeyArray, m_leftKeyArrayController.arrangedObjects());
    refreshLists();
}

void QXDataExportManager::removeSelectedFromRight()
{
    moveEntries(*m_rightKeyArray, *m_leftKeyArray, m_rightKeyArrayController.selectedObjects());
    refreshLists();
}

void QXDataExportManager::removeAllFromRight()
{
    moveEntries(*m_rightKeyArray, *m_leftKeyArray, m_rightKeyArrayController.arrangedObjects());
    refreshLists();
}

void QXDataExportManager::moveUp()
{
    // Only the last selected entry moves. Example: right list [A, B, C] with B at index 1 becomes
    // [B, A, C]; index 0 or no selection does nothing.
    const DictionaryPtr entry = m_rightKeyArrayController.lastSelectedObject();
    const qsizetype index = m_rightKeyArrayController.selectionIndex();
    if (!entry || index <= 0)
        return;
    // Removing first shifts only the items after the entry, so index - 1 still names the slot
    // before it.
    removeObject(*m_rightKeyArray, entry);
    m_rightKeyArray->insert(std::size_t(index - 1), entry);
    refreshLists();
    m_rightKeyArrayController.setSelectedObjects({entry});
}

void QXDataExportManager::moveDown()
{
    const DictionaryPtr entry = m_rightKeyArrayController.lastSelectedObject();
    const qsizetype index = m_rightKeyArrayController.selectionIndex();
    // The last entry cannot move down; an empty list gives a bound of -1, already refused by index
    // < 0. Example: [A, B, C] with B at 1: removal leaves [A, C], and inserting at 2 gives [A, C,
    // B].
    if (!entry || index < 0 || index >= qsizetype(m_rightKeyArray->size()) - 1)
        return;
    removeObject(*m_rightKeyArray, entry);
    m_rightKeyArray->insert(std::size_t(index + 1), entry);
    refreshLists();
    m_rightKeyArrayController.setSelectedObjects({entry});
}

// ---------------------------------------------------------------- formats

void QXDataExportManager::setCustomFields(qint64 tag)
{
    // Every custom text is replaced, the YES/NO flag too; refreshSheet then shows them, as setText
    // sends no textEdited.
    m_custom = ExportFormat::preset(tag);
    // Typing in the edits later does not clear this flag; only choosing a non-HTML preset does.
    m_customFilledFromHtmlPreset = ExportFormat::isHtmlPreset(tag);
    refreshSheet();
}

void QXDataExportManager::adjustFileType()
{
    FilePanels::shared()->setSavePanelExtension(ExportFormat::extension(m_fileFormatToSave));
}

void QXDataExportManager::selectFileType(const QString& title)
{
    FilePanels::shared()->setSavePanelExtension(title);
}
