#pragma once

// The documents opened or saved lately, newest first, at most ten: File > Open Recent and the
// start window's list.
//
// An entry is a file reference of the start-up document's kind (StartupBookmarks: the path
// and the file's device and inode), kept in the user defaults under RecentDocumentBookmarks;
// the list holds locations only, never content, so a locked document is listed like any
// other. The list shows the recorded paths: filling a menu or the start window never touches
// the disks the entries are on. Opening an entry resolves it then: the file at the recorded
// path wins, a file renamed beside it is found as the start-up document's is (and is listed
// under its new name once open). When nothing is found the entry is dropped from the list and
// a short alert names the file; nothing else is opened in its place.
// The entries that are noted come from the document controller (recentDocumentNoted).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QMenu;

class RecentDocuments : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaximumCount = 10;

    explicit RecentDocuments(QObject* parent = nullptr);

    struct Entry {
        QByteArray reference;
        QString path;  // where the file was when it was noted
        QString title; // the file's name, with its folder's when two names are alike
    };
    // The list as recorded (nothing is resolved).
    QList<Entry> entries() const;

    // A document was opened from or saved to `path`: it goes first (once) and the list keeps
    // its ten newest entries.
    void noteNewRecentDocument(const QString& path);
    // Opens the entry's document (its window forward when it is open already); a reference
    // that leads nowhere is dropped with an alert.
    void openRecentDocument(const QByteArray& reference);
    // The "Clear Menu" command.
    void clearRecentDocuments();

    // The items of an Open Recent menu: one per entry (opening it on a later pass of the
    // event loop), then "Clear Menu", disabled while the list is empty.
    void fillMenu(QMenu* menu);

signals:
    void changed();

private:
    QList<QByteArray> stored() const;
    void store(const QList<QByteArray>& references);
};
