#pragma once

// ImportTable: the entries of an import text, each a row of fields, held compactly. Every
// field's text sits in one buffer, one after the other, and the table keeps where each field
// ends and where each entry's fields begin: a few bytes a field beside its text, rather than
// a string object a field. Its memory stays within three times the size of the text it was
// split from (DelimitedTextSplitter), however short or many its fields.
//
// The fields may hold every password of the file: the buffer is overwritten whenever it is
// let go (cleared, grown, destroyed), so no clear copy of a field outlives the table.
//
// Built by the splitter only: reserve, then appendToField and endField for each field and
// endEntry after each entry's last field. Reading out of range is the caller's fault; the
// accessors check nothing more than Qt's own containers do.

#include "platform/crypto/secure_bytes.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

class ImportTable {
public:
    ImportTable() = default;
    ImportTable(ImportTable&&) noexcept = default;
    ImportTable& operator=(ImportTable&&) noexcept = default;
    ImportTable(const ImportTable&) = delete;
    ImportTable& operator=(const ImportTable&) = delete;

    // The number of entries.
    qsizetype size() const { return qsizetype(m_entryStarts.size()); }
    bool empty() const { return m_entryStarts.empty(); }
    // The largest number of fields in one entry (for tab-separated text, in one line); for a
    // text too wide to split, its column count (DelimitedTextSplitter::split).
    qsizetype columns() const { return m_columns; }
    void setColumns(qsizetype columns) { m_columns = columns; }
    // The number of entries of the text: size() for a table that was built; for a text too
    // long to split, its entry count (DelimitedTextSplitter::split).
    qsizetype entriesInText() const { return std::max(size(), m_entriesInText); }
    void setEntriesInText(qsizetype entries) { m_entriesInText = entries; }

    qsizetype fieldCount(qsizetype entry) const;
    QStringView field(qsizetype entry, qsizetype index) const;
    // An entry's fields as strings of their own (copies).
    QStringList entry(qsizetype entry) const;

    // The bytes the table holds (its buffer's and index tables' capacity).
    qsizetype bytesHeld() const;

    // Overwrites every field's text, then lets the table go: empty, no columns.
    void clear();

    // ---- building
    // Room for `characters` of field text, `entries` entries and `fields` fields in all.
    void reserve(qsizetype characters, qsizetype entries, qsizetype fields);
    void appendToField(QStringView text);
    void endField();
    void endEntry();

private:
    qsizetype fieldBegin(qsizetype globalIndex) const;

    std::vector<char16_t, crypto::WipingAllocator<char16_t>> m_text;
    // Where each field's text ends in m_text, fields of all entries in order.
    std::vector<quint32> m_fieldEnds;
    // The index in m_fieldEnds of each entry's first field.
    std::vector<quint32> m_entryStarts;
    quint32 m_entryFieldsSoFar = 0;
    qsizetype m_columns = 0;
    qsizetype m_entriesInText = 0;
};
