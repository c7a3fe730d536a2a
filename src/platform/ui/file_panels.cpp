/*
 * Shows open and save dialogs through QFileDialog and turns their answers into absolute paths. The
 * save panel records the running dialog and its current extension in two members, so that
 * setSavePanelExtension, called by a control of the accessory view during exec(), can change the
 * filter, the default suffix and the typed name. When the panel ends, the extension in force at
 * that moment is added to the chosen path. The static helpers nameFilter, withExtension and
 * hasExtension build filters and decide whether a name needs the extension.
 */
#include "platform/ui/file_panels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPointer>

FilePanels::~FilePanels() = default;

FilePanels* FilePanels::defaultShared()
{
    // A function-local static is created on the first call and lives until the program exits, so
    // every caller without an installed instance gets the same panels.
    static QFileDialogPanels dialogs;
    return &dialogs;
}

// The base class ignores the call; only panels that can reach a running dialog override it.
void FilePanels::setSavePanelExtension(const QString&) {}

QString QFileDialogPanels::nameFilter(const QStringList& extensions)
{
    // An empty list allows every file; {"kymo", "txt"} gives "Documents (*.kymo *.txt)".
    if (extensions.isEmpty())
        return QStringLiteral("All Files (*)");
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("Documents (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QString QFileDialogPanels::withExtension(const QString& path, const QString& extension, bool othersAllowed)
{
    // An empty path, as from a cancelled panel, stays empty, and an empty extension adds nothing.
    if (path.isEmpty() || extension.isEmpty())
        return path;
    const QString fileName = QFileInfo(path).fileName();
    const QString suffix = QStringLiteral(".") + extension;
    // With extension "kymo": "/a/Bank" becomes "/a/Bank.kymo", and "/a/Bank.KYMO" stays as it is;
    // with othersAllowed, "/a/Bank.csv" also stays.
    if (fileName.endsWith(suffix, Qt::CaseInsensitive) || (othersAllowed && hasExtension(fileName)))
        return path;
    return path + suffix;
}

bool QFileDialogPanels::hasExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot index of -1 means no dot, and 0 is a leading dot as in ".profile"; a trailing dot as
    // in "Bank." leaves nothing after it.
    if (dot <= 0 || dot + 1 >= fileName.size())
        return false;
    for (qsizetype i = dot + 1; i < fileName.size(); ++i)
        if (!fileName.at(i).isLetterOrNumber())
            return false;
    return true;
}

QStringList QFileDialogPanels::runOpenPanel(const OpenPanelOptions& options)
{
    QFileDialog dialog(options.window, options.title, options.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Directory mode takes precedence, so allowsMultipleSelection has no effect when directories
    // are chosen.
    if (options.canChooseDirectories)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                           : QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(options.allowedExtensions));
    if (!options.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, options.prompt);
    dialog.setWindowModality(options.window ? Qt::WindowModal : Qt::ApplicationModal);
    if (options.accessoryView) {
        // The desktop's own dialog takes no extra controls; Qt's dialog lays them out below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(options.accessoryView, grid->rowCount(), 0, 1, grid->columnCount());
    }
    const int result = dialog.exec();
    // The dialog's layout made the view its child, so it is detached here; otherwise it would be
    // deleted with the dialog when this scope ends.
    if (options.accessoryView)
        options.accessoryView->setParent(nullptr);
    if (result != QDialog::Accepted)
        return {};
    QStringList chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen << QFileInfo(file).absoluteFilePath();
    return chosen;
}

QString QFileDialogPanels::runSavePanel(const SavePanelOptions& options)
{
    QString start = options.directory;
    // The suggested name is placed in the start directory, or in the home directory when none is
    // given, with the extension added.
    if (!options.suggestedName.isEmpty())
        start = QDir(start.isEmpty() ? QDir::homePath() : start)
                    .filePath(withExtension(options.suggestedName, options.extension));
    QFileDialog dialog(options.window, options.title, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // QPointer makes the later uses skip a view that was deleted while the panel ran.
    QPointer<QWidget> accessory = options.accessoryView;
    if (accessory) {
        // Only the dialog drawn by Qt itself can hold a view of ours.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        accessory->show();
    }
    // This pointer is set only during exec(), which is when setSavePanelExtension can reach the
    // dialog.
    m_runningSavePanel = &dialog;
    // Clearing the extension first means the call below has no old suffix to replace, so it only
    // sets the filter and the default suffix.
    m_runningExtension.clear();
    setSavePanelExtension(options.extension);
    dialog.setWindowModality(options.window ? Qt::WindowModal : Qt::ApplicationModal);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_runningSavePanel = nullptr;
    if (accessory) {
        accessory->hide();
        accessory->setParent(nullptr);
    }
    if (!accepted)
        return {};
    // m_runningExtension is used rather than options.extension, because the accessory may have
    // changed the extension while the panel ran.
    return withExtension(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath(),
                         m_runningExtension, options.allowsOtherFileTypes);
}

void QFileDialogPanels::setSavePanelExtension(const QString& extension)
{
    if (!m_runningSavePanel)
        return;
    // A name that carries the old extension takes the new one, as the name field shows it.
    const QStringList typed = m_runningSavePanel->selectedFiles();
    if (!typed.isEmpty() && !m_runningExtension.isEmpty()) {
        const QFileInfo file(typed.constFirst());
        const QString oldSuffix = QStringLiteral(".") + m_runningExtension;
        // For example, with "Bank.kymo" typed and the extension changed from "kymo" to "csv", the
        // name field becomes "Bank.csv". A name without the old suffix is left alone.
        if (file.fileName().endsWith(oldSuffix, Qt::CaseInsensitive) && !extension.isEmpty()) {
            const QString base = file.fileName().chopped(oldSuffix.size());
            m_runningSavePanel->selectFile(base + QStringLiteral(".") + extension);
        }
    }
    m_runningExtension = extension;
    m_runningSavePanel->setNameFilter(nameFilter(extension.isEmpty() ? QStringList() : QStringList{extension}));
    m_runningSavePanel->setDefaultSuffix(extension);
}
