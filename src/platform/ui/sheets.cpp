/*
 * Attaches dialogs to windows as window-modal sheets, one at a time. Later sheets wait in a
 * per-window queue object, a child of the window found by its object name. When the attached sheet
 * finishes, its code comes from a code forced by end(), else from the entry's resolver, else from
 * defaultCode. The sheet is then deleted if owned, its completion runs, and the next waiting sheet
 * opens. Without a window, a sheet or alert runs synchronously as an application-modal dialog
 * instead.
 */
#include "platform/ui/sheets.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <deque>
#include <optional>
#include <utility>

namespace {

// A code forced on a sheet (by endSheet or by one of its buttons) before it finishes.
constexpr const char* kCodeProperty = "keymoraSheetCode";
// queueOf finds the queue by this name among the window's direct children.
constexpr const char* kQueueObjectName = "keymoraSheetQueue";

using CodeResolver = std::function<int(QDialog* sheet, int result)>;

int defaultCode(QDialog*, int result)
{
    // Results other than Rejected and Accepted, such as codes passed to done() by the sheet
    // itself, pass through unchanged.
    if (result == QDialog::Rejected)
        return kSheetClosedReturn;
    if (result == QDialog::Accepted)
        return kSheetFirstButtonReturn;
    return result;
}

// The sheets of one window: the attached one and those waiting behind it. A child of
// the window, so that it goes away with the window.
class SheetQueue : public QObject {
    Q_OBJECT
public:
    explicit SheetQueue(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QString::fromLatin1(kQueueObjectName));
    }

    struct Entry {
        QPointer<QDialog> sheet;
        Sheets::Completion completion;
        Sheets::Ownership ownership = Sheets::Ownership::DeleteWhenEnded;
        // When empty, finished() falls back to defaultCode.
        CodeResolver resolve;
    };

    void enqueue(Entry entry)
    {
        m_waiting.push_back(std::move(entry));
        // A sheet opens at once only when none is attached; otherwise it waits its turn.
        if (!m_current)
            showNext();
    }

    QDialog* current() const { return m_current ? m_current->sheet.data() : nullptr; }

    // Ends the attached sheet and every waiting one without showing them.
    void endAll(int code)
    {
        // Completions may close the window and so delete this queue; self turns null then and the
        // loop stops.
        QPointer<SheetQueue> self(this);
        // Sheets begun by the completions are ended too; the bound only stops a completion
        // that begins a sheet again and again.
        for (int round = 0; round < 16 && self && (m_current || !m_waiting.empty()); ++round) {
            // The waiting sheets are taken out before the attached one ends. Ending it runs
            // finished(), which would otherwise open the next waiting sheet.
            std::deque<Entry> waiting = std::move(m_waiting);
            m_waiting.clear();
            if (QDialog* sheet = current())
                Sheets::end(sheet, code);
            for (Entry& entry : waiting) {
                // Waiting sheets were never shown; they get the same code as the attached one.
                if (entry.ownership == Sheets::Ownership::DeleteWhenEnded && entry.sheet)
                    entry.sheet->deleteLater();
                if (entry.completion)
                    entry.completion(code);
                if (!self)
                    return;
            }
        }
    }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    QWidget* m_window;
    std::optional<Entry> m_current;
    std::deque<Entry> m_waiting;
    // A plain pointer, so that destroyedWhileShown can match the sheet by address while it is
    // being destroyed.
    QDialog* m_currentSheet = nullptr;

    void showNext()
    {
        while (!m_current && !m_waiting.empty()) {
            Entry entry = std::move(m_waiting.front());
            m_waiting.pop_front();
            QDialog* sheet = entry.sheet.data();
            // A sheet deleted while it waited is dropped without calling its completion.
            if (!sheet)
                continue; // deleted while waiting
            m_current = std::move(entry);
            m_currentSheet = sheet;
            // setParent resets the window flags, so Qt::Dialog is passed again to keep the sheet a
            // separate window.
            if (sheet->parentWidget() != m_window)
                sheet->setParent(m_window, sheet->windowFlags() | Qt::Dialog);
            // A sheet kept and shown again must not carry a code forced during its earlier
            // showing.
            sheet->setProperty(kCodeProperty, QVariant());
            sheet->setWindowModality(Qt::WindowModal);
            connect(sheet, &QDialog::finished, this, [this, sheet](int result) { finished(sheet, result); });
            connect(sheet, &QObject::destroyed, this, [this, sheet] { destroyedWhileShown(sheet); });
            // open() returns at once; the result arrives through finished.
            sheet->open();
        }
    }

    void finished(QDialog* sheet, int result)
    {
        // Only the attached sheet is handled, which guards against a finish from a sheet no longer
        // current.
        if (!m_current || m_current->sheet != sheet)
            return;
        Entry entry = std::move(*m_current);
        m_current.reset();
        m_currentSheet = nullptr;
        // Disconnecting keeps the deleteLater below from reaching destroyedWhileShown and keeps a
        // reused sheet from being connected twice.
        disconnect(sheet, nullptr, this, nullptr);

        const QVariant forced = sheet->property(kCodeProperty);
        sheet->setProperty(kCodeProperty, QVariant());
        int code = 0;
        if (forced.isValid())
            code = forced.toInt();
        else if (entry.resolve)
            code = entry.resolve(sheet, result);
        else
            code = defaultCode(sheet, result);

        if (entry.ownership == Sheets::Ownership::DeleteWhenEnded)
            sheet->deleteLater();

        // The completion may close the window (and so this queue) or begin new sheets.
        QPointer<SheetQueue> self(this);
        if (entry.completion)
            entry.completion(code);
        // Sheets begun by the completion were placed behind any that were already waiting, so the
        // older ones come first.
        if (self)
            self->showNext();
    }

    // A sheet deleted while shown ends without its completion; the next one comes.
    void destroyedWhileShown(QDialog* sheet)
    {
        if (m_current && m_currentSheet == sheet) {
            m_current.reset();
            m_currentSheet = nullptr;
            showNext();
        }
    }
};

SheetQueue* queueOf(const QWidget* window, bool create)
{
    if (!window)
        return nullptr;
    // Direct children only, so that a queue of a child widget is never taken for this window's.
    auto* queue = window->findChild<SheetQueue*>(QString::fromLatin1(kQueueObjectName),
                                                 Qt::FindDirectChildrenOnly);
    if (!queue && create)
        queue = new SheetQueue(const_cast<QWidget*>(window));
    return queue;
}

} // namespace

void Sheets::beginSheet(QWidget* window, QDialog* sheet, Completion completion, Ownership ownership)
{
    if (!sheet)
        return;
    if (!window) {
        // Without a window the sheet is an ordinary modal dialog.
        sheet->setWindowModality(Qt::ApplicationModal);
        // exec() blocks until the sheet is done, and the completion runs before this call returns.
        const int result = sheet->exec();
        const QVariant forced = sheet->property(kCodeProperty);
        sheet->setProperty(kCodeProperty, QVariant());
        const int code = forced.isValid() ? forced.toInt() : defaultCode(sheet, result);
        if (ownership == Ownership::DeleteWhenEnded)
            sheet->deleteLater();
        if (completion)
            completion(code);
        return;
    }
    SheetQueue::Entry entry;
    entry.sheet = sheet;
    entry.completion = std::move(completion);
    entry.ownership = ownership;
    queueOf(window, true)->enqueue(std::move(entry));
}

void Sheets::beginAlertSheet(QWidget* window, const AlertRequest& request, Completion completion)
{
    if (!window) {
        const int code = AlertPresenter::shared()->runModal(request);
        if (completion)
            completion(code);
        return;
    }
    // The box is owned by the entry from here on, whose default ownership deletes it when it ends.
    QMessageBox* box = QMessageBoxAlertPresenter::createMessageBox(request, window).release();
    SheetQueue::Entry entry;
    entry.sheet = box;
    entry.completion = std::move(completion);
    // The code is the one for the button pressed rather than the dialog's result.
    entry.resolve = [](QDialog* sheet, int) {
        return QMessageBoxAlertPresenter::resultCode(*static_cast<QMessageBox*>(sheet));
    };
    queueOf(window, true)->enqueue(std::move(entry));
}

QDialog* Sheets::attachedSheet(const QWidget* window)
{
    SheetQueue* queue = queueOf(window, false);
    return queue ? queue->current() : nullptr;
}

int Sheets::waitingSheetCount(const QWidget* window)
{
    SheetQueue* queue = queueOf(window, false);
    return queue ? queue->waitingCount() : 0;
}

bool Sheets::endSheet(QWidget* window, int code)
{
    QDialog* sheet = attachedSheet(window);
    if (!sheet)
        return false;
    end(sheet, code);
    return true;
}

void Sheets::endAllSheets(QWidget* window, int code)
{
    if (SheetQueue* queue = queueOf(window, false))
        queue->endAll(code);
}

void Sheets::setButtonCode(QAbstractButton* button, QDialog* sheet, int code)
{
    if (!button || !sheet)
        return;
    // The sheet is the connection's context, so the connection goes away with it.
    QObject::connect(button, &QAbstractButton::clicked, sheet, [sheet, code] { end(sheet, code); });
}

void Sheets::end(QDialog* sheet, int code)
{
    if (!sheet)
        return;
    // The property makes finished() use this exact code rather than resolving the dialog's result.
    sheet->setProperty(kCodeProperty, code);
    sheet->done(code == QDialog::Rejected ? QDialog::Rejected : code);
}

#include "sheets.moc"
