# Only the hosts (platform/linux, platform/windows) make system calls. Run as
#   cmake -DROOT=<dir> -DFOLDERS=<folder,...> -P check_system_calls.cmake
# it fails, naming file and line, where a source under ROOT/FOLDER calls a POSIX function
# through the global scope (::close, ::write) or calls one of the unmistakable POSIX and
# Win32 names at all (fcntl, CreateFileW, ...). Comments are not read as calls.
cmake_minimum_required(VERSION 3.20)

# Short POSIX names count only as ::name(, since the layers have functions of their own
# with those names (dos::close, console::write).
set(global_calls
  open openat close read write pread pwrite lseek fstat fstatat stat lstat unlink unlinkat
  rename renameat renameat2 mkdir rmdir fsync fdatasync fcntl ioctl dup dup2 dup3 pipe pipe2
  poll ppoll select kill raise signal sigaction sigprocmask getpid getuid geteuid getgid
  getegid setuid setgid setresuid setresgid fork vfork execve execvp waitpid mmap munmap
  chmod fchmod chown fchown utimensat futimens isatty tcgetattr tcsetattr copy_file_range
  sendfile flock link linkat symlink readlink readlinkat access faccessat getcwd chdir
  opendir readdir closedir ftruncate truncate umask nanosleep usleep sleep alarm _exit
  _open _close _read _write _lseek)
# Names that are system calls wherever they stand.
set(bare_calls
  fcntl ioctl fsync fdatasync lseek pread pwrite openat unlinkat renameat renameat2
  sigaction sigprocmask tcgetattr tcsetattr isatty copy_file_range sendfile mmap munmap
  setresuid setresgid futimens utimensat
  CreateFileW CreateFileA CloseHandle ReadFile WriteFile DeleteFileW MoveFileExW
  ReplaceFileW GetFileAttributesW SetFileAttributesW GetFileInformationByHandle
  SetFileInformationByHandle FlushFileBuffers SetFilePointerEx GetFileSizeEx SetEndOfFile
  FindFirstFileW FindNextFileW FindClose LockFileEx GetStdHandle GetConsoleMode
  SetConsoleMode WriteConsoleW WriteConsoleOutputW ReadConsoleInputW
  GetConsoleScreenBufferInfo SetConsoleActiveScreenBuffer SetConsoleCtrlHandler
  GetLastError CreateEventW SetEvent WaitForSingleObject WaitForMultipleObjects Sleep
  GetModuleFileNameW GetEnvironmentVariableW CreateProcessW ExitProcess)

list(JOIN global_calls "|" global_names)
list(JOIN bare_calls "|" bare_names)
set(global_pattern "(^|[^A-Za-z0-9_>:.])::(${global_names})[ \t]*\\(")
set(bare_pattern "(^|[^A-Za-z0-9_>:.])(::)?(${bare_names})[ \t]*\\(")

string(REPLACE "," ";" FOLDERS "${FOLDERS}")
set(found "")
foreach(folder IN LISTS FOLDERS)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    message(FATAL_ERROR "no folder ${ROOT}/${folder} to check")
  endif()
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  foreach(source IN LISTS sources)
    # One list element a line: the characters a CMake list treats as its own set aside.
    file(READ ${source} text)
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "[" "<bracket>" text "${text}")
    string(REPLACE "\\" "<backslash>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    set(in_comment FALSE)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # The code of the line: without a // comment and outside /* */ comments.
      set(code "${line}")
      if(in_comment)
        string(FIND "${code}" "*/" close_at)
        if(close_at LESS 0)
          continue()
        endif()
        math(EXPR close_at "${close_at} + 2")
        string(SUBSTRING "${code}" ${close_at} -1 code)
        set(in_comment FALSE)
      endif()
      string(REGEX REPLACE "/\\*.*\\*/" "" code "${code}")
      string(FIND "${code}" "/*" open_at)
      if(open_at GREATER_EQUAL 0)
        string(SUBSTRING "${code}" 0 ${open_at} code)
        set(in_comment TRUE)
      endif()
      string(FIND "${code}" "//" slash_at)
      if(slash_at GREATER_EQUAL 0)
        string(SUBSTRING "${code}" 0 ${slash_at} code)
      endif()
      if(code MATCHES "${global_pattern}" OR code MATCHES "${bare_pattern}")
        file(RELATIVE_PATH shown ${ROOT} ${source})
        string(STRIP "${line}" line)
        string(REPLACE "<semicolon>" ";" line "${line}")
        string(REPLACE "<bracket>" "[" line "${line}")
        string(REPLACE "<backslash>" "\\" line "${line}")
        string(APPEND found "  ${shown}:${number}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "system calls outside the host folders:\n${found}")
endif()
message(STATUS "no system call outside the host folders in: ${FOLDERS}")
