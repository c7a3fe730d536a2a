#pragma once

// The document's printing part: "Page Setup…" and "Print…" of the record table as it is
// shown (the current filter and order, the visible columns in their order and widths).
//
// - runPageLayout: the page setup sheet on the window (TablePrintPanels); one page setup
//   serves every print of the application.
// - printDocument: the print sheet on the window; on OK the table is printed in pages of
//   whole rows (to a printer or a PDF file).
// - The password, pin and security columns print as the table shows them while "Show
//   Passwords in Table" is off: one bullet for each character. They print in clear only
//   while that switch is on (read as the View menu shows it: its check mark).
// - Both commands are disabled while the document is locked, and do nothing then whatever
//   a menu showed; a document locked while the print sheet is open prints nothing.

#include "document/model/document_model_context.h"
#include "toolkit/print/printable_table.h"

#include <QObject>
#include <QPointer>

#include <optional>

class MaskedSecretsModel;
class TableManagement;
class UserInterfaceItem;

class Print : public QObject {
    Q_OBJECT

public:
    Print(DocumentModelContext* context, TableManagement* table, QObject* parent = nullptr);

    void runPageLayout();
    void printDocument();

    // The table as it would print now; none while the document is locked or without a table.
    std::optional<PrintableTable> printableTable();
    // Whether the secret columns show in clear (the "Show Passwords in Table" switch).
    bool secretsShownInClear() const;

    // False for the print commands while locked; nullopt otherwise (also for the print
    // commands of an unlocked document, which the platform document validates).
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

private:
    QPointer<DocumentModelContext> m_context;
    QPointer<TableManagement> m_table;
    MaskedSecretsModel* m_printedModel;
};
