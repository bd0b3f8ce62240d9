#include "msaa_request.h"

// Set by the launcher's settings page; a run without the launcher keeps 0.
int g_msaaRequestedSamples = 0;
