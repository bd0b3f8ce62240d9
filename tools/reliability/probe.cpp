// reliability_probe.exe [OPTIONS] -- PROGRAM [ARGS...]
//
// Runs one Windows program for tools/reliability.sh and says how it ended:
// on its own (its exit code), by a crash (the unhandled exception, its
// address and thread) or not at all within a bound (a hang: the program is
// then ended). It can close the program's windows after a while, as a user
// would, and sample the program's private bytes and handle count.
//
// The program runs under this process as its debugger. Wine then reports
// an unhandled exception here (second chance) instead of starting winedbg,
// which on a loaded machine can take minutes or never end, and the exit
// code read from the process handle is the one the wineserver recorded (see
// tools/wine-wait/wine-wait.c for why the Unix exit status is not).
//
// Options:
//   --dir DIR            the program's working directory (default: ours)
//   --bound MS           end the program and report a hang when it has not
//                        ended MS after its start
//   --close-after MS     post WM_CLOSE to the program's visible top-level
//                        windows MS after the start (again every 5 s while
//                        it runs on)
//   --from-window        count --close-after from the moment the program
//                        first shows a visible top-level window
//   --sample MS FILE     every MS append "SECONDS PRIVATE ANON HANDLES
//                        THREADS" to FILE (bytes; see PrivateBytes)
//   --result FILE        write the result line to FILE too
//   --command-file FILE  the program's whole command line (UTF-8) instead
//                        of "-- PROGRAM [ARGS...]"
//
// The result line (stdout):
//   result=exit code=0x00000000 ms=5120 closed=0
//   result=exit code=0x00000001 ms=3120 closed=1 quit_ms=210   (quit_ms: from the first close)
//   result=crash code=0x00000000 ms=812 closed=0 exception=0xC0000005 address=0x... thread=0x...
//   result=hang code=0x00000000 ms=180000 closed=1
//   result=nostart error=2
// unborn=1 is added when the process ended before it ran, three times.
#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  std::wstring dir;
  DWORD boundMs = INFINITE;
  DWORD closeAfterMs = INFINITE;
  bool fromWindow = false;
  DWORD sampleMs = 0;
  std::wstring sampleFile;
  std::wstring resultFile;
  std::wstring commandLine;  // program and arguments, as given
};

// A UTF-8 text file's contents without its line end.
bool ReadCommandFile(const std::wstring &path, std::wstring &text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  char bytes[65536];
  DWORD n = 0;
  const BOOL ok = ReadFile(h, bytes, sizeof bytes - 1, &n, nullptr);
  CloseHandle(h);
  if (!ok)
    return false;
  while (n > 0 && (bytes[n - 1] == '\n' || bytes[n - 1] == '\r'))
    --n;
  const int chars = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), nullptr, 0);
  text.assign(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), &text[0], chars);
  return true;
}

// The options, then either "-- PROGRAM [ARGS...]" (the raw text after " -- ",
// so that quoting reaches the program unchanged) or --command-file.
bool ParseOptions(Options &o) {
  const wchar_t *line = GetCommandLineW();
  const wchar_t *sep = wcsstr(line, L" -- ");
  if (sep != nullptr)
    o.commandLine = sep + 4;
  std::wstring head = sep != nullptr ? std::wstring(line, sep) : std::wstring(line);
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(head.c_str(), &argc);
  if (argv == nullptr)
    return false;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const std::wstring a = argv[i];
    auto next = [&](std::wstring &v) {
      if (i + 1 >= argc)
        return false;
      v = argv[++i];
      return true;
    };
    std::wstring v;
    if (a == L"--dir")
      ok = next(o.dir);
    else if (a == L"--bound")
      ok = next(v) && (o.boundMs = wcstoul(v.c_str(), nullptr, 10), true);
    else if (a == L"--close-after")
      ok = next(v) && (o.closeAfterMs = wcstoul(v.c_str(), nullptr, 10), true);
    else if (a == L"--from-window")
      o.fromWindow = true;
    else if (a == L"--sample")
      ok = next(v) && (o.sampleMs = wcstoul(v.c_str(), nullptr, 10), true) && next(o.sampleFile);
    else if (a == L"--result")
      ok = next(o.resultFile);
    else if (a == L"--command-file")
      ok = next(v) && ReadCommandFile(v, o.commandLine);
    else
      ok = false;
  }
  LocalFree(argv);
  return ok && !o.commandLine.empty();
}

struct WindowSearch {
  DWORD pid;
  bool close;
  int found;
};

BOOL CALLBACK VisitWindow(HWND w, LPARAM p) {
  WindowSearch *s = reinterpret_cast<WindowSearch *>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s->pid || !IsWindowVisible(w))
    return TRUE;
  ++s->found;
  if (s->close)
    PostMessageW(w, WM_CLOSE, 0, 0);
  return TRUE;
}

// Visible top-level windows of the process (posting WM_CLOSE to each when
// `close`).
int TopWindows(DWORD pid, bool close) {
  WindowSearch s = {pid, close, 0};
  EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Private bytes as Windows counts them: committed private memory of the
// process's address space. Under Wine this is what the program and its
// Windows libraries allocated; memory of Unix libraries (Mesa) lies outside
// that view, and is in the resident anonymous memory of SystemFigures.
unsigned long long PrivateBytes(HANDLE process) {
  unsigned long long sum = 0;
  const char *at = nullptr;
  MEMORY_BASIC_INFORMATION m;
  while (VirtualQueryEx(process, at, &m, sizeof m) == sizeof m) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE)
      sum += m.RegionSize;
    const char *next = static_cast<const char *>(m.BaseAddress) + m.RegionSize;
    if (next <= at)
      break;
    at = next;
  }
  return sum;
}

// Thread count and resident anonymous memory (Wine's PagefileUsage of
// another process) from the system's process list.
struct SystemFigures {
  unsigned long long anon = 0;
  unsigned long threads = 0;
  bool found = false;
};

SystemFigures QuerySystemFigures(DWORD pid) {
  using Query = NTSTATUS(NTAPI *)(ULONG, PVOID, ULONG, PULONG);
  static Query query =
      reinterpret_cast<Query>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  static std::vector<unsigned char> buffer(1 << 20);
  SystemFigures f;
  if (query == nullptr)
    return f;
  ULONG needed = 0;
  NTSTATUS status;
  while ((status = query(5 /* SystemProcessInformation */, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == static_cast<NTSTATUS>(0xC0000004L) /* STATUS_INFO_LENGTH_MISMATCH */)
    buffer.resize(buffer.size() * 2);
  if (status != 0)
    return f;
  const unsigned char *at = buffer.data();
  for (;;) {
    const SYSTEM_PROCESS_INFORMATION *p = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION *>(at);
    if (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(p->UniqueProcessId)) == pid) {
      f.anon = p->VirtualMemoryCounters.PagefileUsage;
      f.threads = p->NumberOfThreads;
      f.found = true;
      break;
    }
    if (p->NextEntryOffset == 0)
      break;
    at += p->NextEntryOffset;
  }
  return f;
}

// Open handles of the process, counted in the system's handle list (the
// wineserver's list of every process's handles): Wine answers
// GetProcessHandleCount for another process with 0, and the process list's
// count is the size of its handle table, not the handles in use.
long CountHandles(DWORD pid) {
  struct Entry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  struct List {
    ULONG count;
    Entry entries[1];
  };
  using Query = NTSTATUS(NTAPI *)(ULONG, PVOID, ULONG, PULONG);
  static Query query = reinterpret_cast<Query>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  static std::vector<unsigned char> buffer(1 << 20);
  if (query == nullptr)
    return -1;
  ULONG needed = 0;
  NTSTATUS status;
  while ((status = query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == static_cast<NTSTATUS>(0xC0000004L)) {
    if (buffer.size() >= (256u << 20))
      return -1;
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0)
    return -1;
  const List *list = reinterpret_cast<const List *>(buffer.data());
  long n = 0;
  for (ULONG i = 0; i < list->count; ++i)
    if (list->entries[i].ownerPid == pid)
      ++n;
  return n;
}

void AppendLine(const std::wstring &file, const char *text) {
  HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return;
  DWORD written;
  WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(h);
}

void Report(const Options &o, const char *line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
  if (!o.resultFile.empty()) {
    DeleteFileW(o.resultFile.c_str());
    std::string text = std::string(line) + "\n";
    AppendLine(o.resultFile, text.c_str());
  }
}

DWORD Since(DWORD start) { return GetTickCount() - start; }

struct Outcome {
  const char *result = nullptr;  // "exit", "crash", "hang", "nostart"
  DWORD code = 0;
  DWORD ms = 0;
  int closes = 0;
  DWORD quitMs = 0;
  bool ran = false;  // reached the loader's breakpoint (its DLLs loaded)
  char crash[160] = "";
};

// Starts the program under this debugger and follows it to its end.
Outcome RunOnce(const Options &o) {
  Outcome out;
  std::vector<wchar_t> line(o.commandLine.begin(), o.commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                      o.dir.empty() ? nullptr : o.dir.c_str(), &si, &pi)) {
    out.result = "nostart";
    out.code = GetLastError();
    return out;
  }
  const DWORD start = GetTickCount();
  DWORD closeFrom = o.fromWindow ? INFINITE : start;
  DWORD lastClose = 0;
  DWORD firstClose = 0;
  DWORD nextSample = o.sampleMs ? o.sampleMs : INFINITE;
  if (!o.sampleFile.empty())
    DeleteFileW(o.sampleFile.c_str());

  bool exitCodeKnown = false;
  DWORD endedAt = 0;
  for (;;) {
    DEBUG_EVENT ev;
    if (WaitForDebugEvent(&ev, 100)) {
      DWORD how = DBG_CONTINUE;
      bool exited = false;
      switch (ev.dwDebugEventCode) {
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD &r = ev.u.Exception.ExceptionRecord;
        if (!ev.u.Exception.dwFirstChance && out.result == nullptr) {
          // No handler of the program took it: on Windows the process
          // would end here with an error report.
          std::snprintf(out.crash, sizeof out.crash, " exception=0x%08lX address=0x%p thread=0x%lx",
                        r.ExceptionCode, r.ExceptionAddress, ev.dwThreadId);
          TerminateProcess(pi.hProcess, r.ExceptionCode);
          out.result = "crash";
          endedAt = GetTickCount();
        } else if (r.ExceptionCode == EXCEPTION_BREAKPOINT) {
          out.ran = true;
        } else if (ev.u.Exception.dwFirstChance) {
          how = DBG_EXCEPTION_NOT_HANDLED;  // the program's own handlers come first
        }
        break;
      }
      case CREATE_PROCESS_DEBUG_EVENT:
        if (ev.u.CreateProcessInfo.hFile)
          CloseHandle(ev.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (ev.u.LoadDll.hFile)
          CloseHandle(ev.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        out.code = ev.u.ExitProcess.dwExitCode;
        exitCodeKnown = true;
        exited = true;
        break;
      default:
        break;
      }
      ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, how);
      if (exited)
        break;
      continue;
    }
    if (out.result != nullptr) {
      // Ended by us: its last debug events are on their way.
      if (Since(endedAt) > 20000)
        break;
      continue;
    }
    const DWORD now = Since(start);
    if (closeFrom == INFINITE && TopWindows(pi.dwProcessId, false) > 0)
      closeFrom = GetTickCount();
    if (o.closeAfterMs != INFINITE && closeFrom != INFINITE && Since(closeFrom) >= o.closeAfterMs &&
        (out.closes == 0 || Since(lastClose) >= 5000)) {
      TopWindows(pi.dwProcessId, true);
      lastClose = GetTickCount();
      if (out.closes == 0)
        firstClose = lastClose;
      ++out.closes;
    }
    if (now >= nextSample) {
      const SystemFigures f = QuerySystemFigures(pi.dwProcessId);
      const unsigned long long privateBytes = PrivateBytes(pi.hProcess);
      if (f.found) {
        char text[160];
        std::snprintf(text, sizeof text, "%lu %llu %llu %ld %lu\n", now / 1000, privateBytes, f.anon,
                      CountHandles(pi.dwProcessId), f.threads);
        AppendLine(o.sampleFile, text);
      }
      nextSample += o.sampleMs;
    }
    if (o.boundMs != INFINITE && now >= o.boundMs) {
      out.result = "hang";
      endedAt = GetTickCount();
      TerminateProcess(pi.hProcess, 0xDEAD);
    }
  }
  if (out.result == nullptr)
    out.result = "exit";
  if (!exitCodeKnown && WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &out.code);
  out.ms = Since(start);
  if (out.closes > 0)
    out.quitMs = Since(firstClose);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return out;
}

}  // namespace

int main() {
  Options o;
  if (!ParseOptions(o)) {
    std::fprintf(stderr,
                 "usage: reliability_probe.exe [--dir DIR] [--bound MS] [--close-after MS] [--from-window] "
                 "[--sample MS FILE] [--result FILE] {--command-file FILE | -- PROGRAM [ARGS...]}\n");
    return 2;
  }
  // On a heavily loaded machine a start now and then fails, or the new
  // process dies before its first instruction (its exit code then 0): such
  // a start is made again, as tools/wine-wait does.
  Outcome out;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt)
      Sleep(500);
    out = RunOnce(o);
    const bool diedUnborn = std::strcmp(out.result, "exit") == 0 && !out.ran;
    if (std::strcmp(out.result, "nostart") != 0 && !diedUnborn)
      break;
    std::fprintf(stderr, "reliability_probe: start %d failed (%s), trying again\n", attempt + 1,
                 diedUnborn ? "the process ended before it ran" : "CreateProcess failed");
  }
  char text[320];
  if (std::strcmp(out.result, "nostart") == 0) {
    std::snprintf(text, sizeof text, "result=nostart error=%lu", out.code);
  } else {
    char quit[32] = "";
    if (out.closes > 0)
      std::snprintf(quit, sizeof quit, " quit_ms=%lu", out.quitMs);
    std::snprintf(text, sizeof text, "result=%s code=0x%08lX ms=%lu closed=%d%s%s%s", out.result, out.code, out.ms,
                  out.closes, quit, out.crash, out.ran ? "" : " unborn=1");
  }
  Report(o, text);
  return 0;
}
