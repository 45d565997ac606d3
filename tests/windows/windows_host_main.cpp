// The Windows host tests' main: a child of the update tests runs its mode and ends; every
// other start runs the tests.
#include <gtest/gtest.h>

#include "update_child.h"

int main(int argc, char** argv) {
  unsigned long exit_code = 0;
  if (update_child::run_if_child(argc, argv, exit_code)) return static_cast<int>(exit_code);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
