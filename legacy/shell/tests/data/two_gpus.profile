# Two boards for the shell's tests: the NVIDIA library lists its board first,
# but the AMD board sits on the lower bus, so the shell's table starts with
# it. The AMD board is one of Vexa's own (subsystem vendor 0x1F5E); the
# NVIDIA board reports boost clocks and a power target. Neither device id is
# in the GPU database, so the drivers' names are shown.

load = 0:30 2:100

[nvidia boost]
bus = 4
device = 0x1EFF
subsystem_vendor = 0x10DE
subsystem_device = 0x0969
name = Sim GeForce Boost
memory = 2048
level = 0 1006-1110 3004 0 1.1750
level = 8 324 324 0 0.8620
base_clock = 1006
boost_clock = 1058
power_target = 100
tdp = 195
idle_temp = 38
temp_limit = 80
heat_rate = 4

[amd vexa]
bus = 1
device = 0x6FF0
subsystem_vendor = 0x1F5E
subsystem_device = 0x5007
name = Sim Radeon Vexa
memory = 3072
level = 0 300 150 0 0.850
level = 1 1050 1500 0 1.200
idle_temp = 35
temp_limit = 75
