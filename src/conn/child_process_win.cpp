// Windows variant of ChildProcess: CreateProcessW with a hidden window; the
// output goes to temporary files that are deleted when the last handle
// closes, read through handles of our own so the child's file position is
// never moved.

#include <windows.h>

#include <stdexcept>

#include "conn/child_process.h"
#include "conn/windows_command_line.h"

namespace corvexa::conn {

namespace {

// Handles are made inheritable only for the moment of CreateProcessW, under
// this lock, so a process started by another thread never inherits them.
std::mutex& spawn_lock() {
  static std::mutex lock;
  return lock;
}

std::runtime_error windows_error(const QString& what) {
  // The error code is read from the calling thread while the message is composed, so it belongs to
  // whichever Windows call set it last.
  return std::runtime_error(
      QStringLiteral("%1: Windows error %2").arg(what).arg(GetLastError()).toStdString());
}

void close_handle(HANDLE& handle) {
  // CreateFileW reports failure as INVALID_HANDLE_VALUE while other calls use null, so both count
  // as nothing to close. Resetting to null makes a second call on the same variable harmless.
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

std::wstring temporary_file_name() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // With 0 as the unique number, GetTempFileNameW picks a free name and creates an empty file
  // under it, which reserves the name.
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"cvx", 0, name))
    throw windows_error("temporary file");
  return name;
}

// The child's end (written by it) and ours (read from offset 0).
struct OutputFile {
  HANDLE child_end = nullptr;
  HANDLE our_end = nullptr;
};

OutputFile output_file() {
  const std::wstring name = temporary_file_name();
  OutputFile file;
  // The two opens of one file must tolerate each other's access: ours has to share writing, and
  // also deletion, because the first handle is opened to delete on close.
  constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // CREATE_ALWAYS, since the file already exists from the moment its name was chosen.
  file.child_end = CreateFileW(name.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file.child_end == INVALID_HANDLE_VALUE) throw windows_error("output file");
  file.our_end = CreateFileW(name.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file.our_end == INVALID_HANDLE_VALUE) {
    close_handle(file.child_end);
    throw windows_error("output file");
  }
  return file;
}

QByteArray read_all(HANDLE file) {
  QByteArray bytes;
  char buffer[4096];
  LARGE_INTEGER start{};
  // Rewinding first makes each call return the whole output so far, not only what was added since
  // the last call.
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  for (;;) {
    DWORD count = 0;
    // A count of 0 is the end of the file for now; a failed read also stops here and keeps the
    // bytes gathered before it.
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr) || count == 0) break;
    bytes.append(buffer, static_cast<qsizetype>(count));
  }
  return bytes;
}

void set_inheritable(HANDLE handle, bool inheritable) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, inheritable ? HANDLE_FLAG_INHERIT : 0);
}

}  // namespace

// Closing the process handle does not end the process; that is done by terminate() in the
// ChildProcess destructor, before this object is destroyed.
struct ChildProcess::Handles {
  HANDLE process = nullptr;
  DWORD pid = 0;
  HANDLE out_file = nullptr;
  HANDLE err_file = nullptr;
  HANDLE input = nullptr;  // our end of the input pipe, none when absent or closed

  ~Handles() {
    close_handle(process);
    close_handle(out_file);
    close_handle(err_file);
    close_handle(input);
  }
};

std::shared_ptr<ChildProcess> ChildProcess::start(const QString& program,
                                                  const QStringList& arguments,
                                                  ChildProcessOptions options) {
  auto handles = std::make_unique<Handles>();
  OutputFile out = output_file();
  OutputFile err = output_file();
  handles->out_file = out.our_end;
  handles->err_file = err.our_end;
  HANDLE child_input = nullptr;
  if (options.capture_input) {
    // Without security attributes both pipe ends start out not inheritable. Only the read end is
    // made inheritable later; if the child inherited the write end too, closing ours would never
    // give it an end of input.
    if (!CreatePipe(&child_input, &handles->input, nullptr, 0)) throw windows_error("input pipe");
  } else {
    // Reading from NUL gives an immediate end of file, so a child without an input pipe does not
    // wait for input.
    child_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  }

  // CreateProcessW may modify the command line in place, so this string must stay non-const.
  std::wstring command_line = windows_command_line(program, arguments).toStdWString();
  // With the program given as application name, Windows does not search PATH for it.
  const std::wstring application = program.toStdWString();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // These flags make Windows use the three standard handles and wShowWindow below; without them
  // the fields are ignored.
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = child_input;
  startup.hStdOutput = out.child_end;
  startup.hStdError = err.child_end;
  PROCESS_INFORMATION created{};
  BOOL started = FALSE;
  {
    std::lock_guard guard(spawn_lock());
    // Inheritance is switched on for the whole process: the TRUE below passes on every handle
    // inheritable at that moment, which is why the flags are cleared again before the lock is
    // released.
    for (HANDLE handle : {child_input, out.child_end, err.child_end}) set_inheritable(handle, true);
    started = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                             &startup, &created);
    for (HANDLE handle : {child_input, out.child_end, err.child_end})
      set_inheritable(handle, false);
  }
  const DWORD start_error = GetLastError();
  // A started child has its own copies. If our copy of the pipe's read end stayed open, writing to
  // the input would not fail once the child had gone.
  close_handle(child_input);
  close_handle(out.child_end);
  close_handle(err.child_end);
  // On failure the unwinding destroys handles, which closes our file ends and the pipe's write
  // end.
  if (!started) {
    throw std::runtime_error(QStringLiteral("Cannot start %1: Windows error %2")
                                 .arg(program)
                                 .arg(start_error)
                                 .toStdString());
  }
  CloseHandle(created.hThread);
  // Keeping this handle open also keeps the exit code readable and the process id from being
  // reused after the child has ended.
  handles->process = created.hProcess;
  handles->pid = created.dwProcessId;
  return std::shared_ptr<ChildProcess>(new ChildProcess(std::move(handles)));
}

// Here, where Handles is complete, so the unique_ptr can delete it.
ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

// The body runs before handles_ is destroyed, so terminate() still has an open process handle to
// work with.
ChildProcess::~ChildProcess() { terminate(); }

qint64 ChildProcess::pid() const { return handles_->pid; }

// The caller must hold lock_. The first call that sees the end stores the exit code, and later
// calls answer from it without asking Windows again.
bool ChildProcess::reap_locked(bool block) {
  if (exit_code_) return true;
  // A timeout of 0 only polls. A failed wait also returns false, just like a process that is still
  // running.
  if (WaitForSingleObject(handles_->process, block ? INFINITE : 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  // Codes above the int range turn negative: 0xC0000005 is stored as -1073741819. A code that
  // cannot be read is stored as -1.
  exit_code_ = GetExitCodeProcess(handles_->process, &code) ? static_cast<int>(code) : -1;
  return true;
}

QByteArray ChildProcess::standard_output() {
  // Reading moves the position of the shared handle, so two readers at once would disturb each
  // other without the lock.
  std::lock_guard guard(lock_);
  return read_all(handles_->out_file);
}

QByteArray ChildProcess::standard_error() {
  std::lock_guard guard(lock_);
  return read_all(handles_->err_file);
}

bool ChildProcess::write_input_and_close(const QByteArray& bytes) {
  std::lock_guard guard(lock_);
  if (!handles_->input) return false;
  bool written = true;
  qsizetype offset = 0;
  // WriteFile may take fewer bytes than offered, so the loop goes on from the offset. Empty input
  // skips the loop, and the call just closes the pipe and returns true.
  while (offset < bytes.size()) {
    DWORD count = 0;
    if (!WriteFile(handles_->input, bytes.constData() + offset,
                   static_cast<DWORD>(bytes.size() - offset), &count, nullptr) ||
        count == 0) {
      written = false;
      break;
    }
    offset += count;
  }
  // Closed after a failed write too: the child sees the end of its input, and a second call
  // returns false.
  close_handle(handles_->input);
  return written;
}

// Windows has no polite request a console-less child must honour; the
// clients we start hold no state worth a grace period, so the grace is unused.
bool ChildProcess::terminate(std::chrono::milliseconds) {
  std::lock_guard guard(lock_);
  // A process that already ended keeps its own exit code.
  if (reap_locked(false)) return true;
  // The 1 becomes the exit code that exit_code() reports for a process ended here.
  if (!TerminateProcess(handles_->process, 1)) return false;
  // TerminateProcess returns before the process is really gone, so this waits for the end and
  // stores the code.
  return reap_locked(true);
}

}  // namespace corvexa::conn
