// The faults that a fault sweep makes each file call meet in turn, with their names.
#pragma once

#include "platform/testing/seams.h"

namespace fault_sweep {

struct FaultKind {
  test_seams::Fault fault;
  const char* name;
};
constexpr FaultKind FAULTS[] = {{test_seams::Fault::disk_full, "disk full"},
                                {test_seams::Fault::io_error, "I/O error"},
                                {test_seams::Fault::short_transfer, "short transfer"}};

}  // namespace fault_sweep
