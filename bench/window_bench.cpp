// Times the document window on the user's path, on generated documents, with the file layer's
// own open of the same file beside it, so that the window's share shows.
//
//   keymora_bench_window [--runs N] [--non-ascii] [--foreign] [count...]   (default: 5 runs of
//                                           10000, 100000 and 200000, then of 100000 non-ASCII,
//                                           then 100000 written by another program, ASCII and
//                                           non-ASCII, beside the same records in this program's
//                                           shape; --foreign: only those, of the counts given)
//   keymora_bench_window --write DIR [--non-ascii] count...
//                                         only writes the documents, as DIR/records-COUNT.kymo
//   keymora_bench_window --window FILE    one run of the window path on FILE, as its own
//                                         process; prints one line of figures
//   keymora_bench_window --core FILE      one open of FILE by the file layer alone (read the
//                                         file, readFromData, Decript); prints one line
//
// Each size's document is generated once (password "bench-password"; with --non-ascii every
// name holds an accented letter and a CJK character and every note two lines, see
// bench_support.h), stored with the Name column as the one last sorted by, as a user's
// document that was once sorted by a header click. Every run is then a process of its own
// (offscreen platform, user defaults in a temporary folder), started anew from this program:
//   read    readFromPath and the locked window shown, until it has painted
//   unlock  the password typed into the locked window's field and Return pressed, until the
//           record table has painted its first rows
//   index   from that Return until the search index is ready for the first keystroke (it is
//           made once the table has painted; the user types later)
//   key 1   the first search keystroke (the letter "e" into the toolbar's search field), until
//           the filtered table has painted; key 2: a second letter ("r") after it
//   save    the window's Save command ("saveDocument"), until it returns
//   print   the window's Print command, OK in its sheet, to a PDF file (A4, the shared
//           printer's margins), until the print has ended
//   lock    the lock confirmed on its alert, until the locked window has painted; locked: until
//           the encrypted form is held and the content let go of; block: the longest time the
//           interface thread did not answer (a timer of 2 ms) from the confirmation to `locked`
//   peak    the process's peak resident memory through unlock, both keystrokes and the save;
//           beside it the resident memory after the unlock and after the lock, and the peaks
//           of the unlock and of the lock (from the confirmation, started over there)
// The core column is the file layer's open of the same file in a process of its own, with its
// own peak. Every figure printed is the median of the runs.

#include "bench_support.h"
#include "document_generator.h"

#include "document/format/qxcryptodoc.h"
#include "document/model/document_content.h"
#include "document/window/document_window_parts.h"
#include "document/window/mydocument.h"
#include "document/window/record_filter_controls.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/owner_only_file.h"
#include "platform/services/memory_tuning.h"
#include "platform/ui/sheets.h"
#include "platform/ui/standard_commands.h"
#include "shell/registered_defaults.h"
#include "toolkit/print/table_print_panels.h"
#include "toolkit/print/table_print_run.h"
#include "transfer/document_transfer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-password");
// The longest any one step may take before the run gives up.
constexpr int kStepTimeoutMs = 120000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------- generating

QString filePath(const QString& dir, std::size_t count)
{
    return QStringLiteral("%1/records-%2.kymo").arg(dir).arg(count);
}

bool write(std::size_t count, const QString& path, bench::TextKind kind)
{
    QXCryptoDoc doc;
    bench::fillDocument(doc, count, kPassword, kind);
    // Stored as sorted by name, ascending, with the toolbar shown.
    doc.setLayoutSource([] {
        DocumentLayout layout;
        layout.latestOrderedColumn = QStringLiteral("name");
        layout.latestOrderedColumnAscending = true;
        return layout;
    });
    const std::optional<QByteArray> file = doc.dataOfType();
    return file && writeOwnerOnly(path, *file);
}

// ---------------------------------------------------------------- one window run

// Says when a widget has painted while armed: the paint is delivered here, then stamped, so the
// time includes the painting itself.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget* widget, std::function<bool()> ready = {})
        : m_widget(widget), m_ready(std::move(ready))
    {
        widget->installEventFilter(this);
    }
    void arm()
    {
        m_painted = false;
        m_armed = true;
    }
    // Runs the event loop until the armed paint happened; false on a time-out.
    bool wait()
    {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(kStepTimeoutMs);
        m_loop = &loop;
        if (!m_painted)
            loop.exec();
        m_loop = nullptr;
        return m_painted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_armed || watched != m_widget || event->type() != QEvent::Paint || (m_ready && !m_ready()))
            return false;
        m_armed = false;
        QCoreApplication::sendEvent(watched, event); // painted now, through the widget's own handler
        m_painted = true;
        if (m_loop)
            m_loop->quit();
        return true;
    }

private:
    QWidget* m_widget;
    std::function<bool()> m_ready;
    bool m_armed = false;
    bool m_painted = false;
    QEventLoop* m_loop = nullptr;
};

// Resident memory now, in MiB.
double currentMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Runs the event loop until `done` holds (checked as events come and every few ms).
bool waitUntil(const std::function<bool()>& done)
{
    const auto start = Clock::now();
    while (!done()) {
        if (secondsSince(start) * 1000 > kStepTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void pressKey(QWidget* target, Qt::Key key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// The platform's notes on what the offscreen platform cannot do; real failures still show.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int windowRun(const QString& path, int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("bench.defaults")));
    UserDefaults::setStandard(&defaults);
    defaults.registerDefaults(registeredDefaultValues());
    DocumentTransfer::install();

    std::map<std::string, double> figures;
    auto* doc = new MyDocument;
    auto start = Clock::now();
    if (!doc->readFromPath(path, MyDocument::kTypeName)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    doc->showWindows();
    DocumentWindowParts* parts = doc->windowParts();
    QTableView* table = parts->myTableView();
    PaintProbe lockedPaint(parts->passwordToDecryptField());
    lockedPaint.arm();
    if (!lockedPaint.wait())
        return 2;
    figures["read"] = secondsSince(start);
    // The locked window settles (its deferred placement), as it has by the time anyone types.
    waitUntil([] { return true; });
    QCoreApplication::processEvents();

    // Unlock: the table's first rows painted.
    PaintProbe tablePaint(table->viewport(), [table] { return table->model()->rowCount() > 0; });
    QLineEdit* passwordField = parts->passwordToDecryptField();
    passwordField->setText(kPassword);
    tablePaint.arm();
    start = Clock::now();
    pressKey(passwordField, Qt::Key_Return);
    if (doc->isEncrypted() || !tablePaint.wait()) {
        std::fprintf(stderr, "the unlock did not paint the table\n");
        return 3;
    }
    figures["unlock"] = secondsSince(start);
    figures["peakUnlock"] = bench::peakMemoryMiB();
    RecordFilterControls* filter = parts->filterControls();
    if (!waitUntil([filter] { return filter->isSearchIndexReady(); }))
        return 4;
    figures["index"] = secondsSince(start);
    QCoreApplication::processEvents();
    figures["rssUnlocked"] = currentMemoryMiB();

    // Two search keystrokes, each until the filtered table has painted.
    QLineEdit* search = parts->toolbarSearchField();
    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_E, "e"}, {Qt::Key_R, "r"}};
    for (int i = 0; i < 2; ++i) {
        tablePaint.arm();
        start = Clock::now();
        pressKey(search, keys[i].first, QString::fromLatin1(keys[i].second));
        if (!tablePaint.wait())
            return 5;
        figures[i == 0 ? "key1" : "key2"] = secondsSince(start);
        figures[i == 0 ? "rows1" : "rows2"] = table->model()->rowCount();
        QCoreApplication::processEvents();
    }

    figures["peakKeys"] = bench::peakMemoryMiB();
    // Save through the window's command.
    start = Clock::now();
    doc->performAction(StandardCommand::saveDocument, nullptr);
    figures["save"] = secondsSince(start);
    if (doc->isDocumentEdited())
        return 6;
    figures["peak"] = bench::peakMemoryMiB();
    QCoreApplication::processEvents();


    // Lock, confirmed on its alert: until the locked window has painted (`lock`), and until
    // the encrypted form is held and the content let go of (`locked`). Meanwhile a timer
    // ticks on the interface thread: the longest wait between two ticks (or from the
    // confirmation to the first) is the longest the window could not answer (`block`).
    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    if (!waitUntil([doc] { return Sheets::attachedSheet(doc->window()) != nullptr; }))
        return 7;
    PaintProbe lockedAgain(passwordField);
    lockedAgain.arm();
    double longestBlock = 0;
    auto lastTick = Clock::now();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestBlock = std::max(longestBlock, secondsSince(lastTick));
        lastTick = Clock::now();
    });
    ticks.start(2);
    // The peak starts over from the memory in use now (nothing given back first).
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5");
    figures["rssBeforeLock"] = currentMemoryMiB();
    start = lastTick = Clock::now();
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    if (!lockedAgain.wait() || !doc->isEncrypted())
        return 8;
    figures["lock"] = secondsSince(start);
    if (!waitUntil([doc] { return doc->isEncrypted() && !doc->file()->encryptedForm().records.isEmpty(); }))
        return 9;
    figures["locked"] = secondsSince(start);
    longestBlock = std::max(longestBlock, secondsSince(lastTick));
    ticks.stop();
    figures["block"] = longestBlock;
    QCoreApplication::processEvents();
    figures["rssLocked"] = currentMemoryMiB();
    figures["peakLock"] = bench::peakMemoryMiB();

    // Print through the window's command, to a PDF file: from OK in the print sheet until the
    // print has ended (its progress shown meanwhile, the window answering). It comes last,
    // after an unlock again, so that it does not weigh on the figures above; every record
    // prints.
    passwordField->setText(kPassword);
    tablePaint.arm();
    pressKey(passwordField, Qt::Key_Return);
    if (doc->isEncrypted() || !tablePaint.wait())
        return 12;
    // The search shown before the lock is typed away, so that every record prints.
    search->setText(QStringLiteral("e"));
    search->clear();
    const int records = int(doc->content()->records()->size());
    if (!waitUntil([table, records] { return table->model()->rowCount() == records; }))
        return 13;
    figures["printRows"] = table->model()->rowCount();
    QPrinter* printer = TablePrintPanels::sharedPrinter();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(home.filePath(QStringLiteral("print.pdf")));
    doc->performAction(StandardCommand::printDocument, nullptr);
    if (!waitUntil([doc] { return Sheets::attachedSheet(doc->window()) != nullptr; }))
        return 10;
    start = Clock::now();
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    if (!waitUntil([] { return !TablePrintRun::running(); }) || !QFile::exists(printer->outputFileName()))
        return 11;
    figures["print"] = secondsSince(start);
    figures["printMiB"] = double(QFile(printer->outputFileName()).size()) / (1024.0 * 1024.0);
    QFile::remove(printer->outputFileName());
    QCoreApplication::processEvents();

    for (const auto& [name, value] : figures)
        std::printf("%s %.17g\n", name.c_str(), value);
    std::fflush(stdout);
    // The process ends here, as the bench needs nothing more of it.
    _exit(0);
}

// ---------------------------------------------------------------- one core run

int coreRun(const QString& path)
{
    const auto start = Clock::now();
    QXCryptoDoc doc;
    if (!bench::readAndUnlock(doc, path, kPassword))
        return 2;
    std::printf("core %.17g\ncorePeak %.17g\n", secondsSince(start), bench::peakMemoryMiB());
    std::fflush(stdout);
    _exit(0);
}

// ---------------------------------------------------------------- the whole bench

// Runs this program again with the arguments and reads the figures it prints.
std::map<std::string, double> runChild(const std::vector<std::string>& arguments)
{
    std::map<std::string, double> figures;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return figures;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        static char self[] = "/proc/self/exe";
        argv.push_back(self);
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            figures[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
        at = end + 1;
    }
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `runs` window runs and core runs of the file, each a process; prints the medians in a row
// named `label` and gives back the unlock's.
double measureFile(const QString& path, const std::string& label, int runs)
{
    std::map<std::string, std::vector<double>> all;
    int failed = 0;
    // Every window run has a copy of its own: its Save command writes the file in this
    // program's shape.
    const QString copy = path + QStringLiteral(".run");
    for (int run = 0; run < runs; ++run) {
        QFile::remove(copy);
        if (!QFile::copy(path, copy)) {
            ++failed;
            continue;
        }
        const auto window = runChild({"--window", copy.toStdString()});
        const auto core = runChild({"--core", path.toStdString()});
        if (window.empty() || core.empty()) {
            ++failed;
            continue;
        }
        for (const auto* figures : {&window, &core})
            for (const auto& [name, value] : *figures)
                all[name].push_back(value);
    }
    QFile::remove(copy);
    if (all.empty()) {
        std::printf("%10s  every run FAILED\n", label.c_str());
        return 0;
    }
    const auto m = [&](const char* name) { return median(all[name]); };
    std::printf("%10s %8.1f | %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f | %8.1f | %7.3f %8.1f%s\n", label.c_str(),
                double(QFile(path).size()) / (1024.0 * 1024.0), m("read"), m("unlock"), m("index"), m("key1"),
                m("key2"), m("save"), m("peak"), m("core"), m("corePeak"), failed ? "  (some runs FAILED)" : "");
    std::printf("%10s %8s   print %.3f s (the window's Print command to a PDF file of %.1f MiB)\n", "", "",
                m("print"), m("printMiB"));
    std::printf("%10s %8s   lock %.3f, locked %.3f, longest block %.3f s; resident MiB after unlock %.1f, before "
                "the lock %.1f, after it %.1f; peak MiB of the unlock %.1f, of the lock %.1f\n",
                "", "", m("lock"), m("locked"), m("block"), m("rssUnlocked"), m("rssBeforeLock"), m("rssLocked"), m("peakUnlock"),
                m("peakLock"));
    return m("unlock");
}

// Every size: generated once, then `runs` window runs and core runs, each a process; prints
// the medians.
void runSizes(const QString& dir, const std::vector<std::size_t>& counts, bench::TextKind kind, int runs)
{
    std::printf("The document window on %s records, seconds (median of %d runs, each a process of its own)\n",
                kind == bench::TextKind::Ascii ? "generated" : "generated non-ASCII", runs);
    std::printf("%10s %8s | %7s %7s %7s %7s %7s %7s | %8s | %7s %8s\n", "records", "file MiB", "read", "unlock",
                "index", "key 1", "key 2", "save", "peak MiB", "core", "core MiB");
    std::map<std::size_t, double> unlockOf;
    for (std::size_t count : counts) {
        const QString path = filePath(dir, count);
        // Generated in a process of its own, so that this one starts every run from nothing.
        bench::forEachSizeInChild({count}, [&](std::size_t n) {
            if (!write(n, path, kind))
                std::printf("%10zu  could not write %s\n", n, qPrintable(path));
        });
        unlockOf[count] = measureFile(path, std::to_string(count), runs);
        QFile::remove(path);
    }
    if (unlockOf.count(100000) && unlockOf.count(200000) && unlockOf[100000] > 0)
        std::printf("200000 / 100000: %.2fx the unlock (goal: at most 2.1x)\n",
                    unlockOf[200000] / unlockOf[100000]);
    std::printf("\n");
}

// Runs a program to its end; whether it ended well.
bool runProgram(const std::vector<std::string>& arguments)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The records of a document written by another program (bench/foreign_document.py, on the
// independent tools of the tests: every key, string and date an object of its own), beside
// the same records as this program saves them (the document opened and saved here, in a
// process of its own).
void runForeign(const QString& dir, std::size_t count, bench::TextKind kind, int runs)
{
    const bool ascii = kind == bench::TextKind::Ascii;
    std::printf("The document window on %zu %srecords written by another program, and the same records as this "
                "program saves them, seconds (median of %d runs)\n",
                count, ascii ? "" : "non-ASCII ", runs);
    const QString foreign = QStringLiteral("%1/foreign-%2.kymo").arg(dir).arg(count);
    const QString own = QStringLiteral("%1/own-%2.kymo").arg(dir).arg(count);
    std::vector<std::string> generate = {"python3", KEYMORA_SOURCE_DIR "/bench/foreign_document.py",
                                         foreign.toStdString(), std::to_string(count), kPassword.toStdString()};
    if (!ascii)
        generate.push_back("--non-ascii");
    if (!runProgram(generate)) {
        std::printf("could not write %s (python3 and openssl are needed)\n\n", qPrintable(foreign));
        return;
    }
    bench::forEachSizeInChild({count}, [&](std::size_t) {
        QXCryptoDoc doc;
        if (!bench::readAndUnlock(doc, foreign, kPassword))
            return;
        doc.decryptDone();
        const std::optional<QByteArray> file = doc.dataOfType();
        if (!file || !writeOwnerOnly(own, *file))
            std::printf("could not write %s\n", qPrintable(own));
    });
    std::printf("%10s %8s | %7s %7s %7s %7s %7s %7s | %8s | %7s %8s\n", "shape", "file MiB", "read", "unlock",
                "index", "key 1", "key 2", "save", "peak MiB", "core", "core MiB");
    const double foreignUnlock = measureFile(foreign, "foreign", runs);
    const double ownUnlock = measureFile(own, "own", runs);
    if (ownUnlock > 0)
        std::printf("foreign / own: %.2fx the unlock (goal: at most 1.3x, at a peak of at most 260 MiB)\n",
                    foreignUnlock / ownUnlock);
    std::printf("\n");
    QFile::remove(foreign);
    QFile::remove(own);
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    if (argc == 3 && std::strcmp(argv[1], "--window") == 0)
        return windowRun(QString::fromLocal8Bit(argv[2]), argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--core") == 0)
        return coreRun(QString::fromLocal8Bit(argv[2]));

    int runs = 5;
    bench::TextKind kind = bench::TextKind::Ascii;
    bool foreign = false;
    QString writeDir;
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc)
            writeDir = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--non-ascii") == 0)
            kind = bench::TextKind::NonAscii;
        else if (std::strcmp(argv[i], "--foreign") == 0)
            foreign = true;
        else
            counts.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (!writeDir.isEmpty()) {
        for (std::size_t count : counts)
            if (!write(count, filePath(writeDir, count), kind))
                return 1;
        return 0;
    }
    QTemporaryDir dir;
    if (counts.empty()) {
        // The default: the generated sizes, then the non-ASCII kind at 100,000.
        runSizes(dir.path(), {10000, 100000, 200000}, bench::TextKind::Ascii, runs);
        runSizes(dir.path(), {100000}, bench::TextKind::NonAscii, runs);
        runForeign(dir.path(), 100000, bench::TextKind::Ascii, runs);
        runForeign(dir.path(), 100000, bench::TextKind::NonAscii, runs);
    } else if (foreign) {
        for (std::size_t count : counts)
            runForeign(dir.path(), count, kind, runs);
    } else {
        runSizes(dir.path(), counts, kind, runs);
    }
    std::printf("unlock: Return in the password field to the table's first rows painted; index: Return to\n"
                "the search index ready; key 1, key 2: a search keystroke to the filtered table painted;\n"
                "peak: through unlock, keystrokes and save. core: the file layer's open of the same file\n"
                "(read, readFromData, Decript) in a process of its own. Goals at 100,000: unlock 0.35,\n"
                "key 0.016, save 0.5, peak 260 MiB.\n");
    return 0;
}
