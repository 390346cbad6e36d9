// One status poll over loopback against the router simulator serving its full status page.
//   poll_bench                 Google Benchmark: wall time per poll
//   poll_bench --polls=N       N polls on the main thread, then prints its process id (for
//                              count_syscalls.sh, which traces the system calls per poll)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "router/router_client.h"
#include "tools/router-sim/router_simulator.h"

namespace {

// A router whose administrator password is set: otherwise it shows its setup page.
bool StartRouter(korvo::sim::RouterSimulator& sim) {
  if (!sim.Start()) return false;
  korvo::sim::RouterState state = sim.state();
  state.adminPassword = "bench-admin";
  sim.SetState(state);
  return true;
}

korvo::LinkResult Poll(korvo::RouterClient& client, const korvo::sim::RouterState& state,
                       korvo::RouterStatus& status) {
  return client.FetchStatus(korvo::kPageStatus, std::nullopt, state.remoteUser,
                            state.remotePassword, &status);
}

void BM_FetchStatus(benchmark::State& bench) {
  korvo::sim::RouterSimulator sim;
  if (!StartRouter(sim)) {
    bench.SkipWithError("the simulator cannot listen on 127.0.0.1");
    return;
  }
  korvo::RouterClient client(sim.hostText(), sim.hostText());
  const korvo::sim::RouterState state = sim.state();
  for (auto _ : bench) {
    korvo::RouterStatus status;
    if (Poll(client, state, status) != korvo::kLinkOk) {
      bench.SkipWithError("status poll failed");
      break;
    }
    benchmark::DoNotOptimize(status);
    bench.PauseTiming();
    sim.ClearRequests();  // keeps the simulator's log from growing with the run
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_FetchStatus)->Unit(benchmark::kMicrosecond)->UseRealTime();

int CountedPolls(int polls) {
  korvo::sim::RouterSimulator sim;
  if (!StartRouter(sim)) return 2;
  korvo::RouterClient client(sim.hostText(), sim.hostText());
  const korvo::sim::RouterState state = sim.state();
  for (int i = 0; i < polls; ++i) {
    korvo::RouterStatus status;
    if (Poll(client, state, status) != korvo::kLinkOk) {
      std::fprintf(stderr, "status poll %d failed\n", i);
      return 1;
    }
  }
  std::printf("%d\n", static_cast<int>(getpid()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--polls=", 8) == 0) {
    return CountedPolls(std::atoi(argv[1] + 8));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
