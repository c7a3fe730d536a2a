#pragma once

// Files the program writes are its user's alone: a file it creates gets mode 0600 whatever the
// umask, and its temporary file is never readable by others, not even for a moment (a
// descriptor opened in that moment would stay valid after a chmod). A file that exists keeps
// its mode. Failure is the open's own failure, reported through the file's errorString().

class QSaveFile;
class QString;

// Opens `file` for writing as above.
bool openOwnerOnly(QSaveFile& file);

// Creates `path` empty with mode 0600 (and its missing folders with 0700) unless it exists,
// for a file that a library later rewrites keeping its mode (QSettings). True when the file
// exists afterwards.
bool createOwnerOnlyIfMissing(const QString& path);
