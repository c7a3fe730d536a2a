#pragma once

// Writes chosen fields of a list of records to a text or HTML file, in one of six formats
// (ExportFormat). The manager knows nothing of documents: it is given the records, the
// fields that may be exported (FieldDescriptor dictionaries {publicKey, innerKey}) and the
// window its sheet and save panel attach to.
//
// One manager serves one export:
//   run -> preExportSettings -> the settings sheet (field choice and order, header row,
//   format, custom texts and presets) -> its Export button (willExport) -> the save panel
//   with the format's extension and the suggested name -> on OK the file is written ->
//   didExport.
// The format is chosen in one place, the sheet's format pop-up (fileFormatToSave, tab-
// separated at first); the custom texts can be typed there only while the custom format is
// chosen, and a file is written in the format the sheet showed when Export was pressed.
// Cancel on the sheet, or a save panel that ends without a file, writes nothing and sends
// no further hook.
//
// Failure rules:
// - mayExport() is asked before the sheet, before the save panel and again just before the
//   write; when it says no (the requester was locked meanwhile) nothing is written.
// - The file is written atomically as a new file with mode 0600, whatever it replaces
//   (writeOwnerOnly); a failed write leaves no partial file and is reported in an alert
//   (AlertPresenter), and didExport is still sent.
// - Once the export has ended, written or not, the manager lets go of the records and
//   wipes the text it wrote, so that no clear copy outlives the export.
//
// Main thread only. The sheet goes through Sheets, the save panel through FilePanels.

#include "platform/controllers/array_controller.h"
#include "platform/value/value.h"
#include "transfer/export_format.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <memory>

namespace Ui {
class Exporter;
}

class QXDataExportManager : public QObject {
    Q_OBJECT

public:
    QXDataExportManager(ArrayPtr dataArray, ArrayPtr keyArray, QWidget* window, QObject* parent = nullptr);
    ~QXDataExportManager() override;

    // ---- properties
    QString suggestedFileName() const { return m_suggestedFileName; }
    void setSuggestedFileName(const QString& name) { m_suggestedFileName = name; }
    ArrayPtr dataArray() const { return m_dataArray; }
    void setDataArray(ArrayPtr records) { m_dataArray = std::move(records); }
    // Fields offered and not chosen, and the chosen ones in column order.
    ArrayPtr leftKeyArray() const { return m_leftKeyArray; }
    ArrayPtr rightKeyArray() const { return m_rightKeyArray; }
    ArrayPtr allKeyArray() const { return m_allKeyArray; }

    QString start_of_file() const { return m_custom.start_of_file; }
    void setStart_of_file(const QString& text) { m_custom.start_of_file = text; }
    QString end_of_file() const { return m_custom.end_of_file; }
    void setEnd_of_file(const QString& text) { m_custom.end_of_file = text; }
    QString start_of_record() const { return m_custom.start_of_record; }
    void setStart_of_record(const QString& text) { m_custom.start_of_record = text; }
    QString end_of_record() const { return m_custom.end_of_record; }
    void setEnd_of_record(const QString& text) { m_custom.end_of_record = text; }
    QString field_open_tag() const { return m_custom.field_open_tag; }
    void setField_open_tag(const QString& text) { m_custom.field_open_tag = text; }
    QString field_close_tag() const { return m_custom.field_close_tag; }
    void setField_close_tag(const QString& text) { m_custom.field_close_tag = text; }
    QString field_separator() const { return m_custom.field_separator; }
    void setField_separator(const QString& text) { m_custom.field_separator = text; }
    QString use_end_of_record_in_last_record() const { return m_custom.use_end_of_record_in_last_record; }
    void setUse_end_of_record_in_last_record(const QString& text) { m_custom.use_end_of_record_in_last_record = text; }
    const CustomExportStrings& customStrings() const { return m_custom; }

    bool useFieldNamesAsFirstRow() const { return m_useFieldNamesAsFirstRow; }
    void setUseFieldNamesAsFirstRow(bool on) { m_useFieldNamesAsFirstRow = on; }
    qint64 fileFormatToSave() const { return m_fileFormatToSave; }
    void setFileFormatToSave(qint64 code) { m_fileFormatToSave = code; }
    QWidget* attachToWin() const { return m_attachToWin; }

    // ---- the interface's objects
    ArrayController* leftKeyArrayController() { return &m_leftKeyArrayController; }
    ArrayController* rightKeyArrayController() { return &m_rightKeyArrayController; }
    QDialog* exportSettingsPanel() const { return m_exportSettingsPanel; }

    // ---- actions
    void run();
    void ExportSettings();
    void DoExportSetting();
    void CancelExportSetting();

    void addSelectedToRight();
    void addAllToRight();
    void removeSelectedFromRight();
    void removeAllFromRight();
    void moveUp();
    void moveDown();

    // Sets the eight custom texts from a preset (ExportFormat::preset). After an HTML preset
    // the custom format escapes its values as the HTML formats do.
    void setCustomFields(qint64 tag);
    // The running save panel's extension becomes that of the current format.
    void adjustFileType();
    // The running save panel's extension becomes `title`.
    void selectFileType(const QString& title);

    // Shows the save panel and writes the file on OK.
    void exportToTextFile();
    // Writes the file to `path` as the save panel's OK does. False when nothing was written.
    bool writeExportFile(const QString& path);

protected:
    // Hooks for subclasses; empty here.
    virtual void preExportSettings() {}
    virtual void willExport() {}
    virtual void didExport() {}
    // Whether the records may be exported now; asked before each step.
    virtual bool mayExport() const { return true; }

private:
    void loadInterface();
    void connectSheet();
    void refreshSheet();
    void refreshLists();
    void refreshFormat();
    void sheetEnded(int code);
    void reportWriteFailure(const QString& path, const QString& error);
    void releaseRecords();

    QString m_suggestedFileName = QStringLiteral("Export");
    ArrayPtr m_dataArray;
    ArrayPtr m_leftKeyArray;
    ArrayPtr m_rightKeyArray;
    ArrayPtr m_allKeyArray;
    CustomExportStrings m_custom;
    // The custom texts were last filled from an HTML preset: their values are escaped.
    bool m_customFilledFromHtmlPreset = false;
    bool m_useFieldNamesAsFirstRow = false;
    qint64 m_fileFormatToSave = ExportFormat::TabSeparated;
    QPointer<QWidget> m_attachToWin;

    ArrayController m_leftKeyArrayController;
    ArrayController m_rightKeyArrayController;
    std::unique_ptr<Ui::Exporter> m_sheetUi;
    QPointer<QDialog> m_exportSettingsPanel;
};
