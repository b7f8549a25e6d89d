// How soon `quavermill-cli play` is heard: the time from the start of the command to its first
// sample reaching the output, for sounds of 10 ms to 10 s, and that the whole sound reaches it,
// every byte in order. The output is an ALSA file PCM writing into a FIFO that this program
// reads. Run from the build directory:
//   bench/play_bench [--benchmark_filter=...]
// Another build of the tool can stand in, named by $QUAVERMILL_BENCH_CLI. The sounds and the FIFO
// live in $QUAVERMILL_BENCH_DIR (default: a folder beside the binary).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

using namespace quavermill;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kRate = 22000;

fs::path BenchDir() {
  const char* configured = std::getenv("QUAVERMILL_BENCH_DIR");
  fs::path dir = configured ? fs::path(configured) : fs::path("bench-data");
  fs::create_directories(dir);
  return fs::absolute(dir);
}

std::string BenchCli() {
  const char* configured = std::getenv("QUAVERMILL_BENCH_CLI");
  return configured ? configured : QUAVERMILL_CLI;
}

// The default ALSA device made a file PCM whose output is a fresh FIFO.
fs::path PlayIntoFifo() {
  fs::path fifo = BenchDir() / "played.fifo";
  fs::remove(fifo);
  ::mkfifo(fifo.c_str(), 0600);
  fs::path config = BenchDir() / "fifo.conf";
  std::ofstream(config) << "pcm.!default { type file slave.pcm { type null } file \""
                        << fifo.string() << "\" format \"raw\" }\n";
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  return fifo;
}

pid_t StartQuietly(const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Played {
  std::vector<std::byte> bytes;
  std::optional<Clock::time_point> first;
};

// Everything written into the FIFO until its writer closes it; nothing more once `patience` has
// passed without a byte, as when the player failed before it opened its output.
Played ReadUntilClosed(const fs::path& fifo, std::chrono::milliseconds patience) {
  Played played;
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return played;
  std::vector<std::byte> block(1 << 16);
  pollfd wanted{fd, POLLIN, 0};
  while (::poll(&wanted, 1, static_cast<int>(patience.count())) > 0) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got <= 0) break;
    if (!played.first) played.first = Clock::now();
    played.bytes.insert(played.bytes.end(), block.begin(), block.begin() + got);
  }
  ::close(fd);
  return played;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A sound of state.range(0) milliseconds. Sets first_sample_ms to the median time from the start
// of the command to its first sample at the output (and its range), whole_ms to the median time
// until the command ended.
void BM_CliPlayFirstSample(benchmark::State& state) {
  std::vector<std::byte> samples =
      PatternBytes(static_cast<std::size_t>(state.range(0)) * kRate / 1000, 7);
  fs::path sound = BenchDir() / ("sound-" + std::to_string(state.range(0)) + "ms.raw");
  WriteFile(sound, samples);
  fs::path fifo = PlayIntoFifo();
  std::string cli = BenchCli();
  std::vector<double> firstMs, wholeMs;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    pid_t pid = StartQuietly({cli, "play", "--rate", std::to_string(kRate), sound.string()});
    if (pid < 0) return state.SkipWithError("the tool could not be started");
    Played played = ReadUntilClosed(fifo, std::chrono::seconds(5));
    int status = 0;
    ::waitpid(pid, &status, 0);
    Clock::time_point ended = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("play failed");
    if (played.bytes != samples || !played.first) {
      return state.SkipWithError("the output is not the sound, every byte in order");
    }
    firstMs.push_back(std::chrono::duration<double, std::milli>(*played.first - start).count());
    wholeMs.push_back(std::chrono::duration<double, std::milli>(ended - start).count());
  }
  state.counters["first_sample_ms"] = Median(firstMs);
  state.counters["first_min_ms"] = *std::min_element(firstMs.begin(), firstMs.end());
  state.counters["first_max_ms"] = *std::max_element(firstMs.begin(), firstMs.end());
  state.counters["whole_ms"] = Median(wholeMs);
}

}  // namespace

BENCHMARK(BM_CliPlayFirstSample)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
