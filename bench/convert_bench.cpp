// Conversion next to a plain copy of the same file (cat) and SoX doing the same job, and the peak
// memory of quavermill-cli converting each size. Run from the build directory:
//   bench/convert_bench [--benchmark_filter=...]
// The sources live in $QUAVERMILL_BENCH_DIR (default: a folder beside the binary).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/sound_file_conversion.h"

namespace fs = std::filesystem;

namespace {

fs::path BenchDir() {
  const char* configured = std::getenv("QUAVERMILL_BENCH_DIR");
  fs::path dir = configured ? fs::path(configured) : fs::path("bench-data");
  fs::create_directories(dir);
  return fs::absolute(dir);
}

fs::path SourceOf(std::int64_t size) {
  fs::path path = BenchDir() / ("source-" + std::to_string(size) + ".raw");
  if (fs::exists(path) && static_cast<std::int64_t>(fs::file_size(path)) == size) return path;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 37 + (i >> 9));
  for (std::int64_t written = 0; written < size;
       written += static_cast<std::int64_t>(block.size())) {
    out.write(block.data(), std::min<std::int64_t>(size - written, block.size()));
  }
  return path;
}

// Runs a program with standard output sent to a file; gives its peak resident memory in KiB.
long Spawn(const std::vector<std::string>& arguments, const fs::path& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status;
  rusage usage;
  ::wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// On ext4, truncating a file just written waits for its writeback: each run deletes it instead.
template <typename Job>
void Measure(benchmark::State& state, const fs::path& destination, Job job) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(destination);
    state.ResumeTiming();
    if (!job()) state.SkipWithError("the job failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  fs::remove(destination);
}

void BM_Convert(benchmark::State& state) {
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / "CONVERTED.WAV";
  Measure(state, destination,
          [&] { return ConvertSoundFile(source.string(), destination.string(), 22000); });
}

void BM_PlainCopy(benchmark::State& state) {
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / "copied.raw";
  Measure(state, destination, [&] { return Spawn({"cat", source.string()}, destination) >= 0; });
}

void BM_Sox(benchmark::State& state) {
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / "sox.wav";
  Measure(state, destination, [&] {
    return Spawn({"sox", "-t", "raw", "-r", "22000", "-e", "unsigned", "-b", "8", "-c", "1",
                  source.string(), destination.string()}) >= 0;
  });
}

void BM_CliPeakMemory(benchmark::State& state) {
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / ("source-" + std::to_string(state.range(0)) + ".WAV");
  long peakKib = 0;
  Measure(state, destination, [&] {
    peakKib = Spawn({QUAVERMILL_CLI, "convert", source.string()});
    return peakKib >= 0;
  });
  state.counters["peak_rss_KiB"] = static_cast<double>(peakKib);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1 << 20)->Arg(64 << 20)->Arg(std::int64_t{1} << 30);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Convert)->Apply(Sizes);
BENCHMARK(BM_PlainCopy)->Apply(Sizes);
BENCHMARK(BM_Sox)->Apply(Sizes);
BENCHMARK(BM_CliPeakMemory)->Apply(Sizes)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
