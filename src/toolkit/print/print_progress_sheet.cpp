/*
 * Shows the page count and a progress bar for a running print. setProgress recomputes both from
 * the pages printed and the total, and the constructor calls it once so the sheet opens at page 1
 * of 1.
 */
#include "toolkit/print/print_progress_sheet.h"

#include "platform/ui/sheets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A progress bar counts in int: pages past that are shown in proportion.
constexpr qint64 kBarSteps = 10000;

} // namespace

PrintProgressSheet::PrintProgressSheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Printing"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("printProgressLabel"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("printProgressBar"));
    m_bar->setRange(0, int(kBarSteps));
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(280);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    Sheets::setButtonCode(cancel, this, kSheetSecondButtonReturn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    setProgress(0, 0);
}

void PrintProgressSheet::setProgress(qint64 printed, qint64 total)
{
    // The page being printed is one past those done, kept between 1 and the total: 0 of 0 reads
    // "page 1 of 1", and 5 of 5 reads page 5, not 6.
    const qint64 page = std::clamp<qint64>(printed + 1, 1, std::max<qint64>(total, 1));
    m_label->setText(tr("Printing page %1 of %2…").arg(page).arg(std::max<qint64>(total, 1)));
    // The bar is scaled to kBarSteps: 3 of 12 pages gives 3 * 10000 / 12 = 2500. A total of 0 or
    // less leaves it empty.
    m_bar->setValue(total > 0 ? int(std::clamp<qint64>(printed * kBarSteps / total, 0, kBarSteps)) : 0);
}
