/*
 * Stores split text compactly. Field texts sit end to end in one buffer; a field starts where the
 * previous one ends, across entries. Example: entries ["ab","c"] and ["d"] give text "abcd", field
 * ends [2,3,4] and entry starts [0,2].
 */
#include "transfer/import_table.h"

qsizetype ImportTable::fieldBegin(qsizetype globalIndex) const
{
    // Global field 0 starts at offset 0; each other field starts at the previous field's end.
    return globalIndex == 0 ? 0 : qsizetype(m_fieldEnds[std::size_t(globalIndex - 1)]);
}

qsizetype ImportTable::fieldCount(qsizetype entry) const
{
    const std::size_t e = std::size_t(entry);
    // The last entry runs to the end of m_fieldEnds; in the example, entry 1 spans 3 - 2 = 1
    // field.
    const std::size_t next = e + 1 < m_entryStarts.size() ? m_entryStarts[e + 1] : m_fieldEnds.size();
    return qsizetype(next - m_entryStarts[e]);
}

QStringView ImportTable::field(qsizetype entry, qsizetype index) const
{
    // Example: field(0, 1) has global index 1, begin 2 and end 3, giving "c".
    const qsizetype global = qsizetype(m_entryStarts[std::size_t(entry)]) + index;
    const qsizetype begin = fieldBegin(global);
    const qsizetype end = qsizetype(m_fieldEnds[std::size_t(global)]);
    return QStringView(m_text.data() + begin, end - begin);
}

QStringList ImportTable::entry(qsizetype entry) const
{
    QStringList fields;
    const qsizetype n = fieldCount(entry);
    fields.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        fields.append(field(entry, i).toString());
    return fields;
}

qsizetype ImportTable::bytesHeld() const
{
    return qsizetype(m_text.capacity() * sizeof(char16_t) + m_fieldEnds.capacity() * sizeof(quint32)
                     + m_entryStarts.capacity() * sizeof(quint32));
}

void ImportTable::clear()
{
    // The allocator overwrites the buffer as it lets it go.
    decltype(m_text)().swap(m_text);
    // Swapping with empty vectors releases the index tables' capacity; clear() on them would keep
    // it.
    std::vector<quint32>().swap(m_fieldEnds);
    std::vector<quint32>().swap(m_entryStarts);
    m_entryFieldsSoFar = 0;
    m_columns = 0;
    m_entriesInText = 0;
}

void ImportTable::reserve(qsizetype characters, qsizetype entries, qsizetype fields)
{
    m_text.reserve(std::size_t(characters));
    m_entryStarts.reserve(std::size_t(entries));
    m_fieldEnds.reserve(std::size_t(fields));
}

void ImportTable::appendToField(QStringView text)
{
    m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
}

void ImportTable::endField()
{
    // An entry's start is recorded at its first field, so endEntry with no field before it adds no
    // entry.
    if (m_entryFieldsSoFar == 0)
        m_entryStarts.push_back(quint32(m_fieldEnds.size()));
    m_fieldEnds.push_back(quint32(m_text.size()));
    ++m_entryFieldsSoFar;
}

void ImportTable::endEntry()
{
    // columns() keeps the largest field count of any entry so far.
    if (qsizetype(m_entryFieldsSoFar) > m_columns)
        m_columns = m_entryFieldsSoFar;
    m_entryFieldsSoFar = 0;
}
