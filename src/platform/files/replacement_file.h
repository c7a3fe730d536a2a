#pragma once

// A new file that takes the place of the one at a path only once it is whole: the one way the
// program writes a file atomically (a document's save, an export).
//
// open() makes a temporary beside the target, 0600 from its first moment: unnamed where the
// file system allows it, else under a name StaleSaveTemporaries makes (and that a person would
// not choose). The caller writes through handle() (DescriptorWriter). commit() gives the
// temporary its mode, then renames it over the target; an unnamed one is first linked under
// such a name for that moment, since a link cannot replace a file. After commit() the
// descriptor stays open until the object goes, so that what was written can still be examined
// through it (a file another program puts at the path meanwhile is not the one written).
//
// How the target is taken:
// - Replace::KeepingMode (a document): a symbolic link at the path is followed, and the file
//   at its end is replaced; a file that exists keeps its permission bits, a new one is 0600.
// - Replace::AsNewOwnerOnlyFile (an export): the path itself is replaced, link or not, and the
//   result is 0600 whatever was there.
//
// Failure rules: nothing is half done. An open() or commit() that fails, or an object dropped
// without commit(), leaves the target as it was and no temporary behind; errorString() gives
// the system's reason. The target's folder must exist.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

class ReplacementFile {
public:
    enum class Replace { KeepingMode, AsNewOwnerOnlyFile };

    ReplacementFile(const QString& path, Replace how);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the temporary. False with errorString() when it cannot be made.
    bool open();
    // The temporary's descriptor, for writing; -1 before open().
    int handle() const { return m_fd; }
    // Puts the written temporary in the target's place. False with errorString() when the
    // target could not be replaced; the temporary is then gone and the target as it was.
    bool commit();

    // The file replaced: the path given, absolute, with links followed where they are.
    QString targetPath() const;
    QString errorString() const { return m_error; }

private:
    Replace m_how;
    QString m_path;
    QByteArray m_target;
    QByteArray m_temporaryName; // empty while the temporary has no name
    std::optional<mode_t> m_keptMode;
    int m_fd = -1;
    bool m_committed = false;
    QString m_error;

    bool fail(int code);
    bool openUnnamed();
    bool openNamed();
    // Gives the unnamed temporary a fresh name beside the target.
    bool linkUnnamed();
    // Tries fresh names beside the target with `place` (which sets errno when it fails) until
    // one is free; that name becomes the temporary's.
    bool placeUnderFreshName(const std::function<bool(const QByteArray& name)>& place);
};
