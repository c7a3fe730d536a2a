#pragma once

// What the drop targets (QXDragDropView, QXDragDropViewFileUrl, QXDragDropViewUrl) share: the
// highlight while an acceptable drag hovers, the redraw it asks for, and reading a drag's
// file names, first address and plain text.
//
// - A drag's file names are its local-file URLs; its address is the first entry of its
//   URL list as the source wrote it; its string is its plain text.
// - Accepting answers with the link action. A Wayland source offers only copy (and move)
//   for most drags; there a source that offers only the copy action counts as allowing
//   a link (treatsCopyOnlyAsLink, on by default only under Wayland), and the drop is
//   accepted with the copy action it offers.
// - Leaving the view ends the highlight.
//
// Failure rules: a drag without what a target reads is refused and changes nothing.

#include <QString>
#include <QStringList>
#include <QWidget>

class QDropEvent;
class QMimeData;

class QXDropArea : public QWidget {
    Q_OBJECT

public:
    explicit QXDropArea(QWidget* parent = nullptr);

    bool hilited() const { return m_hilited; }
    bool treatsCopyOnlyAsLink() const { return m_copyOnlyIsLink; }
    void setTreatsCopyOnlyAsLink(bool on) { m_copyOnlyIsLink = on; }

protected:
    void dragLeaveEvent(QDragLeaveEvent* event) override;

    void setHilited(bool on);
    // The enclosing view repaints around the target; QXDragDropView repaints itself.
    virtual void requestRedraw();

    bool allowsLink(const QDropEvent* event) const;
    static bool allowsCopy(const QDropEvent* event);
    // Accepts the drag with the link action (or copy, when that stands for link).
    static void acceptAsLink(QDropEvent* event);

    static bool holdsFileNames(const QMimeData* data);
    static QStringList fileNames(const QMimeData* data);
    static bool holdsUrl(const QMimeData* data);
    static QString firstUrl(const QMimeData* data);
    static bool holdsString(const QMimeData* data);

private:
    bool m_hilited = false;
    bool m_copyOnlyIsLink = false;
};
