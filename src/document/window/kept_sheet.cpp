/*
 * Makes a QDialog into a window-modal sheet that goes through Sheets with Keep ownership, so the
 * same dialog can begin again each time. The hooks hold a QPointer to the sheet and do nothing
 * once it is gone.
 */
#include "document/window/kept_sheet.h"

#include "platform/ui/sheets.h"

#include <QPointer>

KeptSheet::KeptSheet(QWidget* window) : QDialog(window)
{
    setWindowModality(Qt::WindowModal);
}

SheetHooks KeptSheet::sheetHooks()
{
    QPointer<KeptSheet> self(this);
    return {[self](std::function<void(int)> completion) {
                if (self)
                    self->beginSheet(std::move(completion));
            },
            [self](int code) {
                if (self)
                    self->endSheet(code);
            }};
}

void KeptSheet::beginSheet(std::function<void(int)> completion)
{
    aboutToBegin();
    Sheets::beginSheet(parentWidget(), this, std::move(completion), Sheets::Ownership::Keep);
}

void KeptSheet::endSheet(int returnCode)
{
    // A code for a sheet that is not the one attached to the window is ignored.
    if (Sheets::attachedSheet(parentWidget()) == this)
        Sheets::end(this, returnCode);
}

void KeptSheet::reject()
{
    if (Sheets::attachedSheet(parentWidget()) == this)
        Sheets::end(this, kSheetClosedReturn);
    else
        QDialog::reject();
}
