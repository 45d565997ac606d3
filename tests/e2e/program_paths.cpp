// Where the programs under test are: the built paths, moved to the tree PROGRAMS_UNDER_TEST
// names.
#include "e2e/program_paths.h"

#include <cstdlib>
#include <string>

namespace program_paths {
namespace {

std::string in_chosen_tree(const std::string& built_path) {
  const char* other_tree = std::getenv("PROGRAMS_UNDER_TEST");
  const std::string own_tree = BUILD_TREE;
  // An empty variable counts as unset. The slash in the comparison keeps a sibling such as
  // /w/build2/x from passing as part of /w/build.
  if (other_tree == nullptr || *other_tree == '\0' ||
      built_path.compare(0, own_tree.size() + 1, own_tree + "/") != 0) {
    return built_path;
  }
  // The remainder keeps its leading slash: with own tree /w/build, /w/build/bin/x becomes
  // /w/san/bin/x for /w/san.
  return std::string(other_tree) + built_path.substr(own_tree.size());
}

struct Paths {
  std::string vellix, zxxfer, vellix_held_call, zxxfer_held_call, console_demo;
};

// Built once, on the first call to any accessor, so later changes to the environment have no
// effect.
const Paths& chosen() {
  static const Paths paths{in_chosen_tree(VELLIX_BINARY), in_chosen_tree(ZXXFER_BINARY),
                           in_chosen_tree(VELLIX_HELD_CALL_BINARY),
                           in_chosen_tree(ZXXFER_HELD_CALL_BINARY),
                           in_chosen_tree(CONSOLE_DEMO_BINARY)};
  return paths;
}

}  // namespace

// The pointer stays valid until static destruction, because the string lives in the static Paths;
// callers must not free it.
const char* vellix() { return chosen().vellix.c_str(); }
const char* zxxfer() { return chosen().zxxfer.c_str(); }
const char* vellix_held_call() { return chosen().vellix_held_call.c_str(); }
const char* zxxfer_held_call() { return chosen().zxxfer_held_call.c_str(); }
const char* console_demo() { return chosen().console_demo.c_str(); }

}  // namespace program_paths
