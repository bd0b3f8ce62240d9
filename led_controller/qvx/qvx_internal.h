// Inside QVX: the driver ports its functions call.
#pragma once

#include "adl_port.h"
#include "nv_port.h"

gpu_sensors::NvPort &QvxNvPort();
gpu_sensors::AdlPort &QvxAdlPort();
