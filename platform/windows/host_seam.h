// What a test put between the Windows host's files and the disk (platform/testing/seams.h),
// as the host's file units meet it. The programs never set any: each call then does nothing.
#pragma once

#include <string>

namespace host::windows {

// Answers SHORT_TRANSFER, or a Windows error code that the file call now made fails with
// (SetLastError done), or 0. A short transfer is met by the reads and writes alone.
constexpr int SHORT_TRANSFER = -1;
int injected_fault(bool transfers = false);
// The moments before a create by name (a new file, a file replaced, the name a private
// copy takes) and before an open of an existing file by name, where a test puts what another
// user could.
void before_create(const std::string& path);
void before_open(const std::string& path);
// The DOS error every directory flush fails with; 0: none.
int directory_sync_error();

}  // namespace host::windows
