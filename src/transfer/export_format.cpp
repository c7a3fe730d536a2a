/*
 * Maps an export format code to its file extension, its frame texts and the rewriting each value
 * needs before it is written. Built-in frames are fixed texts. The custom frame is the user's
 * typed texts after convertEscapes, and preset turns a built-in frame back into that typed form so
 * it can fill the custom fields. Value preparation first scans for the format's special characters
 * with containsAnyOf and returns the input as it is when none are found, so most values are never
 * copied. valueRules picks whose value rules a custom export borrows.
 */
#include "transfer/export_format.h"

namespace {

const QString kLF = QStringLiteral("\n");
const QString kTAB = QStringLiteral("\t");
const QString kSP = QStringLiteral(" ");

// The HTML frames declare their encoding, so that a browser reads the UTF-8 file as such.
const QString kHtmlTableStart = QStringLiteral("<meta charset=\"utf-8\"><table>");
const QString kHtmlPageStart =
    QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table>");

// A set of ASCII characters, for one quick scan of a value before any copy is made.
struct AsciiSet {
    // Indexed by UTF-16 code unit; containsAnyOf looks up only units below 128.
    bool member[128] = {};
    // constexpr, so the three sets below are built at compile time; each character of the string
    // marks its own slot, e.g. TAB, CR and LF mark 9, 13 and 10.
    constexpr AsciiSet(const char* characters)
    {
        for (; *characters; ++characters)
            member[static_cast<unsigned char>(*characters)] = true;
    }
};

constexpr AsciiSet kTabSeparatedSpecials("\t\r\n");
constexpr AsciiSet kPlainCsvSpecials(",\r\n");
constexpr AsciiSet kHtmlSpecials("&<>\"'");

bool containsAnyOf(const QString& text, const AsciiSet& set)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(text.utf16());
    for (const char16_t* end = c + text.size(); c != end; ++c) {
        // Testing below 128 first keeps non-ASCII units, such as accented letters or surrogates,
        // from indexing past the 128-entry table.
        if (*c < 128 && set.member[*c])
            return true;
    }
    return false;
}

// Line breaks become spaces; a space beside a line break absorbs it. Each replace is one
// left-to-right pass that does not look again at what it put in.
void flattenLineBreaks(QString& text)
{
    // CRLF and lone CR become LF first, so the space-absorbing passes below see one kind of break:
    // "x", space, CR, LF, "y" becomes "x", space, LF, "y", then "x y".
    text.replace(QStringLiteral("\r\n"), kLF);
    text.replace(QStringLiteral("\r"), kLF);
    text.replace(QStringLiteral(" \n"), kSP);
    text.replace(QStringLiteral("\n "), kSP);
    // Breaks with no space beside them become one space each; two breaks in a row between a and b
    // end as a, two spaces, b.
    text.replace(kLF, kSP);
}

} // namespace

// HtmlTable has no case here, so it falls to the default txt, like Custom and unknown codes.
QString ExportFormat::extension(qint64 code)
{
    switch (code) {
    case TabSeparated:
        return QStringLiteral("tsv");
    case QuotedCsv:
    case PlainCsv:
        return QStringLiteral("csv");
    case HtmlPage:
        return QStringLiteral("html");
    default:
        return QStringLiteral("txt");
    }
}

// An unknown code leaves every text empty and the flag false, so values are written with nothing
// between them.
ExportFrame ExportFormat::frame(qint64 code, const CustomExportStrings& custom)
{
    ExportFrame f;
    switch (code) {
    case Custom:
        f.startOfFile = convertEscapes(custom.start_of_file);
        f.endOfFile = convertEscapes(custom.end_of_file);
        f.startOfRecord = convertEscapes(custom.start_of_record);
        f.endOfRecord = convertEscapes(custom.end_of_record);
        f.fieldOpen = convertEscapes(custom.field_open_tag);
        f.fieldClose = convertEscapes(custom.field_close_tag);
        f.separator = convertEscapes(custom.field_separator);
        // An empty flag text or "NO" reads as false here, so the last row is then not closed.
        f.endOfRecordAfterLastRecord = readsAsTrue(custom.use_end_of_record_in_last_record);
        break;
    case TabSeparated:
        f.endOfRecord = kLF;
        f.separator = kTAB;
        break;
    case QuotedCsv:
        f.endOfRecord = kLF;
        f.fieldOpen = f.fieldClose = QStringLiteral("\"");
        f.separator = QStringLiteral(",");
        break;
    case HtmlTable:
    case HtmlPage:
        f.startOfFile = code == HtmlTable ? kHtmlTableStart : kHtmlPageStart;
        f.endOfFile = code == HtmlTable ? QStringLiteral("</table>") : QStringLiteral("</table></body></html>");
        f.startOfRecord = QStringLiteral("<tr>");
        f.endOfRecord = QStringLiteral("</tr>");
        f.fieldOpen = QStringLiteral("<td>");
        f.fieldClose = QStringLiteral("</td>");
        // Both HTML formats close the last row too, so its </tr> is written.
        f.endOfRecordAfterLastRecord = true;
        break;
    case PlainCsv:
        f.endOfRecord = kLF;
        f.separator = QStringLiteral(",");
        break;
    default:
        break;
    }
    return f;
}

CustomExportStrings ExportFormat::preset(qint64 tag)
{
    CustomExportStrings s;
    // Presets store escapes as typed (a backslash and a letter), so frame(Custom,
    // preset(TabSeparated)) converts them back and equals frame(TabSeparated, {}), the "NO" flag
    // reading as false.
    const QString typedLF = QStringLiteral("\\n");
    switch (tag) {
    case TabSeparated:
        s.end_of_record = typedLF;
        s.field_separator = QStringLiteral("\\t");
        s.use_end_of_record_in_last_record = QStringLiteral("NO");
        break;
    case QuotedCsv:
        s.end_of_record = typedLF;
        s.field_open_tag = s.field_close_tag = QStringLiteral("\"");
        s.field_separator = QStringLiteral(",");
        s.use_end_of_record_in_last_record = QStringLiteral("NO");
        break;
    case HtmlTable:
    case HtmlPage: {
        // The HTML texts hold no backslash, so copying them from frame is enough: convertEscapes
        // returns them unchanged when they come back as a custom frame.
        const ExportFrame html = frame(tag, {});
        s.start_of_file = html.startOfFile;
        s.end_of_file = html.endOfFile;
        s.start_of_record = html.startOfRecord;
        s.end_of_record = html.endOfRecord;
        s.field_open_tag = html.fieldOpen;
        s.field_close_tag = html.fieldClose;
        s.use_end_of_record_in_last_record = QStringLiteral("YES");
        break;
    }
    case PlainCsv:
        s.end_of_record = typedLF;
        s.field_separator = QStringLiteral(",");
        s.use_end_of_record_in_last_record = QStringLiteral("NO");
        break;
    default:
        // Custom and unknown tags clear every text and set only the flag.
        s.use_end_of_record_in_last_record = QStringLiteral("YES");
        break;
    }
    return s;
}

QString ExportFormat::convertEscapes(const QString& typed)
{
    // There is no escape for the backslash itself: typing backslash, backslash, n gives a
    // backslash followed by LF.
    if (!typed.contains(QLatin1Char('\\')))
        return typed;
    QString text = typed;
    text.replace(QStringLiteral("\\n"), kLF);
    text.replace(QStringLiteral("\\t"), kTAB);
    return text;
}

bool ExportFormat::readsAsTrue(const QString& text)
{
    // Traced: " +007" skips the space, the sign and two zeros and stops at 7, giving true; "0" and
    // "" run out of characters and give false; "NO" stops at N and gives false.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < n && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') ||
           c == QLatin1Char('t') || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

qint64 ExportFormat::valueRules(qint64 code, bool filledFromHtmlPreset, const QString& path)
{
    // Only Custom is ever changed: code 0 written to "out.HTM" returns HtmlPage, so its values are
    // escaped, while code 2 written to "x.html" stays 2.
    if (code != Custom)
        return code;
    const bool htmlName = path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive)
                          || path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
    return filledFromHtmlPreset || htmlName ? HtmlPage : code;
}

QString ExportFormat::prepareValue(const QString& value, qint64 code)
{
    switch (code) {
    case TabSeparated: {
        // A space beside a TAB absorbs it before lone TABs are replaced: "a", space, TAB, "b"
        // gives "a b", and so does "a", TAB, "b". Line breaks then go the same way.
        if (!containsAnyOf(value, kTabSeparatedSpecials))
            return value;
        QString text = value;
        text.replace(QStringLiteral(" \t"), kSP);
        text.replace(QStringLiteral("\t "), kSP);
        text.replace(kTAB, kSP);
        flattenLineBreaks(text);
        return text;
    }
    case QuotedCsv:
        // Only the quote needs doubling, because the frame wraps each value in quotes, which keeps
        // commas and line breaks inside it: a"b becomes a""b.
        if (!value.contains(QLatin1Char('"')))
            return value;
        return QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\""));
    case PlainCsv: {
        // Line breaks are flattened before commas, so the comma passes also see the spaces the
        // breaks became: "a", comma, LF, "b" gives "a, b", then "a b".
        if (!containsAnyOf(value, kPlainCsvSpecials))
            return value;
        QString text = value;
        flattenLineBreaks(text);
        text.replace(QStringLiteral(" ,"), kSP);
        text.replace(QStringLiteral(", "), kSP);
        text.replace(QStringLiteral(","), kSP);
        return text;
    }
    case HtmlTable:
    case HtmlPage:
        return escapeHtml(value);
    default:
        return value;
    }
}

QString ExportFormat::prepareHeader(const QString& publicKey, qint64 code)
{
    // Names are rewritten only for the quoted and HTML codes; for 0, 1, 5 and unknown codes the
    // display name is written as it is.
    switch (code) {
    case QuotedCsv:
    case HtmlTable:
    case HtmlPage:
        return prepareValue(publicKey, code);
    default:
        return publicKey;
    }
}

QString ExportFormat::escapeHtml(const QString& text)
{
    if (!containsAnyOf(text, kHtmlSpecials))
        return text;
    QString out;
    // A quarter more room plus 8 is a guess for the references, each up to six characters
    // (&quot;); QString grows past it when a value needs more.
    out.reserve(text.size() + text.size() / 4 + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}
