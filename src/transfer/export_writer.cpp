/*
 * Builds the bytes of one export in a single pass over the records. exportData encodes the frame
 * texts to UTF-8 once and splits each field's innerKey into dotted steps once. Then, for every
 * record, it reads each field through readKeyPath, turns it into text with valueText, rewrites it
 * with ExportFormat::prepareValue and appends it to a SecretUtf8Buffer. The buffer is sized up
 * front from the record and field counts and cleanses each allocation it outgrows. Each prepared
 * copy of a value is wiped once it has been appended.
 */
#include "transfer/export_writer.h"

#include "platform/crypto/secure_bytes.h"
#include "transfer/export_format.h"

#include <QStringEncoder>

#include <openssl/crypto.h>

#include <cstring>
#include <vector>

namespace {

const QString kPublicKey = QStringLiteral("publicKey");
const QString kInnerKey = QStringLiteral("innerKey");

// A growing UTF-8 buffer that wipes what it outgrows.
class SecretUtf8Buffer {
public:
    // At least 256 bytes, so the growth step of half the capacity in reserve is never zero and its
    // loop always ends.
    explicit SecretUtf8Buffer(qsizetype capacity) : m_bytes(qMax<qsizetype>(capacity, 256), Qt::Uninitialized) {}

    void append(QStringView text)
    {
        if (text.isEmpty())
            return;
        // requiredSpace gives an upper bound for the UTF-8 of that many UTF-16 units, so
        // appendToBuffer stays inside the reserved bytes; m_used then comes from the pointer it
        // returns, which gives the real length.
        reserve(m_used + m_encoder.requiredSpace(text.size()));
        char* end = m_encoder.appendToBuffer(m_bytes.data() + m_used, text);
        m_used = end - m_bytes.constData();
    }
    void append(const QByteArray& utf8)
    {
        reserve(m_used + utf8.size());
        std::memcpy(m_bytes.data() + m_used, utf8.constData(), size_t(utf8.size()));
        m_used += utf8.size();
    }

    QByteArray take()
    {
        m_bytes.resize(m_used); // shrinking keeps the same buffer
        return std::move(m_bytes);
    }

private:
    void reserve(qsizetype needed)
    {
        if (needed <= m_bytes.size())
            return;
        qsizetype capacity = m_bytes.size();
        // Grows by half until the need is met: with 256 bytes and 300 needed, the new capacity is
        // 384.
        while (capacity < needed)
            capacity += capacity / 2;
        QByteArray larger(capacity, Qt::Uninitialized);
        std::memcpy(larger.data(), m_bytes.constData(), size_t(m_used));
        // The old allocation is cleansed before the swap lets it be freed, so the outgrown bytes
        // are not released in clear.
        OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size()));
        m_bytes.swap(larger);
    }

    QByteArray m_bytes;
    qsizetype m_used = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

// A field's key path, split once.
struct FieldPath {
    QStringList steps;
};

// Each step must land on a dictionary holding that key, and any miss gives an empty Value:
// "login.user" looks up "login", then "user" inside it. current points into the dictionary that
// holder holds, so holder is declared outside the loop.
Value readKeyPath(const Value& record, const FieldPath& path)
{
    const Value* current = &record;
    DictionaryPtr holder;
    for (const QString& step : path.steps) {
        holder = current->toDictionary();
        if (!holder)
            return {};
        current = holder->find(step);
        if (!current)
            return {};
    }
    return *current;
}

} // namespace

QString ExportWriter::valueText(const Value& value, const QLocale& locale)
{
    switch (value.type()) {
    case Value::Type::String:
        return value.toString();
    case Value::Type::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Value::Type::Int:
        return QString::number(value.toInt64());
    case Value::Type::UInt:
        return QString::number(value.toUInt64());
    case Value::Type::Real:
        // FloatingPointShortest gives the shortest text that reads back as the same double, e.g.
        // 0.1 as "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case Value::Type::Date: {
        const QDateTime moment = value.toDate().toDateTime();
        if (!moment.isValid())
            return {};
        // The moment is converted to local time before its date is taken, so the day written is
        // the local day.
        return locale.toString(moment.toLocalTime().date(), QLocale::ShortFormat);
    }
    default:
        return {};
    }
}

QByteArray ExportWriter::exportData(const Array& records, const Array& fields, qint64 code,
                                    const ExportFrame& frame, bool useFieldNamesAsFirstRow,
                                    const QLocale& locale)
{
    const QByteArray startOfRecord = frame.startOfRecord.toUtf8();
    const QByteArray endOfRecord = frame.endOfRecord.toUtf8();
    const QByteArray fieldOpen = frame.fieldOpen.toUtf8();
    const QByteArray fieldClose = frame.fieldClose.toUtf8();
    const QByteArray separator = frame.separator.toUtf8();

    std::vector<FieldPath> paths;
    paths.reserve(fields.size());
    for (const Value& field : fields) {
        const DictionaryPtr descriptor = field.toDictionary();
        const QString innerKey = descriptor ? descriptor->value(kInnerKey).toString() : QString();
        paths.push_back({innerKey.split(QLatin1Char('.'))});
    }

    const std::size_t n = records.size();
    const std::size_t k = paths.size();
    // Room for the frame and values of a typical length, so that growing is rare.
    const std::size_t perValue = std::size_t(fieldOpen.size() + fieldClose.size() + separator.size()) + 24;
    const std::size_t perRecord = std::size_t(startOfRecord.size() + endOfRecord.size()) + k * perValue;
    // n + 1 rows leave room for the header row; the extra 4096 bytes cover the file start and end.
    SecretUtf8Buffer out(qsizetype((n + 1) * perRecord + 4096));
    out.append(frame.startOfFile);

    if (useFieldNamesAsFirstRow) {
        out.append(startOfRecord);
        for (std::size_t j = 0; j < k; ++j) {
            const DictionaryPtr descriptor = fields.at(j).toDictionary();
            out.append(fieldOpen);
            out.append(ExportFormat::prepareHeader(
                descriptor ? descriptor->value(kPublicKey).toString() : QString(), code));
            out.append(fieldClose);
            if (j + 1 < k)
                out.append(separator);
        }
        // With no records the header row is the last row, so it is closed only when the frame also
        // closes the last row.
        if (n > 0 || frame.endOfRecordAfterLastRecord)
            out.append(endOfRecord);
    }

    for (std::size_t i = 0; i < n; ++i) {
        const Value& record = records.at(i);
        out.append(startOfRecord);
        for (std::size_t j = 0; j < k; ++j) {
            QString text = ExportFormat::prepareValue(valueText(readKeyPath(record, paths[j]), locale), code);
            out.append(fieldOpen);
            out.append(text);
            out.append(fieldClose);
            if (j + 1 < k)
                out.append(separator);
            // A prepared copy of a value is this function's own: wipe it (the record's
            // own string, when unchanged, is shared and only released).
            crypto::secureWipe(text);
        }
        // Every row but the last is closed; the last only when the flag is set, so tab-separated
        // output has no final LF.
        if (i + 1 < n || frame.endOfRecordAfterLastRecord)
            out.append(endOfRecord);
    }

    out.append(frame.endOfFile);
    return out.take();
}
