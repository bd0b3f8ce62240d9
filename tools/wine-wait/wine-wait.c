/* wine-wait.exe PROGRAM [ARGS...]
 * Starts PROGRAM with the arguments given (see program_line below), waits
 * for it and exits with its exit code.
 *
 * tools/wine-run puts it between Wine and the program it runs. The wineserver
 * SIGKILLs a process whose Unix side is still ending (library destructors,
 * the OpenGL driver's worker threads) one second after its last Windows
 * thread ended; on a loaded machine that turns a finished run into exit
 * status 137. The exit code the wineserver recorded when the program ended is
 * what this launcher reads, and its own end is quick. Its own end can be
 * killed the same way, though: it writes what it knows to the file named by
 * VEXA_WAIT_STATUS (a Windows path), "started <pid>" once the program runs
 * and "exit <code>" once its exit code is read, so that wine-run can tell a
 * program that ended with a code from a start that never happened. */
#include <windows.h>
#include <shellapi.h>
#include <wchar.h>

/* Whether an argument is Windows quoting written by the user: double quotes
 * in pairs, no blank outside them, no backslash before a quote. */
static int written_by_user(const wchar_t *a)
{
    int quotes = 0, inside = 0;
    for (const wchar_t *p = a; *p; ++p) {
        if (*p == L'"') {
            if (p > a && p[-1] == L'\\') return 0;
            ++quotes;
            inside = !inside;
        } else if (!inside && (*p == L' ' || *p == L'\t')) {
            return 0;
        }
    }
    return quotes > 0 && quotes % 2 == 0;
}

/* Appends `a` to `out` (room for 2 * its length + 2): as it stands, or
 * quoted by the C runtime's rules (backslashes count only before a quote,
 * where each is doubled; a quote is escaped; the whole is enclosed). */
static wchar_t *append_argument(wchar_t *out, const wchar_t *a)
{
    const wchar_t *p;
    if (written_by_user(a) || (*a && !wcspbrk(a, L" \t\""))) {
        for (p = a; *p; ++p) *out++ = *p;
        return out;
    }
    *out++ = L'"';
    for (p = a;; ++p) {
        size_t backslashes = 0;
        while (*p == L'\\') { ++backslashes; ++p; }
        if (!*p) {
            while (backslashes--) { *out++ = L'\\'; *out++ = L'\\'; }
            break;
        }
        if (*p == L'"') {
            while (backslashes--) { *out++ = L'\\'; *out++ = L'\\'; }
            *out++ = L'\\';
        } else {
            while (backslashes--) *out++ = L'\\';
        }
        *out++ = *p;
    }
    *out++ = L'"';
    return out;
}

/* The program's command line, made from this launcher's own arguments
 * (argv[1] on, the program first); null when there is no memory. Wine made
 * this launcher's command line from the Unix arguments by quoting each of
 * them for the C runtime, so its argv holds them exactly as they were given.
 * Each goes on to the program so:
 *  - Windows quoting written by the user (/demofile="a b.xml") goes on
 *    unchanged, as from a Windows command prompt: a program that reads its
 *    raw command line (WinMain's) finds it there as written;
 *  - any other argument is quoted where it needs it (a blank, a quote,
 *    nothing at all), so that the program's argv gets it as given. */
static wchar_t *program_line(int argc, wchar_t **argv)
{
    size_t room = 1;
    for (int i = 1; i < argc; ++i) room += 2 * (size_t)lstrlenW(argv[i]) + 3;
    wchar_t *line = HeapAlloc(GetProcessHeap(), 0, room * sizeof(wchar_t));
    if (!line) return NULL;
    wchar_t *end = line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) *end++ = L' ';
        end = append_argument(end, argv[i]);
    }
    *end = 0;
    return line;
}

static void say(const char *text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, lstrlenA(text), &written, NULL);
}

/* The status file, or INVALID_HANDLE_VALUE without one. Not inheritable:
 * the program does not hold it open. */
static HANDLE open_status(void)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"VEXA_WAIT_STATUS", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return INVALID_HANDLE_VALUE;
    return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

/* One line "WORD NUMBER": a single write, so a reader sees it whole or not at all. */
static void note(HANDLE status, const char *word, unsigned long number)
{
    char text[48];
    DWORD written;
    if (status == INVALID_HANDLE_VALUE) return;
    int n = wsprintfA(text, "%s %lu\n", word, number);
    WriteFile(status, text, (DWORD)n, &written, NULL);
}

int main(void)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        say("usage: wine-wait.exe PROGRAM [ARGS...]\n");
        return 2;
    }
    /* A copy of its own: CreateProcessW may write into the command line. */
    wchar_t *line = program_line(argc, argv);
    if (!line) {
        say("wine-wait: out of memory\n");
        return 125;
    }
    LocalFree(argv);
    HANDLE status = open_status();

    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    /* A start has been seen to fail now and then on a heavily loaded
       machine: three tries, half a second apart, before giving up. */
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt) Sleep(500);
        started = CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
    }
    if (!started) {
        char text[96];
        unsigned long error = GetLastError();
        wsprintfA(text, "wine-wait: the program could not be started (error %lu)\n", error);
        say(text);
        note(status, "failed", error);
        return 126;
    }
    CloseHandle(pi.hThread);
    note(status, "started", (unsigned long)pi.dwProcessId);
    DWORD code = 125;
    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(pi.hProcess, &code)) {
        say("wine-wait: the program's exit code could not be read\n");
        code = 125;
    } else {
        note(status, "exit", (unsigned long)code);
    }
    CloseHandle(pi.hProcess);
    if (status != INVALID_HANDLE_VALUE) CloseHandle(status);
    return (int)code;
}
