#pragma once

// A sheet of the document window that is laid out once and shown again each time: it goes
// through the window's sheet queue (window-modal, no modal loop) and stays a child of the
// window when it ends. Escape and the window's close button end it with -1000 (its own
// close), as its closing button does. sheetHooks() gives a document part the way to show and
// end it.

#include "document/model/sheet_hooks.h"

#include <QDialog>

class KeptSheet : public QDialog {
    Q_OBJECT

public:
    explicit KeptSheet(QWidget* window);

    SheetHooks sheetHooks();
    void beginSheet(std::function<void(int returnCode)> completion);
    // Ends the sheet with `returnCode` when it is the one shown on its window.
    void endSheet(int returnCode);

public slots:
    void reject() override;

protected:
    // Brings the sheet up to date before it shows.
    virtual void aboutToBegin() {}
};
