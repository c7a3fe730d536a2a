#pragma once

// Bookmarks: persistent references to a file that keep leading to it after the program quits
// and after the file has been renamed within its folder.
//
// A bookmark is an opaque, versioned byte string holding the file's absolute path, its device
// and inode, whether it was made read-only or read-write, and for the document variants the
// path relative to a document's folder. Resolving checks the bytes strictly (size, magic,
// version, flags, lengths, text encoding, checksum) and gives no value for anything damaged.
//
// Resolving finds the file
//   1. at its path (relative to the document first, for the document variants), when the
//      device and inode still match: not stale;
//   2. else by its device and inode among the entries of that folder (renamed): stale;
//   3. else at its path with another inode (replaced, as an atomic save does): stale.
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
    // The location of document-relative data, resolved against the folder of `docUrl`.
    static std::optional<QUrl> urlForDocBookmark(const QByteArray& data, const QUrl& docUrl,
                                                 bool* isStale);
};

// Opens access to a resolved location: true when the file can be read. Every successful call
// is balanced by stopAccessingSecurityScopedResource.
bool startAccessingSecurityScopedResource(const QUrl& url);
void stopAccessingSecurityScopedResource(const QUrl& url);
