// The main of the tests that use the sandbox servers: googletest's own,
// with SandboxCleanup, which drops what the tests made there once they end.
#include <gtest/gtest.h>

#include "support/sandbox.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // googletest owns and deletes the environment.
  ::testing::AddGlobalTestEnvironment(new tabulon::testing::SandboxCleanup);
  return RUN_ALL_TESTS();
}
