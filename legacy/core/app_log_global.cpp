// The program's log object, alone in this file so that only programs that
// name g_appLog create emberon_log.txt.
#include "app_log.h"

// Opened during static initialisation: the directory current at start, not
// the program's folder (which the entry function switches to later).
AppLog g_appLog("emberon_log.txt");
