// The Qt save panel with an accessory view whose controls change the panel's extension.

#include "platform/ui/file_panels.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(FilePanelsTest, AccessoryViewChangesTheExtensionOfTheRunningSavePanel)
{
    QTemporaryDir dir;
    QFileDialogPanels panels;
    auto accessory = std::make_unique<QComboBox>();
    SavePanelOptions options;
    options.extension = "tsv";
    options.suggestedName = "Bank Export";
    options.directory = dir.path();
    options.accessoryView = accessory.get();

    QString shownName;
    bool sawAccessory = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(accessory->window());
        ASSERT_TRUE(dialog);
        sawAccessory = accessory->isVisibleTo(dialog);
        panels.setSavePanelExtension("html");
        shownName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString path = panels.runSavePanel(options);
    EXPECT_TRUE(sawAccessory);
    EXPECT_EQ(shownName, "Bank Export.html");
    EXPECT_EQ(QFileInfo(path).fileName(), "Bank Export.html");
    EXPECT_EQ(accessory->parent(), nullptr) << "handed back to its owner";
    EXPECT_FALSE(accessory->isVisible());
    // Outside a running panel the call does nothing.
    panels.setSavePanelExtension("csv");
}

// A save panel that allows other file types keeps the extension the user typed and adds its
// own only to a name without one; a panel that allows none adds its own to every other name.
TEST(FilePanelsTest, TypedExtensionIsKeptWhereOtherFileTypesAreAllowed)
{
    QTemporaryDir dir;
    QFileDialogPanels panels;
    struct Case {
        const char* typed;
        bool othersAllowed;
        const char* written;
    };
    const Case cases[] = {
        {"export.custom.html", true, "export.custom.html"},
        {"export.HTM", true, "export.HTM"},
        {"export", true, "export.txt"},
        {"Bank.KYMO Export", true, "Bank.KYMO Export.txt"},
        {"export.txt", true, "export.txt"},
        {"export.custom.html", false, "export.custom.html.txt"},
        {"export.TXT", false, "export.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SavePanelOptions options;
        options.extension = "txt";
        options.suggestedName = "Export";
        options.directory = dir.path();
        options.allowsOtherFileTypes = c.othersAllowed;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->selectFile(QString::fromUtf8(c.typed));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_EQ(QFileInfo(panels.runSavePanel(options)).fileName(), QString::fromUtf8(c.written));
    }
    EXPECT_FALSE(QFileDialogPanels::hasExtension(".profile"));
    EXPECT_FALSE(QFileDialogPanels::hasExtension("name."));
    EXPECT_TRUE(QFileDialogPanels::hasExtension("a.b.c2"));
}

} // namespace
