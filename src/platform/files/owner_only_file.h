#pragma once

// The one way the program creates files that may hold secrets (documents and their
// temporaries, exports, printed PDFs, the settings): every such file is its user's alone
// from the moment it exists. It is created with mode 0600 in the creating call itself,
// never created wider and narrowed afterwards (a descriptor opened in between would stay
// valid and read what is written later). The umask can only make a file narrower.
//
// - a document save: ReplacementFile (Replace::KeepingMode). Its temporary is 0600 from the
//   start; a new file stays 0600, a file that exists keeps its mode (the document was the
//   user's to share).
// - writeOwnerOnly: a whole file written at once, atomically (an export). The bytes go to a
//   new 0600 file beside the target (a ReplacementFile, Replace::AsNewOwnerOnlyFile), which
//   then takes the target's place. The result is 0600 whatever was there before: a new file,
//   never the old one rewritten.
// - createEmptyOwnerOnly: a new empty 0600 file in place of whatever was at the path, for a
//   writer (the PDF printer) that then opens the path itself and truncates it.
// - createOwnerOnlyIfMissing: an empty 0600 file where none exists, for a library that
//   rewrites a file keeping its mode (QSettings); an existing file is left alone.
//
// Failure rules: nothing is half done. A write that fails leaves the target as it was and
// no temporary behind; the system's reason comes back in `error`.

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` atomically as a new 0600 file.
bool writeOwnerOnly(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Puts a new empty 0600 file at `path`, replacing what was there.
bool createEmptyOwnerOnly(const QString& path, QString* error = nullptr);

// Creates `path` empty with mode 0600 (and its missing folders with 0700) unless it exists.
// True when the file exists afterwards.
bool createOwnerOnlyIfMissing(const QString& path);
