#pragma once

// ImportColumnModel: the column table of an import as a table model. One row per column of
// the file; the columns are the imported mark, the column's number, the column's value in
// the previewed line ("" when that line is shorter; a long value shortened, see
// previewText) and the destination, whose title comes from the destination pop-up and whose
// edit role is the destination index. Setting the destination hands it to the manager as the
// pop-up's choice.

#include <QAbstractTableModel>
#include <QStringView>

class QComboBox;
class QXDataImportManager;

class ImportColumnModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { FlagColumn = 0, NumberColumn, ValueColumn, DestinationColumn, ColumnCount };

    ImportColumnModel(QXDataImportManager* manager, QComboBox* popup, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The manager's tables changed.
    void reload();

    // The most characters of a value the preview shows.
    static constexpr qsizetype kPreviewLength = 200;
    // A value as the preview shows it: its first kPreviewLength characters (a character is
    // never cut in two), followed by an ellipsis when there is more, line feeds shown as
    // U+21B5. The record imported from it keeps the whole value.
    static QString previewText(QStringView value);

private:
    QXDataImportManager* m_manager;
    QComboBox* m_popup;
};
