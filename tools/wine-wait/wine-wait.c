/* wine-wait.exe PROGRAM [ARGS...]
 * Starts PROGRAM with the rest of its own command line, waits for it and
 * exits with its exit code.
 *
 * tools/wine-run puts it between Wine and the program it runs. The wineserver
 * SIGKILLs a process whose Unix side is still ending (library destructors,
 * the OpenGL driver's worker threads) one second after its last Windows
 * thread ended; on a loaded machine that turns a finished run into exit
 * status 137. The exit code the wineserver recorded when the program ended is
 * what this launcher reads, and its own end is quick. */
#include <windows.h>

/* Skips the first token of a command line (the launcher's own name) the way
 * the C runtime splits it: quoted up to the closing quote, else up to a
 * blank. */
static const wchar_t *after_program_name(const wchar_t *p)
{
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

static void say(const char *text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, lstrlenA(text), &written, NULL);
}

int main(void)
{
    const wchar_t *rest = after_program_name(GetCommandLineW());
    if (!*rest) {
        say("usage: wine-wait.exe PROGRAM [ARGS...]\n");
        return 2;
    }
    /* CreateProcessW may write into the command line it is given. */
    size_t bytes = (lstrlenW(rest) + 1) * sizeof(wchar_t);
    wchar_t *line = HeapAlloc(GetProcessHeap(), 0, bytes);
    if (!line) {
        say("wine-wait: out of memory\n");
        return 125;
    }
    CopyMemory(line, rest, bytes);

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
        wsprintfA(text, "wine-wait: the program could not be started (error %lu)\n",
                  (unsigned long)GetLastError());
        say(text);
        return 126;
    }
    CloseHandle(pi.hThread);
    DWORD code = 125;
    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(pi.hProcess, &code)) {
        say("wine-wait: the program's exit code could not be read\n");
        code = 125;
    }
    CloseHandle(pi.hProcess);
    return (int)code;
}
