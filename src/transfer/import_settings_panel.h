#pragma once

// ImportSettingsPanel: the mapping sheet of an import, laid out in the "Importer" interface
// file. It shows the manager's column table (a row per column of the file: the imported
// mark, the column's number, its value in the previewed line and its destination pop-up),
// the preview position with Previous / Next, the file's encoding (another choice reads the
// file again), the first-line options, the tools menu and the number of imported columns,
// and sends every action to its manager. Its Import button is enabled only while a column
// leads to a record key (QXDataImportManager::canImport). It keeps no state of its own:
// the manager's importStateChanged redraws it.
//
// The destination pop-up of every row offers the items of popupButtonCell(); the tools
// menu's items are told apart by their titles, so that a manager may remove some.

#include <QDialog>

#include <memory>

class ImportColumnModel;
class QComboBox;
class QTableView;
class QXDataImportManager;

namespace Ui {
class Importer;
class ImportDestinationPopup;
} // namespace Ui

class ImportSettingsPanel : public QDialog {
    Q_OBJECT

public:
    explicit ImportSettingsPanel(QXDataImportManager* manager, QWidget* parent = nullptr);
    ~ImportSettingsPanel() override;

    QComboBox* popupButtonCell() const { return m_popupButtonCell; }
    QComboBox* toolsPopUpButton() const;
    QTableView* destFieldTable() const;
    ImportColumnModel* columnModel() const { return m_model; }

    // The titles of the tools that call the manager.
    static QString resetToolTitle();
    static QString cascadeToolTitle();
    static QString allToNewColumnsToolTitle();
    static QString fromFirstRowToolTitle();

private:
    void refresh();
    void toolChosen(int index);

    QXDataImportManager* m_manager;
    std::unique_ptr<Ui::Importer> m_ui;
    QComboBox* m_popupButtonCell = nullptr;
    ImportColumnModel* m_model = nullptr;
};
