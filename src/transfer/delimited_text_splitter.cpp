#include "transfer/delimited_text_splitter.h"

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kSpace = u' ';

// One pass of the quoted-field rules over the whole text. With Build the fields are made;
// without, only counted.
template <bool Build>
class QuotedScanner {
public:
    QuotedScanner(QStringView text, char16_t separator)
        : m_p(text.utf16()), m_n(text.size()), m_separator(separator)
    {
    }

    DelimitedTextSplitter::Table table;
    qsizetype fieldCount = 0;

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
    QStringList m_fields;
    QString m_value;

    // Reads the entry that starts at i; returns where the next one starts.
    qsizetype entry(qsizetype i)
    {
        if constexpr (Build) {
            m_fields = QStringList();
            m_fields.reserve(table.columns);
        }
        qsizetype count = 0;
        for (;;) {
            bool entryEnds = false;
            i = field(i, &entryEnds);
            ++count;
            if (entryEnds)
                break;
        }
        fieldCount += count;
        if constexpr (Build) {
            if (count > table.columns)
                table.columns = count;
            table.entries.push_back(std::move(m_fields));
        }
        return i;
    }

    void appendRaw(qsizetype from, qsizetype to)
    {
        if constexpr (Build)
            m_value.append(QStringView(m_p + from, to - from));
    }

    void finishField()
    {
        if constexpr (Build) {
            m_fields.append(m_value);
            m_value.clear();
        }
    }

    qsizetype lineEnd(qsizetype from) const
    {
        while (from < m_n && m_p[from] != kLineFeed)
            ++from;
        return from;
    }

    // Reads one field starting at i; returns the position after its separator or line feed.
    qsizetype field(qsizetype i, bool* entryEnds)
    {
        if constexpr (Build)
            m_value.clear();
        if (i < m_n && m_p[i] == kQuote) {
            // Find the closing quote: a quote not followed by another.
            qsizetype k = i + 1;
            qsizetype close = -1;
            while (k < m_n) {
                if (m_p[k] != kQuote) {
                    ++k;
                    continue;
                }
                if (k + 1 < m_n && m_p[k + 1] == kQuote) {
                    k += 2;
                    continue;
                }
                close = k;
                break;
            }
            if (close < 0) {
                // Never closed: the quote stands for itself, with the rest of its line.
                const qsizetype end = lineEnd(i);
                appendRaw(i, end);
                finishField();
                *entryEnds = true;
                return end + 1;
            }
            if constexpr (Build) {
                m_value.reserve(close - i - 1);
                qsizetype from = i + 1;
                for (qsizetype q = from; q < close; ++q) {
                    if (m_p[q] == kQuote) {
                        m_value.append(QStringView(m_p + from, q + 1 - from));
                        ++q; // the second quote of the pair
                        from = q + 1;
                    }
                }
                m_value.append(QStringView(m_p + from, close - from));
            }
            i = close + 1;
        }
        // The unquoted part (or what follows a closing quote) up to its end.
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
        appendRaw(from, i);
        finishField();
        if (i >= m_n || m_p[i] == kLineFeed)
            *entryEnds = true;
        return i + 1;
    }
};

} // namespace

qsizetype DelimitedTextSplitter::quotedFieldCount(QStringView text, QChar separator)
{
    QuotedScanner<false> scanner(text, separator.unicode());
    scanner.run();
    return scanner.fieldCount;
}

qsizetype DelimitedTextSplitter::tabFieldCount(QStringView text)
{
    // Each line gives its tabs plus one.
    return text.count(u'\t') + text.count(u'\n') + 1;
}

int DelimitedTextSplitter::detectFormat(QStringView text)
{
    const double c = double(quotedFieldCount(text, QChar(u',')));
    const double s = double(quotedFieldCount(text, QChar(u';')));
    const double t = double(tabFieldCount(text));
    if (c > t && c > s)
        return ImportFormat::Comma;
    if (s > c && s > t)
        return ImportFormat::Semicolon;
    return ImportFormat::Tab;
}

DelimitedTextSplitter::Table DelimitedTextSplitter::split(QStringView text, int format)
{
    if (format == ImportFormat::Detect)
        format = detectFormat(text);
    if (format == ImportFormat::Comma || format == ImportFormat::Semicolon) {
        QuotedScanner<true> scanner(text, format == ImportFormat::Comma ? u',' : u';');
        scanner.run();
        return std::move(scanner.table);
    }
    Table table;
    if (format != ImportFormat::Tab)
        return table;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        QStringList fields;
        if (!line.isEmpty()) {
            fields.reserve(table.columns);
            qsizetype from = 0;
            for (;;) {
                const qsizetype tab = line.indexOf(u'\t', from);
                if (tab < 0) {
                    fields.append(line.sliced(from).toString());
                    break;
                }
                fields.append(line.sliced(from, tab - from).toString());
                from = tab + 1;
            }
        }
        table.columns = std::max(table.columns, std::max<qsizetype>(fields.size(), 1));
        if (!line.isEmpty())
            table.entries.push_back(std::move(fields));
        if (last)
            break;
        start = end + 1;
    }
    return table;
}
