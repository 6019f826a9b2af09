#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/shell/application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    zv::ui::Application app(argc, argv);  // with the general error report, as the program has
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
