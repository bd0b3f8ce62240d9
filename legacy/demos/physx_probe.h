// Whether physics hardware is present, asked of a physics SDK made for the
// question and released at once. The launcher's Zelbench page and the run
// of test id 2205 use it; the Zelbench demo asks its own SDK instead.
#pragma once

// True when an SDK of version 2.8.4 can be made and reports both a hardware
// version and at least one physics processor; false otherwise (also when no
// SDK can be made).
bool IsGpuPhysxAvailable();
