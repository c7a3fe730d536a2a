#pragma once

// TablePrintRun: a print of a table that runs in steps between passes of the event loop, so
// that the application stays responsive while it prints, shows how far it has come and
// can be stopped.
//
// - Pages are drawn a few at a time (a slice of about 50 ms), then the event loop runs.
// - Once the print has run longer than a moment (half a second), a PrintProgressSheet shows
//   on the window ("Printing page N of M…", Cancel); the print ends it when it is done.
// - Ending that sheet any other way (Cancel; the automatic lock, which ends every sheet of
//   the window) stops the print: the pages drawn so far are let go of, a file the print
//   made is removed, and the result is Cancelled.
// - The run is a child of its window: a window closed meanwhile stops it the same way,
//   without a result.
// - When it ends, `done` gets the result (Printed, or why not); the run then goes away.
//
// One print at a time: running() tells whether one is under way (the printer is shared).

#include "toolkit/print/printable_table.h"
#include "toolkit/print/table_printer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class PrintProgressSheet;
class QPagedPaintDevice;
class QWidget;
class TablePrintJob;

class TablePrintRun : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(TablePrinter::Result)>;

    // How a run paces itself. Tests set shorter values to see the sheet at once.
    struct Pacing {
        int progressDelayMs = 500; // the moment before the progress sheet shows
        int sliceMs = 50;          // drawing between two passes of the event loop
        int pagesPerSlice = 0;     // at most this many pages a slice (0: no limit)
    };
    static Pacing setPacing(const Pacing& pacing); // gives back the pacing before

    // Starts printing `table` on `device` (pages first to last, 0 for the table's ends).
    // `madeFile` is a file the print made for itself, removed unless the print succeeds.
    // When the print cannot be made, `done` gets the reason at once and no run is made.
    static TablePrintRun* start(QWidget* window, PrintableTable table, QPagedPaintDevice& device,
                                qint64 firstPage, qint64 lastPage, const QString& madeFile, Done done);
    static bool running();

    ~TablePrintRun() override;

private:
    TablePrintRun(QWidget* window, const QString& madeFile, Done done);
    void step();
    void showProgress();
    void end(TablePrinter::Result result);

    QPointer<QWidget> m_window;
    std::unique_ptr<TablePrintJob> m_job;
    QString m_madeFile;
    Done m_done;
    QElapsedTimer m_clock;
    QPointer<PrintProgressSheet> m_sheet;
    bool m_ended = false;
};
