# Two simulated boards for the burn-in's end-to-end tests: an NVIDIA board on
# bus 2 and an AMD board on bus 3, both under full load from the start, so
# that their temperatures climb while a run goes on.

load = 0:100

[nvidia board]
bus = 2
device = 0x1EFF
subsystem_vendor = 0x10DE
subsystem_device = 0x0969
name = Sim GeForce Burner
memory = 2048
level = 0 1006-1110 3004 0 1.1750
idle_temp = 45
temp_limit = 85
heat_rate = 2

[amd board]
bus = 3
device = 0x6FF0
subsystem_vendor = 0x1002
subsystem_device = 0x0B00
name = Sim Radeon Burner
memory = 1024
idle_temp = 40
temp_limit = 90
heat_rate = 3
