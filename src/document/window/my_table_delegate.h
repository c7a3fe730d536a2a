#pragma once

// How the record table presents its cells: the "category" column shows each record's
// category as a coloured label, and the "password", "pin" and "security" columns show one
// bullet per character of the value unless the show-passwords switch is on. Every other
// column shows its text as the model gives it. Cells are drawn in the table font.
//
// A cell too small for a label (column or row of 2 points or less) draws no label. The
// delegate never edits: the record table is read-only.

#include "platform/controllers/array_controller.h"

#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class MyTableDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `showPasswords` answers whether the secret columns show in clear.
    MyTableDelegate(ArrayController* records, std::function<bool()> showPasswords, QObject* parent = nullptr);

    void setTableFont(const QFont& font) { m_font = font; }
    const QFont& tableFont() const { return m_font; }

    // The text the cell shows ("" for the category column, which shows its label).
    QString displayedText(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString identifierOf(const QModelIndex& index) const;

    QPointer<ArrayController> m_records;
    std::function<bool()> m_showPasswords;
    QFont m_font;
};
