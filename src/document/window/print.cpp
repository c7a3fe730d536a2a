/*
 * Runs page setup and printing on the window through TablePrintPanels, and builds the printed
 * table from the live table view only when it is asked for. The printed rows go through a
 * MaskedSecretsModel it owns, placed over the view's model, which masks the secret columns unless
 * the table part reports the show-passwords command as checked. Each entry point checks the lock
 * again through the context, since the context and the table are guarded pointers that may be
 * gone.
 */
#include "document/window/print.h"

#include "document/document_commands.h"
#include "document/window/masked_secrets_model.h"
#include "document/window/my_table_delegate.h"
#include "document/window/table_management.h"
#include "platform/ui/commands.h"
#include "platform/ui/standard_commands.h"
#include "toolkit/print/table_print_panels.h"

#include <QTableView>

Print::Print(DocumentModelContext* context, TableManagement* table, QObject* parent)
    : QObject(parent), m_context(context), m_table(table), m_printedModel(new MaskedSecretsModel(this))
{
}

void Print::runPageLayout()
{
    if (!m_context || m_context->isLocked())
        return;
    TablePrintPanels::runPageLayout(m_context->window());
}

void Print::printDocument()
{
    if (!m_context || m_context->isLocked())
        return;
    QPointer<Print> self(this);
    // The table is built by the callback whenever TablePrintPanels calls it, so it reflects the
    // document at that moment; the guarded self yields nothing once this Print is gone.
    TablePrintPanels::printTable(m_context->window(), [self]() -> std::optional<PrintableTable> {
        return self ? self->printableTable() : std::nullopt;
    });
}

bool Print::secretsShownInClear() const
{
    if (!m_table)
        return false;
    // The switch is read by validating a probe item against the table part; an item whose check
    // mark was never set counts as masked.
    UserInterfaceItem item(DocumentCommand::showPasswordsInTable, 0);
    m_table->validateUserInterfaceItem(item);
    return item.checkedWasSet() && item.isChecked();
}

std::optional<PrintableTable> Print::printableTable()
{
    if (!m_context || m_context->isLocked() || !m_table || !m_table->tableView())
        return std::nullopt;
    const QTableView& view = *m_table->tableView();
    PrintableTable table = PrintableTable::fromTableView(view);
    // The source is set only when the view's model differs, so repeated prints do not reset the
    // proxy.
    if (m_printedModel->sourceModel() != view.model())
        m_printedModel->setSourceModel(view.model());
    QSet<int> secrets;
    // Columns are found by identifier; a missing one gives -1 and is skipped.
    for (const char* identifier : {"password", "pin", "security"}) {
        const int column = m_table->columnIndex(QString::fromLatin1(identifier));
        if (column >= 0)
            secrets.insert(column);
    }
    m_printedModel->setSecretColumns(std::move(secrets));
    m_printedModel->setMasked(!secretsShownInClear());
    table.model = m_printedModel;
    // The table font of the preferences, which the table's delegate draws in.
    if (const MyTableDelegate* delegate = m_table->tableDelegate())
        table.font = delegate->tableFont();
    return table;
}

std::optional<bool> Print::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    // Other commands get nullopt so other validators decide them.
    if (action != StandardCommand::runPageLayout && action != StandardCommand::printDocument)
        return std::nullopt;
    if (!m_context || m_context->isLocked())
        return false;
    return std::nullopt;
}
