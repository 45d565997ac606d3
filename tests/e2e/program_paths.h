// The programs the end-to-end tests start, by the build tree they come from.
//
// They are the programs of the tree this test program was built in, unless the environment's
// PROGRAMS_UNDER_TEST names another build tree: then the programs at the same places in that
// tree. The checking build runs the normal build's test program so, on its sanitized programs.
#pragma once

namespace program_paths {

const char* vellix();
const char* zxxfer();
// The test builds that can hold one host file call (HELD_CALL).
const char* vellix_held_call();
const char* zxxfer_held_call();
// The small program that draws a known screen and echoes key codes.
const char* console_demo();

}  // namespace program_paths
