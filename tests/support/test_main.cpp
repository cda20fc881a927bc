/*
 * Runs the GoogleTest cases under one Application, offscreen by default.
 */
#include "core/application.h"
#include "support/own_home.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const OwnHome home;
    // Set before the application is constructed, because Qt chooses its platform then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv); // the program's own, as main makes it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
