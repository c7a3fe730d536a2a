#pragma once

// The older generations of the document file (format versions below 30000). Their root
// dictionary holds arrays of plain dictionaries (`dataArray` of records, `catArray` of
// categories) in which every field is encrypted by itself with the Blowfish field cipher
// (QXCrypto). The program reads them and never writes them: the first save after the unlock
// writes the current generation.
//
// Each generation is a row of the version table: which root keys it holds and which fields
// its categories and records carry, in the order they are decrypted. The reading and the
// unlock themselves are QXCryptoDoc's (readOlderGenerationRootKeys, DecriptOlderGeneration).

#include "platform/value/value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace older_generation {

enum class FieldKind {
    Text,    // Mac OS Roman bytes
    Integer, // 4 or 8 little-endian bytes
    Color,   // a keyed archive of a platform colour
    Date,    // text naming a date
};

struct Field {
    QString key;
    FieldKind kind;
    // Decrypted (so that a bad field stops the unlock) and then dropped.
    bool discarded = false;
};

struct Generation {
    // The first version of the row, naming it.
    quint64 row = 0;
    bool hasCategoryArray = false;
    // Root keys of the window frame and column widths. They are not applied: a document of
    // an older generation opens with the default layout.
    QStringList layoutKeys;
    std::vector<Field> categoryFields;
    std::vector<Field> recordFields;
};

// The row of a version; null for a version in no row.
const Generation* generationOf(quint64 version);
// Every version of every row, ascending.
std::vector<quint64> allVersions();

// The colour dictionary {r, g, b, a} of an archived platform colour: RGB (calibrated or
// device), white, CMYK, and a named colour through its fallback colour. No value for
// anything else (the caller keeps its default colour).
std::optional<DictionaryPtr> colorDictFromArchivedColor(const Value& root);

// "yyyy-MM-dd HH:mm:ss +hhmm", or without the offset as local time; no value for any other
// text.
std::optional<Date> parseDateText(const QString& text);

} // namespace older_generation
