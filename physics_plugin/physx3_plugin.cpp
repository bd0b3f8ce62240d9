// The object's life: descriptor, log helpers, start and stop, GPU facts and
// the two exports.
#include "physx3_plugin.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qel3d {
namespace {

// Carries the plug-in object from the export that creates it to the one that deletes it. The
// constructor only fills in the descriptor; start() builds the SDK objects from the foundation up,
// and release_sdk() takes them down in reverse, for stop() as well as for a start clearing
// leftovers. A CUDA context is optional: without one cuda_ stays null and the GPU queries answer
// zero, null or false. Log text is formatted in one buffer per object, which relies on the single
// calling thread.
constexpr std::size_t kMessageBytes = 4096;

const char *YesNo(bool on) { return on ? "YES" : "NO"; }

// Takes the pointer by reference and nulls it, so releasing the same member twice does nothing the
// second time.
template <typename T>
void ReleaseIfAny(T *&object) {
  if (object) object->release();
  object = nullptr;
}

}  // namespace

// Blocks from _aligned_malloc must go back through _aligned_free, as deallocate() does; plain
// free() would corrupt the heap.
void *PluginAllocatorCallback::allocate(std::size_t size, const char *, const char *, int) {
  return _aligned_malloc(size, 16);
}

void PluginAllocatorCallback::deallocate(void *ptr) { _aligned_free(ptr); }

void PluginErrorCallback::reportError(px::PxErrorCode, const char *message, const char *, int) {
  GetKernelLogPtr()->tracef(kTraceError, "PhysX3 plugin - %s", message ? message : "");
}

PhysX3::PhysX3() {
  set_name("QEL3D_Plugin_PhysX3");
  set_description("NVIDIA PhysX3 plugin for qel3d.");
  set_author("Vexa Emberon physics team");
  set_version(0, 1, 0);
  char info[128];
  std::snprintf(info, sizeof info, "BUILD_DATE: [%s] - BUILD_TIME: [%s]", "Nov 12 2013", "16:41:50");
  set_build_info(info);
  set_type(kPluginTypePhysics);
}

PhysX3::~PhysX3() {
  // An engine script that never called stop would leave the dispatchers'
  // threads and every SDK object behind when the DLL is unloaded.
  if (started_ || foundation_) stop();
  // Freed only after stop(), whose trace lines still format into this buffer.
  delete[] message_;
}

// ---- log helpers ----

void PhysX3::vtrace(int level, const char *format, va_list args) {
  Log *log = get_kernel_log_ptr();
  if (!log) return;
  if (!message_) {
    // Made on first use and kept for the object's life; without memory the line is dropped rather
    // than an exception thrown from a log call, which guarded() also makes inside its handlers.
    message_ = new (std::nothrow) char[kMessageBytes];
    if (!message_) return;
  }
  // Longer text is cut to 4095 characters and the terminating null.
  std::vsnprintf(message_, kMessageBytes, format, args);
  // The finished text goes in as an argument, so a percent sign inside it is not read as a format
  // again.
  log->tracef(level, "%s - %s", "qel3d::PhysX3 plugin", message_);
}

#define VEXA_PHYSX3_TRACE(name, level)          \
  void PhysX3::name(const char *format, ...) { \
    va_list args;                               \
    va_start(args, format);                     \
    vtrace(level, format, args);                \
    va_end(args);                               \
  }
VEXA_PHYSX3_TRACE(trace_error, kTraceError)
VEXA_PHYSX3_TRACE(trace_warning, kTraceWarning)
VEXA_PHYSX3_TRACE(trace_info, kTraceInfo)
VEXA_PHYSX3_TRACE(trace_debug, kTraceDebug)
#undef VEXA_PHYSX3_TRACE

// ---- start and stop ----

void PhysX3::read_physx_version() {
  physx_version_ = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  DWORD value = 0, size = sizeof value, type = 0;
  // size goes in as the room in value and comes back as the bytes stored; anything but four bytes
  // leaves the version at 0.
  if (RegQueryValueExA(key, "PhysX Version", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size) ==
          ERROR_SUCCESS &&
      size == sizeof value)
    physx_version_ = value;
  trace_info("PhysX version detected (Windows): %lu", static_cast<unsigned long>(physx_version_));
  RegCloseKey(key);
}

bool PhysX3::start() {
  // A second start would make a second set of SDK objects and leave the
  // first behind: the plug-in stays as it is.
  if (started_) {
    trace_warning("start(): already started.");
    return true;
  }
  // An exception turns into false with started_ still unset; what was already made stays in the
  // members until the next start, stop() or the destructor releases it.
  return guarded("PhysX3::start()", false, [&] { return start_sdk(); });
}

bool PhysX3::start_sdk() {
  trace_info("starting up...");
  // What a start that failed half-way made: released before anew.
  release_sdk();
  refused_time_traced_ = false;
  read_physx_version();

  // The SDK keeps using allocator_ and errors_, so both members must outlive the foundation; the
  // destructor body releases it before they go.
  foundation_ = px::PxCreateFoundation(px::kPxPhysicsVersion, allocator_, errors_);
  if (!foundation_) {
    trace_error("unable to create a PxFoundation instance.");
    return false;
  }
  profiles_ = px::PxCreateProfileZoneManager(foundation_);

  px::PxCudaContextManagerDesc cudaDesc;
  cudaDesc.appGUID = "7E3D52C9-A14F-4b08-8C27-F95B0D6A41E3";
  for (int i = 0; i < 4; ++i) {
    cudaDesc.memoryBaseSize[i] = 0;
    // 2 << 20 is 2,097,152 bytes, a 2 MiB page for each of the four memory kinds.
    cudaDesc.memoryPageSize[i] = 2 << 20;
    cudaDesc.maxMemorySize[i] = 0;
  }
  cuda_ = px::PxCreateCudaContextManager(*foundation_, cudaDesc, profiles_);
  // Neither GPU failure ends the start: the simulation then runs on the CPU.
  if (!cuda_) {
    trace_error("GPU PhysX init failed, unable to create a CUDA context manager.");
  } else if (!cuda_->contextIsValid()) {
    // Nulling the invalid manager matters because create_scene() tests only the pointer before
    // asking it for a GPU dispatcher.
    ReleaseIfAny(cuda_);
    trace_error("GPU PhysX init failed, CUDA context manager not valid.");
  } else {
    trace_info("GPU PhysX init ok (valid CUDA context manager).");
    trace_info("GPU PhysX - CUDA device name: %s", gpu_get_name());
    trace_info("GPU PhysX - CUDA device multiprocessors: %d @ %dMHz", gpu_get_num_multiprocessors(),
               gpu_get_clock_frequency_khz() / 1000);
    trace_info("GPU PhysX - CUDA device memory size: %dMB", gpu_get_memory_size_kb() >> 10);
    trace_info("GPU PhysX - Dedicated PhysX GPU: %s", YesNo(gpu_is_dedicated()));
    trace_info("GPU PhysX - SM10(G80):%s", YesNo(gpu_supports_sm("SM10")));
    trace_info("GPU PhysX - SM12(GT200):%s", YesNo(gpu_supports_sm("SM12")));
    trace_info("GPU PhysX - SM13(GT260):%s", YesNo(gpu_supports_sm("SM13")));
    trace_info("GPU PhysX - SM20(GF100):%s", YesNo(gpu_supports_sm("SM20")));
    trace_info("GPU PhysX - SM30(GK100):%s", YesNo(gpu_supports_sm("SM30")));
    trace_info("GPU PhysX - SM35(GK110):%s", YesNo(gpu_supports_sm("SM35")));
    cuda_->setUsingConcurrentStreams(false);
  }

  px::PxTolerancesScale scale;
  // The same scale goes to physics and cooking, and create_scene() reads it back from physics_, so
  // all three agree.
  scale.length = 1;
  scale.mass = 1000;
  scale.speed = 10;
  physics_ = px::PxCreatePhysics(px::kPxPhysicsVersion, *foundation_, scale, false, profiles_);
  if (!physics_) {
    trace_error("unable to create a PxPhysics instance.");
    return false;
  }
  px::PxRegisterArticulations(*physics_);
  px::PxRegisterHeightFields(*physics_);
  px::PxRegisterCloth(*physics_);
  px::PxRegisterParticles(*physics_);

  if (!px::PxInitExtensions(*physics_)) trace_error("unable to initialize extensions SDK.");

  cooking_ = px::PxCreateCooking(px::kPxPhysicsVersion, *foundation_, px::PxCookingParams(scale));
  if (!cooking_) {
    trace_error("unable to create a PxCooking instance.");
    return false;
  }

  trace_info("started ok.");
  // Set last, so create_scene() refuses work until physics and cooking both exist.
  started_ = true;
  return true;
}

bool PhysX3::stop() {
  trace_info("stopping...");
  started_ = false;
  release_sdk();
  trace_info("stopped ok.");
  return true;
}

// Dependents go before what they were made from: joints, actors, materials and scenes, then the
// SDK objects. Every step accepts null or empty lists, so it can run on a fresh or half-started
// object.
void PhysX3::release_sdk() {
  release_all_joints();
  release_all_actors();
  release_all_materials();
  release_all_scenes();
  disconnect_visual_debugger();
  ReleaseIfAny(cooking_);
  dispatcher_ = nullptr;  // released with its scene
  // Extensions must close while physics_ still exists.
  if (physics_) px::PxCloseExtensions();
  ReleaseIfAny(physics_);
  // Comes after the scenes, which may hold this manager's GPU dispatcher.
  ReleaseIfAny(cuda_);
  ReleaseIfAny(profiles_);
  ReleaseIfAny(foundation_);
  // The raw pointer is the allocation itself, scratch_ the aligned address within it. With
  // scratch_ null again, the next step allocates anew.
  if (scratch_raw_) AlignedDelete_u32(scratch_raw_);
  scratch_raw_ = nullptr;
  scratch_ = nullptr;
  scratch_words_ = 0;
}

// ---- GPU facts ----

bool PhysX3::gpu_is_supported() { return cuda_ && cuda_->contextIsValid(); }
const char *PhysX3::gpu_get_name() { return cuda_ ? cuda_->getDeviceName() : nullptr; }
int PhysX3::gpu_get_num_multiprocessors() { return cuda_ ? cuda_->getMultiprocessorCount() : 0; }
int PhysX3::gpu_get_clock_frequency_khz() { return cuda_ ? cuda_->getClockRate() : 0; }
int PhysX3::gpu_get_memory_size_kb() {
  // Shifting before the cast keeps large cards in range: 4 GiB is 4,294,967,296 bytes, too big for
  // an int, but 4,194,304 KB fits.
  return cuda_ ? static_cast<int>(cuda_->getDeviceTotalMemBytes() >> 10) : 0;
}
bool PhysX3::gpu_is_dedicated() { return cuda_ && cuda_->usingDedicatedPhysXGPU(); }

bool PhysX3::gpu_supports_sm(const char *name) {
  if (!cuda_ || !name) return false;
  static const struct {
    const char *name;
    int sm;
  } kArchitectures[] = {{"SM10", 10}, {"SM12", 12}, {"SM13", 13}, {"SM20", 20}, {"SM30", 30}, {"SM35", 35}};
  // Eight characters reach past the four-letter names to their terminating null, so the match is
  // exact: "SM100" does not pass as "SM10".
  for (const auto &a : kArchitectures)
    if (std::strncmp(name, a.name, 8) == 0) return cuda_->supportsArch(a.sm);
  return false;
}

}  // namespace qel3d

// ---- exports ----

extern "C" __declspec(dllexport) qel3d::Plugin *qel3d_create_plugin() {
  return new (std::nothrow) qel3d::PhysX3;
}

extern "C" __declspec(dllexport) int qel3d_destroy_plugin(qel3d::Plugin *plugin) {
  if (!plugin) return 0;
  // The virtual destructor runs through the base pointer and stops a plug-in still started.
  delete plugin;
  return 1;
}

// For leak checks of whoever loads the DLL: the physics core's objects alive
// in this module (the core is linked in statically).
extern "C" __declspec(dllexport) int qel3d_physx3_live_objects() { return physics::LiveObjectCount(); }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
