// The Windows host tests' main: a child of the update tests runs its mode and ends; every
// other start runs the tests.
#include <gtest/gtest.h>
#include <windows.h>

#include "update_child.h"

int main(int argc, char** argv) {
  int wide_count = 0;
  wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  unsigned long exit_code = 0;
  if (wide_argv != nullptr && update_child::run_if_child(wide_count, wide_argv, exit_code)) {
    return static_cast<int>(exit_code);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
