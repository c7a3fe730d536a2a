#include "transfer/document_transfer.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need an application object; they run without a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Documents import and export as in the application.
    DocumentTransfer::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
