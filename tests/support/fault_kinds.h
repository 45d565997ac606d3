// The faults that a fault sweep makes each file call meet in turn, with their names, and
// the calls of a run that each one is tried at.
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/testing/seams.h"

namespace fault_sweep {

struct FaultKind {
  test_seams::Fault fault;
  const char* name;
};
constexpr FaultKind FAULTS[] = {{test_seams::Fault::disk_full, "disk full"},
                                {test_seams::Fault::io_error, "I/O error"},
                                {test_seams::Fault::short_transfer, "short transfer"}};

// The calls of a run without faults, as counted just after it.
struct CountedCalls {
  std::uint64_t all = 0;
  std::vector<std::uint64_t> transfers;
  static CountedCalls now() { return {test_seams::file_calls(), test_seams::transfer_calls()}; }
};

// Every call for a fault that every call meets; a short transfer only where it changes
// something, at the reads and the writes (elsewhere the run would be the clean one again).
inline std::vector<std::uint64_t> calls_for(const FaultKind& kind, const CountedCalls& calls) {
  if (kind.fault == test_seams::Fault::short_transfer) return calls.transfers;
  std::vector<std::uint64_t> every(calls.all);
  std::iota(every.begin(), every.end(), std::uint64_t{1});
  return every;
}

}  // namespace fault_sweep
