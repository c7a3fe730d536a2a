#pragma once

// An item of the desktop's status area: one image, no menu, clicked to act. The item is
// either installed (shown) or not; `activated` is sent when the user clicks it while it is
// installed.
//
// Owners hold a StatusItem through this interface, so that tests can use a recording item
// and never touch the desktop. SystemStatusItem is the desktop one. Main thread only.

#include <QIcon>
#include <QObject>

class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr) : QObject(parent) {}
    ~StatusItem() override;

    // Shows the item with `image`; an item already shown takes the new image.
    virtual void install(const QIcon& image) = 0;
    // Takes the item away; nothing happens when it is not shown.
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

signals:
    // The user clicked the installed item.
    void activated();
};
