#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ui/shell/application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The catalog's summary cache of the windows under test stays out of the user's cache folder.
    const std::string cache = (std::filesystem::temp_directory_path() / ("zv-ui-test-cache-" + std::to_string(getpid()))).string();
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    zv::ui::Application app(argc, argv);  // with the general error report, as the program has
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(cache, ec);
    return result;
}
