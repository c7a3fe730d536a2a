#pragma once

// Open and save panels. Code asks FilePanels::shared(), so that tests can install a
// scripted one and never wait on a file dialog.

#include "platform/shared_instance.h"

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

struct OpenPanelOptions {
    QStringList allowedExtensions;   // without dots ("kymo"); empty allows every file
    bool allowsMultipleSelection = true;
    bool canChooseDirectories = false;
    QString prompt;                  // the accepting button's title; empty for the default
    QString title;
    QString directory;               // where the panel starts; empty for the default
    QWidget* window = nullptr;       // shown as a sheet of this window, else on its own
    // Extra controls shown below the file list (not owned; the panel gives it back to no
    // parent when it closes). Its values are read by its owner once the panel has ended.
    QWidget* accessoryView = nullptr;
};

struct SavePanelOptions {
    QString extension;               // added to a name typed without it
    // Whether the user may give the file another extension: a name typed with an extension
    // of its own then keeps it, and `extension` is added only to a name without one.
    bool allowsOtherFileTypes = false;
    QString suggestedName;           // without extension
    QString title;
    QString directory;
    QWidget* window = nullptr;
    // Shown under the panel's own controls while it runs (for example a format choice);
    // borrowed, and handed back hidden and without a parent when the panel ends.
    QWidget* accessoryView = nullptr;
};

// The panels in use are FilePanels::shared(): the ones installed by setShared, else the
// QFileDialog ones (see platform/shared_instance.h).
class FilePanels : public SharedInstance<FilePanels> {
public:
    virtual ~FilePanels();

    // The chosen files (absolute paths); empty when the user cancelled.
    virtual QStringList runOpenPanel(const OpenPanelOptions& options) = 0;
    // The chosen path (absolute, with the extension); empty when the user cancelled.
    virtual QString runSavePanel(const SavePanelOptions& options) = 0;
    // Changes the extension of the save panel that is running now (a control of its
    // accessory view calls it); nothing when no save panel runs.
    virtual void setSavePanelExtension(const QString& extension);

private:
    friend SharedInstance<FilePanels>;
    static FilePanels* defaultShared();
};

class QFileDialogPanels : public FilePanels {
public:
    QStringList runOpenPanel(const OpenPanelOptions& options) override;
    QString runSavePanel(const SavePanelOptions& options) override;
    void setSavePanelExtension(const QString& extension) override;

    // The name filter for extensions: "Documents (*.kymo)".
    static QString nameFilter(const QStringList& extensions);
    // `path` with `.extension` added when its file name lacks it; with `othersAllowed`,
    // only when its file name has no extension at all (hasExtension).
    static QString withExtension(const QString& path, const QString& extension, bool othersAllowed = false);
    // Whether a file name ends in an extension: a dot that does not begin the name, followed
    // by letters and digits only ("Bank.KYMO Export" has none).
    static bool hasExtension(const QString& fileName);

private:
    QFileDialog* m_runningSavePanel = nullptr;
    QString m_runningExtension;
};
