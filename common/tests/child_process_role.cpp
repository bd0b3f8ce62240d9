// The program that the process runner's tests start: "hang" never ends and
// never shows progress; "exit" ends with the number in VEXA_TEST_EXIT (1
// without it).
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "hang") == 0) Sleep(INFINITE);
  const char *code = std::getenv("VEXA_TEST_EXIT");
  return code ? std::atoi(code) : 1;
}
