// The existence test of both programs: an open for reading and writing that is closed
// again at once.
#include "common/fileof.h"

#include "platform/dos/dos_files.h"

// The answer is the I/O result after the close: when the open fails, the close of the
// file that is not open fails too, and taking the result leaves none pending. A running
// program file is only asked whether it could be opened: it gets no private copy.
bool common::can_open_read_write(std::string_view pathname) {
  return open_read_write_result(pathname) == 0;
}

int common::open_read_write_result(std::string_view pathname) {
  if (pathname.empty()) return dos::FILE_NOT_FOUND;
  dos::UntypedFile tstfile;
  tstfile.probe_only = true;
  dos::assign(tstfile, pathname);
  dos::reset(tstfile, 128);
  dos::close(tstfile);
  return dos::io_result();
}
