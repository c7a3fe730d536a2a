#pragma once

// QXDataImportManager imports records from a delimited text file: it asks for the file
// (an open panel with a format and an encoding choice), reads it (QXSmartStringFileReader),
// cuts it into entries (DelimitedTextSplitter), lets the user map columns to destination
// fields on the mapping sheet (ImportSettingsPanel) with a preview, then builds one record
// per entry into outsideDataArray.
//
// The class is generic: a subclass supplies the key table (ImportFieldKeyArray), the record
// template (createNewObjectToImport) and the hand-back (didImport).
//
// Contract and failure rules:
// - Every sheet goes through the window's sheet queue (Sheets). The mapping sheet ends with
//   1000 to import; any other code (Cancel, its own close, a lock ending it) imports
//   nothing. After an import or a cancel the line table is empty. Import is offered only
//   while a column leads to a record key (canImport); DoImport does nothing otherwise. The
//   reading sheet's Cancel (or any other end of that sheet while the file is read) gives
//   the load up at once: no table is filled and no sheet follows; what its thread still
//   reads is dropped when the thread ends, and the document is not touched.
// - A file that cannot be read (missing, not a regular file, too large, not valid in the
//   chosen encoding) is reported in an alert sheet saying why; nothing else happens (but for
//   a file read again in another encoding from the mapping sheet, which after the alert is
//   read as before). So is a file with more columns than a user can map (kMaxColumns), named
//   with its count, before any of its fields is built, and a file of more lines than one
//   import makes into records (kMaxImportedRecords), named with its count, before any record
//   is built.
// - While the requester cannot take records (QXImporter::canTakeImportedRecords), the
//   mapping sheet is not shown and no record is built.
// - Destination indexes outside the key table, and empty keys, import nothing.
// Everything runs on the main thread except the reading and splitting of the file, which run
// on a thread of their own touching only the load's own data (the subclass's hooks are called
// on the main thread); the steps the user waits for are deferred to a later pass of the event
// loop, bound to this object's life. A manager that goes away while reading waits for it.

#include "platform/ui/sheets.h"
#include "platform/value/value.h"
#include "transfer/import_table.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImportSettingsPanel;
class QComboBox;
class QThread;

class QXDataImportManager : public QObject {
    Q_OBJECT

public:
    // The entry of the column table: the chosen destination (an index of the destination
    // pop-up, 0 for not imported) and the mark shown beside an imported column.
    struct Column {
        int destination = 0;
        QString importFlag;
    };

    // The most columns a file may have: more than anyone maps on the sheet.
    static constexpr qsizetype kMaxColumns = 1000;
    // The most lines one import makes into records. A record built from a line, with its
    // keys, values and places in the document's lists, takes about 1.5 kB however short the
    // line (measured: 900,000 two-field lines took 1.3 GB), so a million stays within what a
    // desktop gives a program; a file of more lines is refused before any record is built.
    static constexpr qsizetype kMaxImportedRecords = 1000000;
    // The lines made into records in one pass of the event loop.
    static constexpr qsizetype kLinesPerPass = 20000;

    // `keyArray`: the destination fields offered (dictionaries; only "publicKey" is read).
    // `requester`: a QObject answering QXImporter, held weakly; may be null.
    explicit QXDataImportManager(ArrayPtr keyArray = {}, QObject* requester = nullptr,
                                 QObject* parent = nullptr);
    ~QXDataImportManager() override;

    // ---- the flow
    // Asks for a file in an open panel on `window`; OK loads it on a later pass.
    void loadDataForWin(QWidget* window);
    // Reads and cuts the file on a thread of its own while the loading sheet shows, then, back
    // on the main thread, fills the tables and opens the mapping sheet on a later pass (or
    // imports at once when useSettingsPanel is off). A load still under way is given up.
    // The loading sheet's Cancel (or any other end of that sheet, such as a lock) gives the
    // load up at once, without waiting for its thread: no table is filled, no sheet follows.
    void loadDataFromFile(const QString& path, int format, qint32 encoding);
    // Reads the file loaded last again in another encoding (the mapping sheet's encoding
    // choice): the mapping sheet ends, the file is read as loadDataFromFile reads it, and the
    // sheet comes back with its lines, the columns' destinations kept while the file has as
    // many columns. A file that cannot be read so is reported, and then read again as before.
    // Nothing while a file is being read or records built, or for the encoding in use.
    void readFileAgain(qint32 encoding);
    // Whether a file chosen in the open panel waits to be read or is being read.
    bool isLoading() const { return m_loadPending || m_loading != nullptr; }
    // Whether the thread of a load given up is still ending (its work is dropped when it has).
    bool hasCancelledReads() const { return !m_cancelledSteps.empty(); }
    // The same with format and encoding guessed, on `window`, without the open panel.
    void loadDataFromFileForWin(const QString& path, QWidget* window);
    // Opens the mapping sheet.
    void ImportSettings();
    // The destination pop-up of `column` chose `destination`: stored now, the exclusivity
    // and the count follow on a later pass.
    void dataLoadingPopUpSelected(int column, int destination);
    void manageDataLoadingPopUpSelected(int column);
    // The tools.
    void ResetImportFields();
    void AssignCascadeImportFields();
    void AllImportFieldsToCreateNewColumn();
    // Maps each column whose field in the first line equals a descriptor's title (in any
    // letter case), then each still free column whose field the subclass recognises
    // (destinationForHeaderName) to a destination no column has; the first line is then
    // not imported.
    void tryAssignFromFirstRow();
    // The check box "first line holds the field names".
    void firstRowSetFieldsNameSelected(bool on);
    // Preview.
    void showNextRecord();
    void showPrevRecord();
    // Ends the mapping sheet without importing.
    void CancelImportSetting();
    // Whether the mapping sheet's Import can go on: at least one column leads to a record
    // key. Without one an import would make nothing but records of the template.
    bool canImport() const;
    // Ends the mapping sheet (when shown) and builds the records: up to kLinesPerPass lines
    // at once, the rest on later passes of the event loop while the importing sheet shows;
    // its Cancel, its own close or a lock meanwhile drops what was built and hands nothing
    // back. didImport follows the last line.
    void DoImport();
    // Whether records are being built.
    bool isImporting() const { return m_importing != nullptr; }

    void calcNumberOfImportedFields();
    // The record key of a column's destination, or an empty string for none.
    QString fromElementInRowToFieldKey(int column) const;
    QString fromIndexNumberToFieldKey(int index) const;

    // ---- state
    const ArrayPtr& outsideDataArray() const { return m_outsideDataArray; }
    const ArrayPtr& outsideKeyArray() const { return m_outsideKeyArray; }
    QStringList outsideKeyTitles() const;
    QObject* requester() const { return m_requester; }
    QWidget* attachToWin() const { return m_attachToWin; }

    int fileFormatToImport() const { return m_fileFormatToImport; }
    void setFileFormatToImport(int format) { m_fileFormatToImport = format; }
    qint32 fileEncodeToImport() const { return m_fileEncodeToImport; }
    void setFileEncodeToImport(qint32 code) { m_fileEncodeToImport = code; }
    int numberOfImportedFields() const { return m_numberOfImportedFields; }
    bool useSettingsPanel() const { return m_useSettingsPanel; }
    void setUseSettingsPanel(bool on) { m_useSettingsPanel = on; }
    qint32 rowToStartCascadeAssignment() const { return m_rowToStartCascadeAssignment; }
    void setRowToStartCascadeAssignment(qint32 row) { m_rowToStartCascadeAssignment = row; }
    bool doNotImportFirstRecord() const { return m_doNotImportFirstRecord; }
    void setDoNotImportFirstRecord(bool on);
    bool useFirstRecordAsFieldsName() const { return m_useFirstRecordAsFieldsName; }
    bool enableFirstRecAsNameOption() const { return m_enableFirstRecAsNameOption; }
    bool notVisibleFirstRecAsNameOption() const { return m_notVisibleFirstRecAsNameOption; }
    void setNotVisibleFirstRecAsNameOption(bool on);
    qsizetype currentRecordIndex() const { return m_currentRecordIndex; }
    const DictionaryPtr& firstRowToImportUsedForColumnNames() const { return m_firstRowForColumnNames; }

    // The line table (entries of fields, in file order) and the column table.
    const ImportTable& lines() const { return m_lines; }
    const std::vector<Column>& destFieldArray() const { return m_columns; }
    qint64 numOfMaxFieldInImportedData() const { return m_numOfMaxFieldInImportedData; }
    // The index of the entry shown in the preview, or -1 when there is none.
    qsizetype previewEntry() const;

    const QStringList& ImportFieldKeyArray() const { return m_importFieldKeyArray; }
    void setImportFieldKeyArray(QStringList keys) { m_importFieldKeyArray = std::move(keys); }
    QStringList& innerKeyFinalDestinationArray() { return m_innerKeyFinalDestinationArray; }

    // The interface: the mapping sheet, its destination pop-up (the items every column's
    // pop-up offers) and its tools menu. Made on first use.
    ImportSettingsPanel* importSettingsPanel();
    QComboBox* popupButtonCell();
    QComboBox* toolsPopUpButton();

    // The alert shown when a file cannot be read, and why, for a file that is too wide.
    static QString cannotReadMessage(const QString& path);
    static QString tooManyColumnsReason(qsizetype columns);
    static QString tooManyLinesReason(qsizetype lines);

signals:
    // The tables, the preview or an option changed: the sheet shows them again.
    void importStateChanged();

protected:
    // ---- hooks for a subclass
    virtual QString adjustContentStringBeforeProcessing(QString text) { return text; }
    virtual void preImportSettings() {}
    virtual void willImport() {}
    // A new record for one entry; the base has none.
    virtual DictionaryPtr createNewObjectToImport();
    virtual void recordIsGoingToBeInserted(const DictionaryPtr&) {}
    virtual void addRecordToDestination(const DictionaryPtr& record);
    virtual void didImport() {}
    // The destination of a column whose header names no field descriptor (in another
    // program's words); 0 for none, which the base always answers.
    virtual int destinationForHeaderName(const QString&) const { return 0; }

    // Whether the requester (when one was given) is there and can take records.
    bool requesterCanTakeRecords() const;
    // Empties the line table and the preview.
    void clearLineTable();

private:
    void mappingSheetEnded(int code);
    void performImport();
    struct Importing;
    void continueImport();
    // Drops the records built so far and ends the importing sheet; nothing is handed back.
    void cancelImport();
    void setColumn(qsizetype column, int destination, bool imported);
    QDialog* beginProgressSheet(QDialog* sheet, std::function<void(int)> whenEnded = {});
    void endProgressSheet(const QPointer<QDialog>& sheet);
    struct Loading;
    void runLoadingStep(std::function<void()> work, void (QXDataImportManager::*next)());
    void loadingTextRead();
    void loadingEnded();
    void stopLoading();
    void giveUpLoading();
    void releaseCancelledStep(quint64 generation);
    void showReadFailure(const QString& path, const QString& reason, std::function<void(int)> then = {});
    // What a file read again keeps of the reading before.
    struct ReadAgain {
        std::vector<Column> columns;
        std::optional<qint32> encodingBefore;
    };
    void startLoading(const QString& path, int format, qint32 encoding, ReadAgain again);

    ArrayPtr m_outsideDataArray;
    ArrayPtr m_outsideKeyArray;
    QPointer<QObject> m_requester;
    bool m_hasRequester = false;
    QPointer<QWidget> m_attachToWin;

    int m_fileFormatToImport = 0;
    qint32 m_fileEncodeToImport = 0;
    int m_numberOfImportedFields = 0;
    bool m_useSettingsPanel = true;
    qint32 m_rowToStartCascadeAssignment = 4;
    bool m_doNotImportFirstRecord = false;
    bool m_useFirstRecordAsFieldsName = false;
    bool m_enableFirstRecAsNameOption = true;
    bool m_notVisibleFirstRecAsNameOption = false;
    qsizetype m_currentRecordIndex = 1;
    DictionaryPtr m_firstRowForColumnNames;

    ImportTable m_lines;
    std::vector<Column> m_columns;
    qint64 m_numOfMaxFieldInImportedData = 0;
    QStringList m_importFieldKeyArray;
    QStringList m_innerKeyFinalDestinationArray;

    // The mapping sheet (an ImportSettingsPanel).
    QPointer<QDialog> m_panel;
    // The file loaded last, and a reading again that waits for the mapping sheet to end.
    QString m_filePath;
    std::optional<ReadAgain> m_readAgainAfterSheet;
    qint32 m_pendingEncoding = 0;

    // The load under way: its data, the thread of its current step, and a count that tells
    // a finished step of a load given up from one of the current load.
    bool m_loadPending = false;
    std::unique_ptr<Loading> m_loading;
    QThread* m_loader = nullptr;
    quint64 m_loadingGeneration = 0;
    // Steps of loads given up without waiting, each kept until its thread has ended.
    struct CancelledStep {
        quint64 generation;
        QThread* thread;
        std::unique_ptr<Loading> job;
    };
    std::vector<CancelledStep> m_cancelledSteps;
    // The records being built.
    std::unique_ptr<Importing> m_importing;
};
