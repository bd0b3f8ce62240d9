/*
 * Asks a short-lived physics SDK two hardware questions and combines the answers into one bool.
 */
#include "physx_probe.h"

#include "nx_physics.h"

bool IsGpuPhysxAvailable() {
  NxPhysicsSDKDesc desc;
  desc.hwPageSize = 65536;
  desc.hwPageMax = 256;
  desc.hwConvexMax = 2048;
  desc.cookerThreadMask = 0;
  desc.flags = 2;  // the no-hardware flag (1) cleared: hardware is what is asked
  desc.gpuHeapSize = 32;
  desc.meshCacheSize = 0xFFFFFFFFu;
  NxPhysicsSDK *sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, desc, nullptr,
                                         "3A91C4E7-5D0B-4e26-9F38-B17E64A2C05D");
  // No SDK was made, so there is nothing to release.
  if (!sdk) return false;
  // Stored before release(), because sdk must not be used after it.
  const bool present = sdk->getHWVersion() != NX_HW_VERSION_NONE && sdk->getNbPPUs() > 0;
  sdk->release();
  return present;
}
