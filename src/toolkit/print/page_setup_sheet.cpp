/*
 * Builds the page setup controls from the current layout and reads them back as a new layout. The
 * constructor lists the paper sizes and selects the one equivalent to the current size, adding
 * that size at the top when the list lacks it. It then sets the orientation and the margins in
 * millimetres. An invalid current layout starts from A4 with 20 mm margins. pageLayout reads the
 * same controls, so the sheet's result is whatever they show when it ends.
 */
#include "toolkit/print/page_setup_sheet.h"

#include "platform/ui/sheets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PageSetupSheet::PageSetupSheet(const QPageLayout& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Page Setup"));
    m_pageSize = new QComboBox(this);
    m_pageSize->setObjectName(QStringLiteral("pageSizeCombo"));
    const QPageSize::PageSizeId sizes[] = {QPageSize::A3,     QPageSize::A4,    QPageSize::A5,
                                           QPageSize::B5,     QPageSize::Letter, QPageSize::Legal,
                                           QPageSize::Executive, QPageSize::Tabloid};
    for (QPageSize::PageSizeId id : sizes)
        m_pageSize->addItem(QPageSize::name(id), QVariant::fromValue(QPageSize(id)));
    const QPageSize size = current.isValid() ? current.pageSize() : QPageSize(QPageSize::A4);
    // The loop does not stop at a match, so when two entries are equivalent the last one is
    // selected.
    int index = -1;
    for (int i = 0; i < m_pageSize->count(); ++i)
        if (m_pageSize->itemData(i).value<QPageSize>().isEquivalentTo(size))
            index = i;
    // A size outside the list, such as a custom one, is added first and selected, so opening and
    // confirming the sheet keeps the page size unchanged.
    if (index < 0) {
        m_pageSize->insertItem(0, size.name(), QVariant::fromValue(size));
        index = 0;
    }
    m_pageSize->setCurrentIndex(index);

    m_portrait = new QRadioButton(tr("Portrait"), this);
    m_portrait->setObjectName(QStringLiteral("portraitButton"));
    m_landscape = new QRadioButton(tr("Landscape"), this);
    m_landscape->setObjectName(QStringLiteral("landscapeButton"));
    (current.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    orientation->addStretch();

    const QMarginsF margins = current.isValid() ? current.margins(QPageLayout::Millimeter) : QMarginsF(20, 20, 20, 20);
    // Both arrays are in the order left, top, right, bottom, the same as m_margins; the form below
    // shows them top, bottom, left, right, so each row picks its field by that index.
    const double values[4] = {margins.left(), margins.top(), margins.right(), margins.bottom()};
    const char* names[4] = {"leftMarginField", "topMarginField", "rightMarginField", "bottomMarginField"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(this);
        m_margins[i]->setObjectName(QString::fromLatin1(names[i]));
        // Values outside 0 to 500 are clamped by the spin box, and one decimal is kept, so a
        // current margin of 12.34 mm shows as 12.3.
        m_margins[i]->setRange(0, 500);
        m_margins[i]->setDecimals(1);
        m_margins[i]->setSuffix(QStringLiteral(" mm"));
        m_margins[i]->setValue(values[i]);
    }

    auto* form = new QFormLayout;
    form->addRow(tr("Paper size:"), m_pageSize);
    form->addRow(tr("Orientation:"), orientation);
    form->addRow(tr("Top margin:"), m_margins[1]);
    form->addRow(tr("Bottom margin:"), m_margins[3]);
    form->addRow(tr("Left margin:"), m_margins[0]);
    form->addRow(tr("Right margin:"), m_margins[2]);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // OK ends the sheet with the first code (1000), which the caller treats as accepting the
    // layout; Cancel ends it with the second (1001).
    Sheets::setButtonCode(ok, this, kSheetFirstButtonReturn);
    Sheets::setButtonCode(cancel, this, kSheetSecondButtonReturn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QPageLayout PageSetupSheet::pageLayout() const
{
    // Every item, including an inserted one, was added with a QPageSize as its data, so the
    // current item always yields a size.
    const QPageSize size = m_pageSize->currentData().value<QPageSize>();
    const QPageLayout::Orientation orientation =
        m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // QMarginsF takes left, top, right, bottom, the same order as m_margins.
    const QMarginsF margins(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(),
                            m_margins[3]->value());
    return QPageLayout(size, orientation, margins, QPageLayout::Millimeter);
}
