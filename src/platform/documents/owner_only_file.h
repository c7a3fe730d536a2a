#pragma once

// Files the program writes are its user's alone: a file it creates gets mode 0600 whatever the
// umask, and its temporary file is never readable by others, not even for a moment (a
// descriptor opened in that moment would stay valid after a chmod). A file that exists keeps
// its mode. Failure is the open's own failure, reported through the file's errorString().

class QSaveFile;

// Opens `file` for writing as above.
bool openOwnerOnly(QSaveFile& file);
