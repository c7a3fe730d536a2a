#pragma once

// PageSetupSheet: the page setup sheet, in place of the platform's page setup dialog, whose
// choices reach its printer only when it is run in a modal loop of its own (a sheet is
// not). It offers the paper size, the orientation and the four margins (millimetres), and
// gives the page layout they make; the caller applies it when the sheet ends with OK (1000).
//
// Its buttons end it through the window's sheet queue: OK with 1000, Cancel with 1001.
// Margins larger than the paper are not refused here: the layout then leaves no printable
// area, which the print reports.

#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

class PageSetupSheet : public QDialog {
    Q_OBJECT

public:
    explicit PageSetupSheet(const QPageLayout& current, QWidget* parent = nullptr);

    // The layout the controls show now.
    QPageLayout pageLayout() const;

private:
    QComboBox* m_pageSize;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QDoubleSpinBox* m_margins[4]; // left, top, right, bottom
};
