/*
 * A print made in steps between passes of the event loop. start() makes the run and its job; when
 * the job's start() refuses, end() reports this at once. Otherwise the run becomes the current one
 * and the first step is queued. Each step draws pages for a slice, then updates or shows the
 * progress sheet and queues the next step. end() runs once: it drops the job, removes a failed
 * file, closes the sheet, clears the current run, then calls done.
 */
#include "toolkit/print/table_print_run.h"

#include "platform/ui/sheets.h"
#include "toolkit/print/print_progress_sheet.h"
#include "toolkit/print/table_print_job.h"

#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {

TablePrintRun::Pacing& pacing()
{
    static TablePrintRun::Pacing current;
    return current;
}

QPointer<TablePrintRun>& current()
{
    // A QPointer, so it clears itself when the run is deleted; running() relies on that.
    static QPointer<TablePrintRun> run;
    return run;
}

} // namespace

TablePrintRun::Pacing TablePrintRun::setPacing(const Pacing& next)
{
    // The pacing before is given back, so that a test can restore it.
    const Pacing before = pacing();
    pacing() = next;
    return before;
}

bool TablePrintRun::running()
{
    return !current().isNull();
}

// Parented to the window, so a closed window deletes the run.
TablePrintRun::TablePrintRun(QWidget* window, const QString& madeFile, Done done)
    : QObject(window), m_window(window), m_madeFile(madeFile), m_done(std::move(done))
{}

TablePrintRun* TablePrintRun::start(QWidget* window, PrintableTable table, QPagedPaintDevice& device,
                                    qint64 firstPage, qint64 lastPage, const QString& madeFile, Done done)
{
    auto* run = new TablePrintRun(window, madeFile, std::move(done));
    run->m_job = std::make_unique<TablePrintJob>(std::move(table), device, firstPage, lastPage);
    if (const std::optional<TablePrinter::Result> refused = run->m_job->start()) {
        // A refused run never becomes current, so running() stays false. end() removes the made
        // file, reports the reason and deletes the run later.
        run->end(*refused);
        return nullptr;
    }
    current() = run;
    run->m_clock.start();
    // Drawing begins on the next pass of the event loop, after start() has returned.
    QTimer::singleShot(0, run, &TablePrintRun::step);
    return run;
}

TablePrintRun::~TablePrintRun()
{
    // Deleted without end(), so the window went away. The job is dropped, which ends its device,
    // and the file is removed; `done` is never called.
    if (!m_ended) {
        // The window went away mid-print: what was drawn is let go of.
        m_job.reset();
        if (!m_madeFile.isEmpty())
            QFile::remove(m_madeFile);
    }
}

void TablePrintRun::step()
{
    if (m_ended)
        return;
    const Pacing& pace = pacing();
    QElapsedTimer slice;
    slice.start();
    int pages = 0;
    bool more = true;
    // At least one page is drawn each step, even with a slice of 0. With 50 ms and no page limit,
    // pages are drawn until 50 ms have passed or the range ends.
    do {
        more = m_job->printNextPage();
        ++pages;
    } while (more && slice.elapsed() < pace.sliceMs
             && (pace.pagesPerSlice <= 0 || pages < pace.pagesPerSlice));
    if (!more) {
        end(m_job->finish());
        return;
    }
    if (m_sheet)
        m_sheet->setProgress(m_job->pagesPrinted(), m_job->pageCount());
    else if (m_clock.elapsed() >= pace.progressDelayMs)
        showProgress();
    QTimer::singleShot(0, this, &TablePrintRun::step);
}

void TablePrintRun::showProgress()
{
    // Without a window no sheet is shown; the print goes on.
    if (!m_window)
        return;
    m_sheet = new PrintProgressSheet(m_window);
    m_sheet->setProgress(m_job->pagesPrinted(), m_job->pageCount());
    QPointer<TablePrintRun> self(this);
    Sheets::beginSheet(m_window, m_sheet, [self](int code) {
        // Any code other than the first button counts as Cancel. end() closes the sheet with the
        // first button, so it does not cancel itself.
        if (self && code != kSheetFirstButtonReturn)
            self->end(TablePrinter::Result::Cancelled);
    });
}

void TablePrintRun::end(TablePrinter::Result result)
{
    // Guards against a second end, for example from the sheet's callback.
    if (m_ended)
        return;
    m_ended = true;
    m_job.reset(); // a print stopped midway ends its device here
    // Any result other than Printed removes the made file.
    if (result != TablePrinter::Result::Printed && !m_madeFile.isEmpty())
        QFile::remove(m_madeFile);
    if (PrintProgressSheet* sheet = m_sheet.data()) {
        m_sheet.clear();
        // A Cancelled result came from the sheet's own ending, so the sheet is not deleted here. A
        // sheet never shown, still queued behind another, is deleted.
        if (m_window && Sheets::attachedSheet(m_window) == sheet)
            Sheets::end(sheet, kSheetFirstButtonReturn);
        else if (result != TablePrinter::Result::Cancelled)
            delete sheet; // still waiting behind another sheet: never shown
    }
    if (current() == this)
        current().clear();
    // `done` is moved out and called last, so a `done` that starts a new print already finds
    // running() false.
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(result);
}
