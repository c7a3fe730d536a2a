#pragma once

// Bookmarks: persistent references to a file that keep leading to it after the program quits
// and after the file has been renamed within its folder.
//
// A bookmark is an opaque, versioned byte string holding the file's absolute path, its device,
// inode and birth time (where the file system keeps one), whether it was made read-only or
// read-write, and for the document variants the path relative to a document's folder.
// Resolving checks the bytes strictly (size, magic, version, flags, lengths, text encoding,
// checksum) and gives no value for anything damaged. Data of the first version (no birth
// time) is still read.
//
// The file at the recorded path wins. Resolving finds the file
//   1. at its path (relative to the document first, for the document variants), when it is
//      still the recorded file: not stale;
//   2. else whatever file is at its path (replaced, as an atomic save does): stale;
//   3. only when no file is at its path, renamed within that folder: an entry with the same
//      device, inode and birth time, of the same kind and type (name suffix, e.g. ".kymo"):
//      stale. An inode is handed to the next file created once its file is gone, so without a
//      recorded birth time no renamed file is looked for.
// Stale data still gives a valid location; the caller decides whether to make it again.
//
// There is no sandbox here: the read-only / read-write kind is recorded but grants nothing,
// and "access" to a resolved location is that the file can be read.

#include <QByteArray>
#include <QUrl>

#include <optional>

class QXBookmark {
public:
    QXBookmark() = delete;

    // Bookmark data for an existing local file (or folder); no value otherwise.
    static std::optional<QByteArray> bookmarkForURL_RW(const QUrl& url);
    static std::optional<QByteArray> bookmarkForURL_RO(const QUrl& url);
    // The same, also recording the path relative to the folder of the document `docUrl`
    // (an existing local file).
    static std::optional<QByteArray> docBookmarkForURL_RW(const QUrl& url, const QUrl& docUrl);
    static std::optional<QByteArray> docBookmarkForURL_RO(const QUrl& url, const QUrl& docUrl);

    // The location of plain bookmark data. *isStale (when given) is set to false first, then to
    // true when the file was found other than at its recorded path and inode. No value for
    // empty, damaged or document-relative data, or a file that is gone.
    static std::optional<QUrl> urlForBookmark(const QByteArray& data, bool* isStale);
    // The absolute path the data recorded when it was made, whether or not a file is there
    // now (to name a file that cannot be found); no value for empty or damaged data.
    static std::optional<QString> recordedPathForBookmark(const QByteArray& data);
    // The location of document-relative data, resolved against the folder of `docUrl`.
    static std::optional<QUrl> urlForDocBookmark(const QByteArray& data, const QUrl& docUrl,
                                                 bool* isStale);
};

// Opens access to a resolved location: true when the file can be read. Every successful call
// is balanced by stopAccessingSecurityScopedResource.
bool startAccessingSecurityScopedResource(const QUrl& url);
void stopAccessingSecurityScopedResource(const QUrl& url);
