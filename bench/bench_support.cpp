#include "bench_support.h"

#include "document/model/record.h"

#include <QFile>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace bench {

namespace {

QString text(std::mt19937& rng, int minLength, int maxLength)
{
    static const char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_@";
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
    QString s;
    const int n = length(rng);
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s.append(QLatin1Char(alphabet[pick(rng)]));
    return s;
}

// Accented Latin letters, one of which goes into each non-ASCII name and note line.
constexpr char16_t kAccented[] =
    u"\u00e9\u00e8\u00e0\u00fc\u00f6\u00e4\u00f1\u00e7\u00f8\u00e5\u00c9\u00d6\u0142\u0161";

// The text with one character put in at a place the generator chooses.
QString withCharacter(std::mt19937& rng, QString s, QChar c)
{
    s.insert(static_cast<qsizetype>(rng() % (s.size() + 1)), c);
    return s;
}

QChar accented(std::mt19937& rng)
{
    return QChar(kAccented[rng() % (sizeof kAccented / sizeof kAccented[0] - 1)]);
}

// A name with an accented letter and a CJK character (U+4E00..U+9FFF).
QString nonAsciiName(std::mt19937& rng)
{
    const QString name = withCharacter(rng, text(rng, 5, 28), accented(rng));
    return withCharacter(rng, name, QChar(char16_t(0x4E00 + rng() % 0x5200)));
}

// Two lines, each with an accented letter.
QString nonAsciiNote(std::mt19937& rng)
{
    const QString first = withCharacter(rng, text(rng, 0, 119), accented(rng));
    const QString second = withCharacter(rng, text(rng, 0, 119), accented(rng));
    return first + QLatin1Char('\n') + second;
}

} // namespace

DictionaryPtr makeRecord(std::uint32_t index, std::uint32_t seed, TextKind kind)
{
    std::mt19937 rng(seed * 2654435761u + index);
    const bool ascii = kind == TextKind::Ascii;
    auto r = Dictionary::create();
    r->reserve(13);
    r->insert(RecordKey::name, ascii ? text(rng, 6, 30) : nonAsciiName(rng));
    r->insert(RecordKey::account, text(rng, 5, 20));
    r->insert(RecordKey::url,
              QStringLiteral("https://www.") + text(rng, 5, 15) + QStringLiteral(".com/login"));
    r->insert(RecordKey::userID, text(rng, 5, 20));
    r->insert(RecordKey::password, text(rng, 8, 24));
    r->insert(RecordKey::pin, QString::number(rng() % 100000));
    r->insert(RecordKey::security, text(rng, 0, 16));
    r->insert(RecordKey::email, text(rng, 5, 12) + QStringLiteral("@example.org"));
    r->insert(RecordKey::note, ascii ? text(rng, 0, 120) : nonAsciiNote(rng));
    r->insert(RecordKey::creationDate, Date{600000000.0 + index * 37.25});
    r->insert(RecordKey::modificationDate, Date{700000000.0 + index * 11.5});
    r->insert(RecordKey::usageCount, static_cast<std::int64_t>(rng() % 500));
    r->insert(RecordKey::categoryID, static_cast<std::int64_t>(1 + index % 20));
    return r;
}

ArrayPtr makeRecords(std::size_t count, std::uint32_t seed, TextKind kind)
{
    auto a = Array::create();
    a->reserve(count);
    DictionaryPtr first;
    for (std::size_t i = 0; i < count; ++i) {
        DictionaryPtr r = makeRecord(static_cast<std::uint32_t>(i), seed, kind);
        // As in a document read from a file, records of the same keys share one key list.
        if (first) {
            std::vector<Value> values;
            values.reserve(r->size());
            for (const auto& entry : *r)
                values.push_back(entry.second);
            r = Dictionary::createWithKeysOf(*first, std::move(values));
        } else {
            first = r;
        }
        a->append(std::move(r));
    }
    return a;
}

void resetPeakMemory()
{
    // What was freed before (while generating) is given back first, so that the peak starts
    // from what is in use.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peakMemoryMiB()
{
    // The high-water mark of /proc, which resetPeakMemory() can lower; getrusage's cannot be.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

void forEachSizeInChild(const std::vector<std::size_t>& counts, const std::function<void(std::size_t)>& f)
{
    for (std::size_t count : counts) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            f(count);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        if (pid > 0)
            waitpid(pid, &status, 0);
    }
}

} // namespace bench
