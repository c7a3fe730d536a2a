#include "transfer/qxdataimportmanager.h"

#include "platform/crypto/secure_bytes.h"
#include "platform/ui/file_panels.h"
#include "platform/ui/sheets.h"
#include "transfer/delimited_text_splitter.h"
#include "transfer/import_settings_panel.h"
#include "transfer/qximporter.h"
#include "transfer/qxsmartstringfilereader.h"

#include "ui_ImportAccessoryView.h"
#include "ui_ImportingProgressSheet.h"
#include "ui_LoadingFileSheet.h"

#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

const QString kImportedMark = QStringLiteral("\u00BB");

// The code a progress sheet ends with when its work is done.
constexpr int kProgressSheetDoneReturn = 0;

} // namespace

// A file being read: what the loading thread is given and what it gives back. The thread
// alone touches it while it runs (but for `sheet` and `again`, which only the main thread
// reads); the manager reads it once the thread has ended.
struct QXDataImportManager::Loading {
    QString path;
    int format = 0;
    qint32 encoding = 0;
    QPointer<QDialog> sheet;
    ReadAgain again;
    bool read = false;
    QString text;
    QString whyNot;
    ImportTable table;

    // The text may hold every password of the file.
    ~Loading() { crypto::secureWipe(text); }
};

// Records being built, a pass of the event loop at a time.
struct QXDataImportManager::Importing {
    QPointer<QDialog> sheet;
    std::vector<QString> columnKeys;
    qsizetype nextLine = 0;
    std::size_t recordsBefore = 0;
};

QXDataImportManager::QXDataImportManager(ArrayPtr keyArray, QObject* requester, QObject* parent)
    : QObject(parent),
      m_outsideDataArray(Array::create()),
      m_outsideKeyArray(keyArray ? std::move(keyArray) : Array::create()),
      m_requester(requester),
      m_hasRequester(requester != nullptr)
{
}

QXDataImportManager::~QXDataImportManager()
{
    // A load under way is waited for (its file is at most QXSmartStringFileReader's limit)
    // and dropped, and so are loads cancelled whose thread has not ended yet, and records
    // being built.
    stopLoading();
    for (CancelledStep& step : m_cancelledSteps) {
        step.thread->wait();
        delete step.thread;
    }
    m_cancelledSteps.clear();
    if (m_importing)
        endProgressSheet(m_importing->sheet);
    // The sheet belongs to the window while it is attached; it must not outlive us.
    delete m_panel.data();
}

QStringList QXDataImportManager::outsideKeyTitles() const
{
    QStringList titles;
    for (const Value& item : *m_outsideKeyArray) {
        const DictionaryPtr descriptor = item.toDictionary();
        titles << (descriptor ? descriptor->value(QStringLiteral("publicKey")).toString() : QString());
    }
    return titles;
}

ImportSettingsPanel* QXDataImportManager::importSettingsPanel()
{
    if (!m_panel)
        m_panel = new ImportSettingsPanel(this);
    return static_cast<ImportSettingsPanel*>(m_panel.data());
}

QComboBox* QXDataImportManager::popupButtonCell()
{
    return importSettingsPanel()->popupButtonCell();
}

QComboBox* QXDataImportManager::toolsPopUpButton()
{
    return importSettingsPanel()->toolsPopUpButton();
}

bool QXDataImportManager::requesterCanTakeRecords() const
{
    if (!m_hasRequester)
        return true;
    const auto* importer = qobject_cast<QXImporter*>(m_requester.data());
    return importer && importer->canTakeImportedRecords();
}

// ------------------------------------------------------------------ loading

void QXDataImportManager::loadDataForWin(QWidget* window)
{
    m_fileEncodeToImport = 0;
    m_fileFormatToImport = 0;
    m_attachToWin = window;

    QWidget accessory;
    Ui::ImportAccessoryView accessoryUi;
    accessoryUi.setupUi(&accessory);
    for (const auto& choice : QXSmartStringFileReader::encodingChoices())
        accessoryUi.fileEncodingPopup->addItem(choice.title, choice.code);
    // The format pop-up's items stand in the order of their codes.
    connect(accessoryUi.fileFormatPopup, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_fileFormatToImport = index; });
    connect(accessoryUi.fileEncodingPopup, &QComboBox::currentIndexChanged, this,
            [this, popup = accessoryUi.fileEncodingPopup](int index) {
                m_fileEncodeToImport = popup->itemData(index).toInt();
            });

    OpenPanelOptions options;
    options.allowedExtensions = {QStringLiteral("txt"), QStringLiteral("TXT"), QStringLiteral("text"),
                                 QStringLiteral("TEXT"), QStringLiteral("csv"), QStringLiteral("CSV"),
                                 QStringLiteral("tsv"), QStringLiteral("TSV")};
    options.allowsMultipleSelection = false;
    options.window = window;
    options.accessoryView = &accessory;
    const QStringList chosen = FilePanels::shared()->runOpenPanel(options);
    accessory.disconnect(this);
    accessoryUi.fileFormatPopup->disconnect(this);
    accessoryUi.fileEncodingPopup->disconnect(this);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    const int format = m_fileFormatToImport;
    const qint32 encoding = m_fileEncodeToImport;
    m_loadPending = true;
    QTimer::singleShot(0, this, [this, path, format, encoding] { loadDataFromFile(path, format, encoding); });
}

void QXDataImportManager::loadDataFromFileForWin(const QString& path, QWidget* window)
{
    m_attachToWin = window;
    loadDataFromFile(path, 0, 0);
}

void QXDataImportManager::loadDataFromFile(const QString& path, int format, qint32 encoding)
{
    startLoading(path, format, encoding, {});
}

void QXDataImportManager::readFileAgain(qint32 encoding)
{
    if (m_filePath.isEmpty() || isLoading() || m_importing || encoding == m_fileEncodeToImport)
        return;
    ReadAgain again;
    again.columns = m_columns;
    again.encodingBefore = m_fileEncodeToImport;
    if (m_panel && m_attachToWin && Sheets::attachedSheet(m_attachToWin) == m_panel) {
        // The sheet ends first (as a Cancel would); its completion reads the file again, and
        // the sheet comes back once it is read.
        m_readAgainAfterSheet = std::move(again);
        m_pendingEncoding = encoding;
        Sheets::end(m_panel, kSheetClosedReturn);
        return;
    }
    if (requesterCanTakeRecords())
        startLoading(m_filePath, m_fileFormatToImport, encoding, std::move(again));
}

void QXDataImportManager::startLoading(const QString& path, int format, qint32 encoding, ReadAgain again)
{
    m_loadPending = false;
    stopLoading();
    clearLineTable();
    m_columns.clear();
    m_numOfMaxFieldInImportedData = 0;
    emit importStateChanged();

    m_filePath = path;
    m_fileFormatToImport = format;
    m_fileEncodeToImport = encoding;
    m_loading = std::make_unique<Loading>();
    Loading* job = m_loading.get();
    job->path = path;
    job->format = format;
    job->encoding = encoding;
    job->again = std::move(again);
    if (m_attachToWin) {
        auto* loading = new QDialog;
        Ui::LoadingFileSheet ui;
        ui.setupUi(loading);
        connect(ui.cancelLoadingButton, &QPushButton::clicked, loading, &QDialog::reject);
        // However the sheet ends while this load is under way (its Cancel, Escape, a lock that
        // ends the window's sheets), the load is given up; the load's own end takes the job
        // away first.
        QPointer<QXDataImportManager> self(this);
        job->sheet = beginProgressSheet(loading, [self, job](int) {
            if (self && self->m_loading.get() == job)
                self->giveUpLoading();
        });
    }
    // Read on a thread of its own, so that the window (and the sheet that says it is reading)
    // keeps painting however large the file.
    runLoadingStep(
        [job] {
            std::optional<QString> text =
                QXSmartStringFileReader::autoReadFromFile(job->path, job->encoding, &job->whyNot);
            if (!text)
                return;
            job->text = std::move(*text);
            QXSmartStringFileReader::replaceStringWithNewline(job->text);
            job->read = true;
        },
        &QXDataImportManager::loadingTextRead);
}

void QXDataImportManager::runLoadingStep(std::function<void()> work, void (QXDataImportManager::*next)())
{
    const quint64 generation = ++m_loadingGeneration;
    m_loader = QThread::create(std::move(work));
    connect(m_loader, &QThread::finished, this, [this, generation, next] {
        if (generation != m_loadingGeneration) {
            // A step of a load given up meanwhile: a cancelled one's thread and data go now.
            releaseCancelledStep(generation);
            return;
        }
        m_loader->wait();
        delete m_loader;
        m_loader = nullptr;
        (this->*next)();
    });
    m_loader->start();
}

void QXDataImportManager::loadingTextRead()
{
    Loading* job = m_loading.get();
    if (!job->read) {
        loadingEnded();
        return;
    }
    // The subclass's hook runs here, on the main thread; the splitting goes back to the thread.
    job->text = adjustContentStringBeforeProcessing(std::move(job->text));
    runLoadingStep(
        [job] {
            job->table = DelimitedTextSplitter::split(job->text, job->format, kMaxColumns, kMaxImportedRecords);
            // The text is no longer needed.
            crypto::secureWipe(job->text);
        },
        &QXDataImportManager::loadingEnded);
}

void QXDataImportManager::loadingEnded()
{
    const std::unique_ptr<Loading> job = std::move(m_loading);
    endProgressSheet(job->sheet);
    if (job->read && job->table.columns() > kMaxColumns) {
        job->read = false;
        job->whyNot = tooManyColumnsReason(job->table.columns());
    } else if (job->read && job->table.entriesInText() > kMaxImportedRecords) {
        job->read = false;
        job->whyNot = tooManyLinesReason(job->table.entriesInText());
    }
    if (!job->read) {
        emit importStateChanged();
        Sheets::Completion back;
        if (job->again.encodingBefore) {
            // Read again in an encoding the file is not in: after the alert, the file comes
            // back as it was read before.
            QPointer<QXDataImportManager> self(this);
            ReadAgain before;
            before.columns = std::move(job->again.columns);
            back = [self, path = job->path, format = job->format, encoding = *job->again.encodingBefore,
                    before = std::move(before)](int) mutable {
                if (self && !self->isLoading() && self->requesterCanTakeRecords())
                    self->startLoading(path, format, encoding, std::move(before));
            };
        }
        const QString reason =
            back ? job->whyNot + QStringLiteral(" It is shown again as it was read before.") : job->whyNot;
        showReadFailure(job->path, reason, std::move(back));
        return;
    }
    m_numOfMaxFieldInImportedData = job->table.columns();
    m_lines = std::move(job->table);
    m_currentRecordIndex = 1;
    // Read again: the destinations stay while the file has as many columns as before.
    if (job->again.columns.size() == std::size_t(m_numOfMaxFieldInImportedData))
        m_columns = std::move(job->again.columns);
    else
        m_columns.assign(std::size_t(m_numOfMaxFieldInImportedData), Column{});
    calcNumberOfImportedFields();
    emit importStateChanged();

    if (m_useSettingsPanel)
        QTimer::singleShot(0, this, [this] { ImportSettings(); });
    else
        DoImport();
}

void QXDataImportManager::stopLoading()
{
    ++m_loadingGeneration;
    if (m_loader) {
        m_loader->wait();
        delete m_loader;
        m_loader = nullptr;
    }
    // Taken away before its sheet ends, so that the sheet's end does not give it up again.
    if (const std::unique_ptr<Loading> job = std::move(m_loading))
        endProgressSheet(job->sheet);
}

void QXDataImportManager::giveUpLoading()
{
    std::unique_ptr<Loading> job = std::move(m_loading);
    if (!job)
        return;
    // The step under way is not waited for: its thread touches only the job, which is kept,
    // with the thread, until the thread has ended.
    if (m_loader) {
        m_cancelledSteps.push_back({m_loadingGeneration, m_loader, std::move(job)});
        m_loader = nullptr;
    }
    ++m_loadingGeneration;
    clearLineTable();
    m_columns.clear();
    m_numOfMaxFieldInImportedData = 0;
    emit importStateChanged();
}

void QXDataImportManager::releaseCancelledStep(quint64 generation)
{
    for (auto it = m_cancelledSteps.begin(); it != m_cancelledSteps.end(); ++it) {
        if (it->generation != generation)
            continue;
        it->thread->wait();
        delete it->thread;
        m_cancelledSteps.erase(it);
        return;
    }
}

QString QXDataImportManager::cannotReadMessage(const QString& path)
{
    return QStringLiteral("The file \u201C%1\u201D could not be imported.").arg(QFileInfo(path).fileName());
}

QString QXDataImportManager::tooManyColumnsReason(qsizetype columns)
{
    return QStringLiteral("It has %1 columns; no more than %2 columns can be imported.")
        .arg(columns)
        .arg(kMaxColumns);
}

QString QXDataImportManager::tooManyLinesReason(qsizetype lines)
{
    return QStringLiteral("It has %1 lines; no more than %2 records can be imported at once.")
        .arg(lines)
        .arg(kMaxImportedRecords);
}

void QXDataImportManager::showReadFailure(const QString& path, const QString& reason, Sheets::Completion then)
{
    AlertRequest request;
    request.messageText = cannotReadMessage(path);
    request.informativeText = reason;
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("OK")};
    Sheets::beginAlertSheet(m_attachToWin, request, std::move(then));
}

QDialog* QXDataImportManager::beginProgressSheet(QDialog* sheet, Sheets::Completion whenEnded)
{
    if (auto* bar = sheet->findChild<QProgressBar*>())
        bar->setRange(0, 0);
    Sheets::beginSheet(m_attachToWin, sheet, std::move(whenEnded));
    return sheet;
}

void QXDataImportManager::endProgressSheet(const QPointer<QDialog>& sheet)
{
    if (!sheet)
        return; // already taken away (a lock ends every sheet of the window)
    if (m_attachToWin && Sheets::attachedSheet(m_attachToWin) == sheet)
        Sheets::end(sheet, kProgressSheetDoneReturn);
    else
        delete sheet; // still waiting behind another sheet: it is dropped from the line
}

// ------------------------------------------------------------------ the mapping sheet

void QXDataImportManager::ImportSettings()
{
    if (!requesterCanTakeRecords()) {
        // The document was locked (or went away) after the file was read.
        clearLineTable();
        emit importStateChanged();
        return;
    }
    m_currentRecordIndex = 1;
    preImportSettings();
    emit importStateChanged();
    QDialog* panel = importSettingsPanel();
    QPointer<QXDataImportManager> self(this);
    Sheets::beginSheet(
        m_attachToWin, panel,
        [self](int code) {
            if (self)
                self->mappingSheetEnded(code);
        },
        Sheets::Ownership::Keep);
}

void QXDataImportManager::mappingSheetEnded(int code)
{
    if (code == kSheetFirstButtonReturn && canImport()) {
        performImport();
        return;
    }
    // Cancel, the sheet's own close, or a lock that took the sheet away; or another encoding
    // chosen on the sheet, which reads the file again.
    clearLineTable();
    emit importStateChanged();
    if (std::optional<ReadAgain> again = std::exchange(m_readAgainAfterSheet, std::nullopt)) {
        if (requesterCanTakeRecords())
            startLoading(m_filePath, m_fileFormatToImport, m_pendingEncoding, std::move(*again));
    }
}

void QXDataImportManager::CancelImportSetting()
{
    if (m_panel && Sheets::attachedSheet(m_attachToWin) == m_panel)
        Sheets::end(m_panel, kSheetSecondButtonReturn);
}

bool QXDataImportManager::canImport() const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (!fromElementInRowToFieldKey(int(i)).isEmpty())
            return true;
    return false;
}

void QXDataImportManager::DoImport()
{
    if (m_useSettingsPanel && !canImport())
        return; // the sheet stays, its Import disabled
    if (m_useSettingsPanel && m_panel && m_attachToWin && Sheets::attachedSheet(m_attachToWin) == m_panel) {
        Sheets::end(m_panel, kSheetFirstButtonReturn); // the completion imports
        return;
    }
    performImport();
}

void QXDataImportManager::setColumn(qsizetype column, int destination, bool imported)
{
    Column& entry = m_columns[std::size_t(column)];
    entry.destination = destination;
    entry.importFlag = imported ? kImportedMark : QString();
}

void QXDataImportManager::dataLoadingPopUpSelected(int column, int destination)
{
    if (column < 0 || std::size_t(column) >= m_columns.size())
        return;
    m_columns[std::size_t(column)].destination = destination;
    QTimer::singleShot(0, this, [this, column] { manageDataLoadingPopUpSelected(column); });
}

void QXDataImportManager::manageDataLoadingPopUpSelected(int column)
{
    if (column < 0 || std::size_t(column) >= m_columns.size())
        return;
    const int d = m_columns[std::size_t(column)].destination;
    if (d != 0) {
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (int(i) != column && m_columns[i].destination == d)
                setColumn(qsizetype(i), 0, false);
    }
    m_columns[std::size_t(column)].importFlag = d != 0 ? kImportedMark : QString();
    calcNumberOfImportedFields();
    emit importStateChanged();
}

void QXDataImportManager::ResetImportFields()
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        setColumn(qsizetype(i), 0, false);
    calcNumberOfImportedFields();
    emit importStateChanged();
}

void QXDataImportManager::AssignCascadeImportFields()
{
    const qsizetype descriptors = qsizetype(m_outsideKeyArray->size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (qsizetype(i) < descriptors)
            setColumn(qsizetype(i), m_rowToStartCascadeAssignment + int(i), true);
        else
            setColumn(qsizetype(i), 0, false);
    }
    calcNumberOfImportedFields();
    emit importStateChanged();
}

void QXDataImportManager::AllImportFieldsToCreateNewColumn()
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        setColumn(qsizetype(i), 2, true);
    calcNumberOfImportedFields();
    emit importStateChanged();
}

void QXDataImportManager::tryAssignFromFirstRow()
{
    ResetImportFields();
    if (!m_lines.empty()) {
        const qsizetype fields = m_lines.fieldCount(0);
        const QStringList titles = outsideKeyTitles();
        const qsizetype columns = std::min(fields, qsizetype(m_columns.size()));
        for (qsizetype k = 0; k < columns; ++k) {
            const QString field = m_lines.field(0, k).toString().toLower();
            for (qsizetype j = 0; j < titles.size(); ++j)
                if (field == titles.at(j).toLower())
                    setColumn(k, m_rowToStartCascadeAssignment + int(j), true);
        }
        // Then the names other programs give their columns, for the columns still free and
        // the destinations no column took above.
        for (qsizetype k = 0; k < columns; ++k) {
            if (m_columns[std::size_t(k)].destination != 0)
                continue;
            const int destination = destinationForHeaderName(m_lines.field(0, k).toString());
            const bool taken = std::any_of(m_columns.begin(), m_columns.end(),
                                           [destination](const Column& c) { return c.destination == destination; });
            if (destination != 0 && !taken)
                setColumn(k, destination, true);
        }
    }
    m_doNotImportFirstRecord = true;
    calcNumberOfImportedFields();
    emit importStateChanged();
}

void QXDataImportManager::firstRowSetFieldsNameSelected(bool on)
{
    m_useFirstRecordAsFieldsName = on;
    m_doNotImportFirstRecord = on;
    emit importStateChanged();
}

void QXDataImportManager::setDoNotImportFirstRecord(bool on)
{
    if (m_doNotImportFirstRecord == on)
        return;
    m_doNotImportFirstRecord = on;
    emit importStateChanged();
}

void QXDataImportManager::setNotVisibleFirstRecAsNameOption(bool on)
{
    m_notVisibleFirstRecAsNameOption = on;
    emit importStateChanged();
}

void QXDataImportManager::showNextRecord()
{
    if (m_currentRecordIndex < qsizetype(m_lines.size())) {
        ++m_currentRecordIndex;
        emit importStateChanged();
    }
}

void QXDataImportManager::showPrevRecord()
{
    if (m_currentRecordIndex > 1) {
        --m_currentRecordIndex;
        emit importStateChanged();
    }
}

qsizetype QXDataImportManager::previewEntry() const
{
    const qsizetype row = m_currentRecordIndex - 1;
    return row >= 0 && row < m_lines.size() ? row : -1;
}

void QXDataImportManager::calcNumberOfImportedFields()
{
    int count = 0;
    for (const Column& column : m_columns)
        count += column.destination != 0 ? 1 : 0;
    m_numberOfImportedFields = count;
}

QString QXDataImportManager::fromIndexNumberToFieldKey(int index) const
{
    if (index < 0 || index >= m_importFieldKeyArray.size())
        return QString();
    return m_importFieldKeyArray.at(index);
}

QString QXDataImportManager::fromElementInRowToFieldKey(int column) const
{
    if (column < 0 || std::size_t(column) >= m_columns.size())
        return QString();
    return fromIndexNumberToFieldKey(m_columns[std::size_t(column)].destination);
}

void QXDataImportManager::clearLineTable()
{
    // The fields may hold passwords: their text is overwritten as it is let go.
    m_lines.clear();
    m_currentRecordIndex = 1;
}

// ------------------------------------------------------------------ importing

DictionaryPtr QXDataImportManager::createNewObjectToImport()
{
    qWarning("[QXDataImportManager createNewObjectToImport] must be subclassed");
    return nullptr;
}

void QXDataImportManager::addRecordToDestination(const DictionaryPtr& record)
{
    m_outsideDataArray->append(Value(record));
}

void QXDataImportManager::performImport()
{
    if (m_importing)
        return; // already building
    if (!requesterCanTakeRecords()) {
        clearLineTable();
        emit importStateChanged();
        return;
    }
    m_importing = std::make_unique<Importing>();
    Importing& job = *m_importing;
    job.recordsBefore = m_outsideDataArray->size();
    if (m_attachToWin) {
        auto* importing = new QDialog;
        Ui::ImportingProgressSheet ui;
        ui.setupUi(importing);
        Sheets::setButtonCode(ui.cancelImportingButton, importing, kSheetSecondButtonReturn);
        // Ended by anything but the import itself (its Cancel, its own close, a lock): the
        // records built so far are dropped.
        QPointer<QXDataImportManager> self(this);
        const Importing* current = &job;
        job.sheet = beginProgressSheet(importing, [self, current](int code) {
            if (!self || code == kProgressSheetDoneReturn || self->m_importing.get() != current)
                return;
            self->m_importing->sheet.clear(); // already ended
            self->cancelImport();
        });
    }

    m_innerKeyFinalDestinationArray.clear();
    willImport();

    // The key of each column, worked out once.
    job.columnKeys.resize(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        job.columnKeys[i] = fromElementInRowToFieldKey(int(i));

    m_outsideDataArray->reserve(m_outsideDataArray->size() + std::size_t(m_lines.size()));
    continueImport();
}

void QXDataImportManager::cancelImport()
{
    if (!m_importing)
        return;
    std::vector<Value>& records = m_outsideDataArray->items();
    records.erase(records.begin() + std::ptrdiff_t(std::min(m_importing->recordsBefore, records.size())),
                  records.end());
    const std::unique_ptr<Importing> job = std::move(m_importing);
    endProgressSheet(job->sheet);
    clearLineTable();
    emit importStateChanged();
}

void QXDataImportManager::continueImport()
{
    if (!m_importing)
        return; // cancelled since this pass was asked for
    Importing& job = *m_importing;
    if (!requesterCanTakeRecords()) {
        // Locked (or gone) between two passes: the records built so far are dropped.
        cancelImport();
        return;
    }
    const qsizetype end = std::min(m_lines.size(), job.nextLine + kLinesPerPass);
    for (qsizetype r = job.nextLine; r < end; ++r) {
        DictionaryPtr record = createNewObjectToImport();
        if (!record)
            continue;
        const qsizetype n = m_lines.fieldCount(r);
        const bool byPosition = m_innerKeyFinalDestinationArray.size() >= n;
        for (qsizetype i = 0; i < n; ++i) {
            const QString& key = byPosition ? m_innerKeyFinalDestinationArray.at(i)
                                 : std::size_t(i) < job.columnKeys.size() ? job.columnKeys[std::size_t(i)]
                                                                          : QString();
            if (!key.isEmpty())
                record->insert(key, Value(m_lines.field(r, i).toString()));
        }
        if (r == 0 && m_doNotImportFirstRecord) {
            if (m_useFirstRecordAsFieldsName)
                m_firstRowForColumnNames = record;
            continue;
        }
        if (n > 0) {
            recordIsGoingToBeInserted(record);
            addRecordToDestination(record);
        }
    }
    job.nextLine = end;
    if (end < m_lines.size()) {
        // The window, and the sheet saying that records are being made, paint in between.
        QTimer::singleShot(0, this, [this] { continueImport(); });
        return;
    }

    const std::unique_ptr<Importing> done = std::move(m_importing);
    endProgressSheet(done->sheet);
    clearLineTable();
    emit importStateChanged();
    didImport();
}
