#pragma once

// The settings file of earlier releases: one CBOR map of key to value, at the path of the
// INI file with the extension ".defaults". It is only read, once, to carry its values into
// the INI file (UserDefaults::adoptFormerFile); it is never written or removed.
//
// Failure rules: a missing file, one larger than a settings file can sensibly be (1 MiB),
// or one that is not a CBOR map reads as none. Keys that are not strings are skipped;
// every other value keeps its kind (integer, real, flag, string, data, date, list, map).

#include <QString>
#include <QVariantMap>

#include <optional>

class FormerDefaultsFile {
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // The file's values, or none.
    static std::optional<QVariantMap> read(const QString& path);
};
