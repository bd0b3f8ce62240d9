# Three boards: an AMD board on bus 1 and two NVIDIA boards on buses 2 and 3.
# The NVIDIA driver enumerates the bus-3 board first, so the detected list
# is out of bus order until it is sorted. Each board idles at its own
# temperature and clocks, so that readings show which board they came from.
# The load steps up after 5 s and returns to rest after 65 s.

nv_driver_version = 33523
nv_branch = r334_89-sim
load = 0:0 5:100 65:0

[nvidia gtx660]
bus = 3
slot = 0
device = 0x11C0
subsystem_vendor = 0x10DE
subsystem_device = 0x0995
revision = 0xA1
name = GeForce GTX 660
bios = 80.06.28.00.01
memory = 2048
memory_type = gddr5
memory_bus = 192
cores = 960
pcie_width = 16
irq = 17
level = 0 980-1033 3004 0 1.1625
level = 8 324 324 0 0.8750
base_clock = 980
boost_clock = 1033
tdp = 140
idle_power = 12
power_target = 100
idle_temp = 33
temp_limit = 78
heat_rate = 0.8
cool_rate = 0.4
sensors = gpu board:-6
fan_rpm_max = 3300
led = yes

[nvidia gtx680]
bus = 2
device = 0x1180
subsystem_vendor = 0x10DE
subsystem_device = 0x0969
revision = 0xA1
name = GeForce GTX 680
bios = 80.04.09.00.01
memory = 4096
memory_type = gddr5
memory_bus = 256
cores = 1536
level = 0 1006-1058 3004 0 1.1750
level = 2 540 1502 0 0.9870
level = 8 324 324 0 0.8620
base_clock = 1006
boost_clock = 1058
tdp = 195
idle_power = 15
idle_temp = 36
temp_limit = 81
heat_rate = 1.0
cool_rate = 0.5
sensors = gpu memory:4 board:-5
led = yes

[amd hd6950]
bus = 1
device = 0x6719
subsystem_vendor = 0x1682
subsystem_device = 0x3122
name = AMD Radeon HD 6900 Series
memory = 2048
memory_type = gddr5
bandwidth = 160000
cores = 1408
outputs = 2
overdrive = 5
level = 0 250 150 0 0.900
level = 1 500 1250 0 1.000
level = 2 800 1250 0 1.100
tdp = 200
idle_temp = 42
temp_limit = 88
heat_rate = 1.2
cool_rate = 0.6
