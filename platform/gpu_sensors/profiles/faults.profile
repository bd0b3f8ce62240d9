# One board of each vendor with a fault of every kind.

# The AMD library lacks an optional entry point: fan readings are not there.
fault = missing ADL_Overdrive5_FanSpeed_Get
# The NVIDIA driver does not hand out the usages by id.
fault = missing NvAPI_GPU_GetUsages

[nvidia]
bus = 1
device = 0x1180
name = GeForce GTX 680
level = 0 1006 3004 0 1.175
level = 8 324 324 0 0.862
# P-states 2.0 fail, so the older P-state table must be used.
fault = fail NvAPI_GPU_GetPstates20
# The thermal sensor count is larger than the three the answer holds.
fault = oversize NvAPI_GPU_GetThermalSettings
# The tachometer fails from 10 s to 20 s.
fault = fail NvAPI_GPU_GetTachReading from 10 until 20

[amd]
bus = 2
device = 0x6719
subsystem_vendor = 0x1682
subsystem_device = 0x3122
name = AMD Radeon HD 6900 Series
outputs = 2
# The first output is neither active nor present; the second one is.
fault = inactive 0
# The temperature fails after 30 s.
fault = fail ADL_Overdrive5_Temperature_Get from 30
# The performance-level count is absurd.
fault = oversize ADL_Overdrive5_ODParameters_Get
