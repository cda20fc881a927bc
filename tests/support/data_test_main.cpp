#include "support/own_home.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The data tests need no windows: an application object for Qt's core services is enough.
int main(int argc, char** argv) {
    const OwnHome home;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
