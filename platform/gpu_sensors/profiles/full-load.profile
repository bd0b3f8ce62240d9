# Full load from the start: an NVIDIA board on bus 1 and an AMD board on
# bus 2 heat from 40 degrees at 5 degrees per second and stop at their
# limit of 70 degrees after 6 seconds.

load = full

[nvidia]
bus = 1
device = 0x1180
subsystem_vendor = 0x10DE
subsystem_device = 0x0969
name = GeForce GTX 680
memory = 2048
level = 0 1006-1058 3004 0 1.1750
level = 8 324 324 0 0.8620
idle_temp = 40
temp_limit = 70
heat_rate = 5
cool_rate = 2

[amd]
bus = 2
device = 0x6719
subsystem_vendor = 0x1682
subsystem_device = 0x3122
name = AMD Radeon HD 6900 Series
memory = 2048
level = 0 250 150 0 0.900
level = 1 800 1250 0 1.100
idle_temp = 40
temp_limit = 70
heat_rate = 5
cool_rate = 2
