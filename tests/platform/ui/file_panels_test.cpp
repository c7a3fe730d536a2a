// The Qt save panel with an accessory view whose controls change the panel's extension.

#include "platform/ui/file_panels.h"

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

} // namespace
