// Shared main of every test executable. Before any test runs it points the
// platform at a fresh registry file in a private folder, so a test never sees
// the user's registry or another test's leftovers.
#include "test_env.h"

#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    const std::string& dir = kvtest::scratchDir();
    if (!std::getenv("KV_TEST_KEEP_REGISTRY")) {
        setenv("KELVANE_REGISTRY", (dir + "/registry.db").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
