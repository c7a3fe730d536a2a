#include "transfer/delimited_text_splitter.h"

#include <limits>

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kSpace = u' ';
constexpr char16_t kTab = u'\t';

// What a pass over the text finds: entries, fields in all, the widest entry and the length
// of all field texts together.
struct Counts {
    qsizetype entries = 0;
    qsizetype fields = 0;
    qsizetype columns = 0;
    qsizetype characters = 0;
};

// One pass of the quoted-field rules over the whole text. With Build the fields go into a
// table; without, they are only counted.
template <bool Build>
class QuotedScanner {
public:
    QuotedScanner(QStringView text, char16_t separator, ImportTable* table = nullptr)
        : m_p(text.utf16()), m_n(text.size()), m_separator(separator), m_table(table)
    {
    }

    Counts counts;

    void run()
    {
        qsizetype i = 0;
        while (i < m_n) {
            // A line that is empty or holds only spaces gives no entry.
            qsizetype j = i;
            while (j < m_n && m_p[j] == kSpace)
                ++j;
            if (j == m_n)
                break;
            if (m_p[j] == kLineFeed) {
                i = j + 1;
                continue;
            }
            i = entry(i);
        }
    }

private:
    const char16_t* m_p;
    qsizetype m_n;
    char16_t m_separator;
    ImportTable* m_table;
    // The last search for a run of quotes of odd length: it started at m_searchFrom and found
    // the run [m_runBegin, m_runEnd) (m_runBegin == m_n for none); every run between held an
    // even number of quotes.
    qsizetype m_searchFrom = -1;
    qsizetype m_runBegin = 0;
    qsizetype m_runEnd = 0;

    // Reads the entry that starts at i; returns where the next one starts.
    qsizetype entry(qsizetype i)
    {
        qsizetype count = 0;
        for (;;) {
            bool entryEnds = false;
            i = field(i, &entryEnds);
            ++count;
            if (entryEnds)
                break;
        }
        ++counts.entries;
        counts.fields += count;
        if (count > counts.columns)
            counts.columns = count;
        if constexpr (Build)
            m_table->endEntry();
        return i;
    }

    void append(qsizetype from, qsizetype to)
    {
        counts.characters += to - from;
        if constexpr (Build)
            m_table->appendToField(QStringView(m_p + from, to - from));
    }

    void finishField()
    {
        if constexpr (Build)
            m_table->endField();
    }

    // The first run of quotes at or after `from` (a position that holds no quote, or the
    // end) whose length is odd: the position of its last quote, or -1 when there is none.
    // Searches go forward only, and a search that starts inside a stretch an earlier one
    // crossed takes its answer, so that all searches together read the text once.
    qsizetype lastQuoteOfNextOddRun(qsizetype from)
    {
        if (m_searchFrom < 0 || from < m_searchFrom || from > m_runBegin) {
            m_searchFrom = from;
            qsizetype k = from;
            m_runBegin = m_n;
            m_runEnd = m_n;
            while (k < m_n) {
                if (m_p[k] != kQuote) {
                    ++k;
                    continue;
                }
                const qsizetype begin = k;
                while (k < m_n && m_p[k] == kQuote)
                    ++k;
                if ((k - begin) % 2 == 1) {
                    m_runBegin = begin;
                    m_runEnd = k;
                    break;
                }
            }
        }
        return m_runBegin < m_n ? m_runEnd - 1 : -1;
    }

    // The quote that would close a field opened by the quote at `open`: the first quote
    // after it that is not one of a doubled pair. -1 when there is none.
    qsizetype closingQuote(qsizetype open)
    {
        qsizetype k = open + 1;
        while (k < m_n && m_p[k] == kQuote)
            ++k;
        // The opening quote's own run: after it, pairs, and one more that closes.
        if ((k - open - 1) % 2 == 1)
            return k - 1;
        return lastQuoteOfNextOddRun(k);
    }

    bool endsAField(qsizetype position) const
    {
        return position >= m_n || m_p[position] == kLineFeed || m_p[position] == m_separator;
    }

    // Reads one field starting at i; returns the position after its separator or line feed.
    qsizetype field(qsizetype i, bool* entryEnds)
    {
        if (i < m_n && m_p[i] == kQuote) {
            const qsizetype close = closingQuote(i);
            // A real closing quote stands before a separator, a line end or the end of the
            // text; otherwise the opening quote was no quote and the field is read as an
            // unquoted one, which ends on its own line at the latest.
            if (close >= 0 && endsAField(close + 1)) {
                qsizetype from = i + 1;
                for (qsizetype q = from; q < close; ++q) {
                    if (m_p[q] == kQuote) {
                        append(from, q + 1); // one quote of the pair
                        ++q;
                        from = q + 1;
                    }
                }
                append(from, close);
                finishField();
                if (close + 1 >= m_n || m_p[close + 1] == kLineFeed)
                    *entryEnds = true;
                return close + 2;
            }
        }
        // Unquoted: quotes stay in the value and switch the separators between them off.
        bool quoted = false;
        const qsizetype from = i;
        while (i < m_n) {
            const char16_t c = m_p[i];
            if (c == kLineFeed)
                break;
            if (c == kQuote)
                quoted = !quoted;
            else if (c == m_separator && !quoted)
                break;
            ++i;
        }
        append(from, i);
        finishField();
        if (i >= m_n || m_p[i] == kLineFeed)
            *entryEnds = true;
        return i + 1;
    }
};

// The lines of tab-separated text, each cut at every tab.
template <bool Build>
Counts scanTabs(QStringView text, ImportTable* table = nullptr)
{
    Counts counts;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(kLineFeed, start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        qsizetype pieces = 1;
        if (!line.isEmpty()) {
            qsizetype from = 0;
            for (;;) {
                const qsizetype tab = line.indexOf(kTab, from);
                const qsizetype to = tab < 0 ? line.size() : tab;
                if constexpr (Build) {
                    table->appendToField(line.sliced(from, to - from));
                    table->endField();
                }
                if (tab < 0)
                    break;
                ++pieces;
                from = tab + 1;
            }
            counts.characters += line.size() - (pieces - 1);
            counts.fields += pieces;
            ++counts.entries;
            if constexpr (Build)
                table->endEntry();
        }
        // Every line counts toward the columns, the empty one as one field.
        counts.columns = std::max(counts.columns, pieces);
        if (last)
            break;
        start = end + 1;
    }
    return counts;
}

// The separator of the comma and semicolon formats.
char16_t separatorOf(int format)
{
    return format == ImportFormat::Comma ? u',' : u';';
}

Counts countQuoted(QStringView text, char16_t separator)
{
    QuotedScanner<false> scanner(text, separator);
    scanner.run();
    return scanner.counts;
}

Counts countFields(QStringView text, int format)
{
    return format == ImportFormat::Tab ? scanTabs<false>(text) : countQuoted(text, separatorOf(format));
}

} // namespace

qsizetype DelimitedTextSplitter::quotedFieldCount(QStringView text, QChar separator)
{
    return countQuoted(text, separator.unicode()).fields;
}

qsizetype DelimitedTextSplitter::separatorCount(QStringView text, QChar separator)
{
    const Counts counts = countQuoted(text, separator.unicode());
    return counts.fields - counts.entries;
}

int DelimitedTextSplitter::detectFormat(QStringView text)
{
    const qsizetype c = separatorCount(text, QChar(u','));
    const qsizetype s = separatorCount(text, QChar(u';'));
    const qsizetype t = separatorCount(text, QChar(kTab));
    if (c > t && c > s)
        return ImportFormat::Comma;
    if (s > c && s > t)
        return ImportFormat::Semicolon;
    return ImportFormat::Tab;
}

ImportTable DelimitedTextSplitter::split(QStringView text, int format, qsizetype maxColumns,
                                         qsizetype maxEntries)
{
    ImportTable table;
    if (format == ImportFormat::Detect)
        format = detectFormat(text);
    if (format != ImportFormat::Tab && format != ImportFormat::Comma && format != ImportFormat::Semicolon)
        return table;
    if (text.size() >= qsizetype(std::numeric_limits<quint32>::max()))
        return table; // beyond any text the reader gives; the table's offsets are 32-bit

    // Counted first, so that a text too wide or too long is refused before anything is
    // built and the table is sized once.
    const Counts counts = countFields(text, format);
    if (counts.columns > maxColumns || counts.entries > maxEntries) {
        table.setColumns(counts.columns);
        table.setEntriesInText(counts.entries);
        return table;
    }
    table.reserve(counts.characters, counts.entries, counts.fields);
    if (format == ImportFormat::Tab) {
        scanTabs<true>(text, &table);
    } else {
        QuotedScanner<true> scanner(text, separatorOf(format), &table);
        scanner.run();
    }
    table.setColumns(counts.columns);
    return table;
}
