#pragma once

// The older generations of the document file (format versions below 30000). Their root
// dictionary holds arrays of plain dictionaries (`dataArray` of records, `catArray` of
// categories) in which every field is encrypted by itself with the Blowfish field cipher
// (QXCrypto). The program reads them and never writes them: the first save after the unlock
// writes the current generation.
//
// Each generation is a row of the version table: which root keys it holds and which fields
// its categories and records carry, in the order they are decrypted. The version table is
// the one list of older versions. Reading and unlocking return what they found; the document
// (QXCryptoDoc) takes it in.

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

// The row of a version; null for a version in no row (not an older generation).
const Generation* generationOf(quint64 version);
// Every version of every row, ascending.
std::vector<quint64> allVersions();

// What a file of an older generation holds until the unlock: its stored record array and,
// for the generations that have one, its category array. `damaged` when a key is there
// but holds no array.
struct StoredArrays {
    ArrayPtr records;
    ArrayPtr categories;
    bool damaged = false;
};
// Whether a root dictionary holds a key of the older generations' stored arrays (`dataArray`,
// `catArray`), whatever its value.
bool anyStoredArrayKeyIn(const Dictionary& root);
// The stored arrays of a root dictionary. The generation's layout keys are not read.
StoredArrays readRootKeys(const Dictionary& root, quint64 version);

// Statuses of decript besides the field cipher's failure codes (1 or 2).
inline constexpr qint32 kUnlocked = 0;
inline constexpr qint32 kNoGeneration = 1;

struct Unlocked {
    qint32 status = kNoGeneration;
    // Only on success: new categories (fresh identifiers in the order read) and new records
    // linked to them by category title.
    ArrayPtr records;
    ArrayPtr categories;
};
// The unlock of an older generation: every field of every stored category and record is
// decrypted in the generation's order with a field key made from `password`; the first
// field that fails ends it with its code (1 or 2; 2 also for a password Mac OS Roman cannot
// hold and for fields, elements or arrays of the wrong kind). kNoGeneration for a version in
// no row.
Unlocked decript(const StoredArrays& stored, quint64 version, const QString& password);

// The colour dictionary {r, g, b, a} of an archived platform colour: RGB (calibrated or
// device), white, CMYK, and a named colour through its fallback colour. No value for
// anything else (the caller keeps its default colour).
std::optional<DictionaryPtr> colorDictFromArchivedColor(const Value& root);

// "yyyy-MM-dd HH:mm:ss +hhmm", or without the offset as local time; no value for any other
// text.
std::optional<Date> parseDateText(const QString& text);

} // namespace older_generation
