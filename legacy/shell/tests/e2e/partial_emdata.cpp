// A stand-in for emdata.dll that lacks one of the six exports (see
// partial_emdata.def): the program must refuse it.

#include <windows.h>

#define PARTIAL_STR2(x) #x
#define PARTIAL_STR(x) PARTIAL_STR2(x)

extern "C" int WINAPI PartialNothing(const char *) __asm__(PARTIAL_STR(__USER_LABEL_PREFIX__) "partial_nothing");
extern "C" int WINAPI PartialNothing(const char *) { return 0; }
