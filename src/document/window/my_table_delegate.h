#pragma once

// How the record table presents its cells: the "category" column shows each record's
// category as a coloured label, and the "password", "pin" and "security" columns show one
// bullet per character of the value unless the show-passwords switch is on. Every other
// column shows its text as the model gives it. Cells are drawn in the table font.
//
// A cell too small for a label (column or row of 2 points or less) draws no label. The
// delegate never edits: the record table is read-only.
//
// Painted with no view behind the option (its widget null: a printed table), a cell looks
// as on screen without the view's style: the label is an image four times finer than the
// screen's, made once for all the rows that show the same label; other cells show their text (masked as on screen) on their background, in
// their colour and alignment, shortened with "…" to the cell; the text is in the option's
// font (the table font at the size it prints in), colour glyphs included (PrintedText).

#include "platform/controllers/array_controller.h"
#include "toolkit/print/print_preparation.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRgba64>
#include <QStyledItemDelegate>

#include <deque>
#include <functional>
#include <vector>

class MyTableDelegate : public QStyledItemDelegate, public PrintPreparation {
    Q_OBJECT

public:
    // `showPasswords` answers whether the secret columns show in clear.
    MyTableDelegate(ArrayController* records, std::function<bool()> showPasswords, QObject* parent = nullptr);

    void setTableFont(const QFont& font) { m_font = font; }
    const QFont& tableFont() const { return m_font; }

    // The text the cell shows ("" for the category column, which shows its label).
    QString displayedText(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Lays the text of printed rows out ahead (PrintedText::prepare).
    void preparePrintedRows(QPainter& painter, const QStyleOptionViewItem& option,
                            const QAbstractItemModel& model, int firstRow, int rowCount,
                            const QList<Column>& columns) const override;
    // Lets go of the texts kept for printed rows.
    void endPrintedRows() const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString identifierOf(const QModelIndex& index) const;
    // The text of a cell, masked as on screen; "" for the category column.
    QString cellText(const QModelIndex& index, const QString& identifier, const QLocale& locale) const;
    // A printed cell's text: as prepared with its row, else read now.
    QString paperText(const QModelIndex& index, const QString& identifier, const QLocale& locale) const;
    // Where a printed cell's text goes: the cell less the style's margin on either side.
    static QRect paperTextRect(const QRect& cell);
    void paintOnPaper(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The label image of a printed cell, made once for every row that shows the same label.
    QImage paperLabel(const DictionaryPtr& category, const QStyleOptionViewItem& option,
                      const QPaintDevice* device) const;

    QPointer<ArrayController> m_records;
    std::function<bool()> m_showPasswords;
    QFont m_font;
    struct PaperLabelKey {
        QString title;
        QRgba64 back;
        QRgba64 text;
        int width;
        int height;
        bool operator==(const PaperLabelKey&) const = default;
        friend size_t qHash(const PaperLabelKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.title, quint64(key.back), quint64(key.text), key.width, key.height);
        }
    };
    // The texts of the printed rows prepared and not painted yet, from row m_paperRowsBase
    // on, one for each of the sections prepared (empty for the label column).
    mutable std::deque<std::vector<QString>> m_paperRows;
    mutable qint64 m_paperRowsBase = 0;
    mutable QList<int> m_paperSections;
    // The printed labels, of the font they were drawn in.
    mutable QHash<PaperLabelKey, QImage> m_paperLabels;
    mutable QFont m_paperLabelFont;
};
