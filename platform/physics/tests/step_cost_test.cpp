// What one step costs: no allocation at all, and the time per particle and
// per cloth vertex (printed, and recorded in the test's XML output).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include <windows.h>

#include "cloth.h"
#include "fluid.h"
#include "test_scenes.h"
#include "world.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Every allocation of this test program is counted.
void *operator new(std::size_t size) {
  ++g_allocations;
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace physics {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this thread, ms: on a machine shared with other work the
// wall clock also counts the time the thread waited for a core.
double ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME &t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) / 10000.0;
}

// The benchmark's scene: a ground plane, two 51 x 51 flags on kinematic
// poles, and a fluid fed by two emitters.
struct Scene {
  World world;
  Cloth *flags[2] = {};
  Fluid *fluid = nullptr;
  FluidEmitter *emitters[2] = {};

  explicit Scene(float rate, float lifetime, std::uint32_t maxParticles) {
    world.AddCollider(Collider::MakePlane({0, 1, 0}, -10));
    auto mesh = std::make_shared<ClothMesh>();
    const testing::Grid g = testing::MakeGrid(25, 20, 50, 50);
    EXPECT_TRUE(testing::CookGrid(g, mesh.get()));
    ClothParams cp;
    cp.thickness = 0.02f;
    cp.density = 0.1f;
    cp.damping = 0.9f;
    cp.windAcceleration = {50, 0, 250};
    for (int k = 0; k < 2; ++k) {
      const float x = k ? 60.0f : -60.0f;
      Collider *pole = world.AddCollider(Collider::MakeBox({0.5f, 20, 0.5f}, {Quat(), {x, 10, 0}}));
      pole->SetKinematic(true);
      flags[k] = world.CreateCloth(mesh, {Quat::FromAxisAngle({1, 0, 0}, 1.5707964f), {x, 30, 0}}, cp);
      EXPECT_GE(flags[k]->AttachToCollider(pole, 0.02f), 51);  // the edge column, and more within the pole
    }
    fluid = world.CreateFluid(testing::BenchmarkFluid(maxParticles));
    for (int k = 0; k < 2; ++k) {
      emitters[k] = fluid->CreateEmitter();
      emitters[k]->pose.p = {k ? 10.0f : -10.0f, 0, 0};
      emitters[k]->rate = rate;
      emitters[k]->lifetime = lifetime;
      emitters[k]->randomPosition = {0.9f, 0.9f, 0.6f};
      emitters[k]->randomAngle = 0.9f;
    }
  }
};

TEST(StepCost, AStepAllocatesNothing) {
  // Particles of a quarter second: after the warm-up, slots are released
  // and taken again every step.
  Scene scene(2000, 0.25f, 2000);
  for (int step = 0; step < 100; ++step) scene.world.Simulate(0.005f);
  ASSERT_GT(scene.fluid->LiveCount(), 500u);
  const long before = g_allocations.load();
  for (int step = 0; step < 100; ++step) {
    scene.emitters[0]->pose.p.y = step * 0.01f;
    scene.world.Simulate(0.005f);
  }
  EXPECT_EQ(before, g_allocations.load());
}

TEST(StepCost, ParticlesAndClothVerticesPerMillisecond) {
  // Fluid: particles that live on, 10000 of them, alone in
  // their world so that the cloth does not count.
  World fluidWorld;
  fluidWorld.AddCollider(Collider::MakePlane({0, 1, 0}, -10));
  FluidParams fp = testing::BenchmarkFluid(10000);
  fp.externalAcceleration = {};
  Fluid *fluid = fluidWorld.CreateFluid(fp);
  Random random(3);
  // A loose block (spacing 0.3 m) in the air: typical neighbour counts.
  while (fluid->LiveCount() < fp.maxParticles) {
    const std::uint32_t i = fluid->LiveCount();
    fluid->Add({(i % 40) * 0.3f, 5 + (i / 1600) * 0.3f, ((i / 40) % 40) * 0.3f},
               {random.NextSigned(), 0, random.NextSigned()}, 0);
  }
  const int fluidSteps = 50;
  const Clock::time_point f0 = Clock::now();
  const double f0Cpu = ThreadCpuMs();
  for (int step = 0; step < fluidSteps; ++step) fluidWorld.Simulate(0.005f);
  const double fluidMs = Ms(Clock::now() - f0);
  const double fluidCpuMs = ThreadCpuMs() - f0Cpu;
  const double particlesPerMs = double(fluid->LiveCount()) * fluidSteps / fluidMs;

  // Cloth: the two 51 x 51 flags of the benchmark in wind.
  Scene scene(0, 0, 16);
  const int clothSteps = 300;
  const Clock::time_point c0 = Clock::now();
  const double c0Cpu = ThreadCpuMs();
  for (int step = 0; step < clothSteps; ++step) scene.world.Simulate(0.005f);
  const double clothMs = Ms(Clock::now() - c0);
  const double clothCpuMs = ThreadCpuMs() - c0Cpu;
  const double vertices = double(scene.flags[0]->VertexCount() + scene.flags[1]->VertexCount());
  const double verticesPerMs = vertices * clothSteps / clothMs;

  std::printf("fluid: %u particles, %.3f ms per step (%.3f ms CPU), %.0f particles/ms"
              " (%.0f per CPU ms)\n",
              fluid->LiveCount(), fluidMs / fluidSteps, fluidCpuMs / fluidSteps, particlesPerMs,
              fluidCpuMs > 0 ? double(fluid->LiveCount()) * fluidSteps / fluidCpuMs : 0.0);
  std::printf("cloth: %.0f vertices (5 iterations), %.3f ms per step (%.3f ms CPU),"
              " %.0f vertices/ms (%.0f per CPU ms)\n",
              vertices, clothMs / clothSteps, clothCpuMs / clothSteps, verticesPerMs,
              clothCpuMs > 0 ? vertices * clothSteps / clothCpuMs : 0.0);
  RecordProperty("particles_per_ms", static_cast<int>(particlesPerMs));
  RecordProperty("cloth_vertices_per_ms", static_cast<int>(verticesPerMs));
  // Sanity bounds only, on CPU time (the wall clock of a shared machine
  // says little): a broken solver, with a blow-up of neighbours or work per
  // vertex, is far off.
  if (fluidCpuMs > 0) {
    EXPECT_GT(double(fluid->LiveCount()) * fluidSteps / fluidCpuMs, 50.0);
  }
  if (clothCpuMs > 0) {
    EXPECT_GT(vertices * clothSteps / clothCpuMs, 200.0);
  }
  for (std::size_t i = 0; i < scene.flags[0]->VertexCount(); ++i)
    ASSERT_TRUE(IsFinite(scene.flags[0]->Positions()[i]));
}

}  // namespace
}  // namespace physics
