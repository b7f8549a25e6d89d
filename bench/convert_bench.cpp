// Conversion next to a plain copy of the same file (cat), and SoX and FFmpeg doing the same job
// (skipped where they are not installed); batches of small files next to cp of the same files;
// batches beside another program busy in their directory, and without the kernel's notices of
// changes, next to the quiet batch; the peak memory of quavermill-cli converting each size beside
// its start-up figure. Run from the build directory:
//   bench/convert_bench [--benchmark_filter=...]
// The sources live in $QUAVERMILL_BENCH_DIR (default: a folder beside the binary).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/sound_file_conversion.h"
#include "engine/sound_image.h"
#include "engine/wave_header.h"
#include "platform/directories/directory_snapshot.h"
#include "platform/sound/sound_output.h"
#include "test_support.h"

using namespace quavermill;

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
    out.write(block.data(), std::min(size - written, static_cast<std::int64_t>(block.size())));
  }
  return path;
}

// Runs a program with standard output sent to a file, in the given directory; gives its peak
// resident memory in KiB, or -1 when it failed or could not be started.
long Spawn(const std::vector<std::string>& arguments, const fs::path& output = "/dev/null",
           const fs::path& directory = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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

bool Installed(const char* program) {
  return Spawn({"sh", "-c", std::string("command -v ") + program}) >= 0;
}

// On ext4, truncating a file just written waits for its writeback: each run deletes it instead,
// unless the run is to replace an existing destination, which it then finds in place.
template <typename Job>
void Measure(benchmark::State& state, const fs::path& destination, Job job,
             bool replacing = false) {
  if (replacing) std::ofstream(destination) << "an earlier output";
  for (auto _ : state) {
    if (!replacing) {
      state.PauseTiming();
      fs::remove(destination);
      state.ResumeTiming();
    }
    if (!job()) state.SkipWithError("the job failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  fs::remove(destination);
}

void BM_Convert(benchmark::State& state) {
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / "CONVERTED.WAV";
  // One snapshot for each conversion, as the shell tool makes for a single file.
  Measure(state, destination, [&] {
    DirectorySnapshot directories({.watch = false});
    return ConvertSoundFile(directories, source.string(), destination.string(), 22000);
  });
}

// The shell tool as a user runs it, a process of its own like cat's: the fair comparison.
//
// The engine's copy block sizes rest on a comparison with cat like this one, made with each block
// size from 32 KiB to 4 MiB (4 MiB is not among Sizes; add it to see the small-sound case). For a
// large sound, 1 MiB is the smallest block that copies as fast as cat: 0.97-1.03x its time from
// 64 MiB on, where 256 KiB takes 1.06-1.11x, 32 KiB 1.4x and 2 MiB 1.09x. Under 32 MiB, 256 KiB
// is the fastest: 1.19x at 4 MiB, where 1 MiB takes 1.39x.
void CliConvert(benchmark::State& state, bool replacing) {
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / ("SOURCE-" + std::to_string(state.range(0)) + ".WAV");
  Measure(
      state, destination,
      [&] {
        return Spawn({QUAVERMILL_CLI, "convert", source.string()}) >= 0;
      },
      replacing);
}
void BM_CliConvert(benchmark::State& state) { CliConvert(state, false); }

double SecondsToRun(const std::vector<std::string>& arguments, const fs::path& output,
                    const fs::path& directory = {}) {
  auto start = std::chrono::steady_clock::now();
  if (Spawn(arguments, output, directory) < 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string BenchCli() {
  const char* configured = std::getenv("QUAVERMILL_BENCH_CLI");
  return configured ? configured : QUAVERMILL_CLI;
}

// Runs the tool and the other program in state.range(1) pairs, each pair after prepare, the two
// in turn first; each run gives its seconds, or less than 0 when it failed. Sets cli_ms and
// OTHER_ms to the median times and ratio, ratio_min and ratio_max to those of the pairs' ratios;
// false when a run failed.
template <typename Prepare, typename RunTool, typename RunOther>
bool CompareInPairs(benchmark::State& state, const std::string& other, Prepare prepare,
                    RunTool runTool, RunOther runOther) {
  std::vector<double> toolSeconds, otherSeconds, ratios;
  for (auto _ : state) {
    for (std::int64_t pair = 0; pair < state.range(1); ++pair) {
      prepare();
      double tool = 0, against = 0;
      if (pair % 2 == 0) {
        tool = runTool();
        against = runOther();
      } else {
        against = runOther();
        tool = runTool();
      }
      if (tool < 0 || against < 0) {
        state.SkipWithError("a run failed");
        return false;
      }
      toolSeconds.push_back(tool);
      otherSeconds.push_back(against);
      ratios.push_back(tool / against);
    }
  }
  state.counters["cli_ms"] = Median(toolSeconds) * 1000;
  state.counters[other + "_ms"] = Median(otherSeconds) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  return true;
}

// The shell tool and cat in pairs, run back to back in turn first, each onto a fresh file, so that
// the machine's drift touches both alike: the ratio is the median of the pairs' ratios. Each run
// starts once everything written before it is on the disk, so that neither pays for writing out
// what the other left in memory. Another build of the tool can stand in, named by
// $QUAVERMILL_BENCH_CLI, to set its figures beside these.
//
// The engine splices a sound from 64 KiB on: there the whole conversion takes as long spliced as
// through one block, and at 256 KiB and 1 MiB splicing is 5-20% faster (perf stat, 400 runs each).
void BM_CliAgainstCat(benchmark::State& state) {
  std::string cli = BenchCli();
  fs::path source = SourceOf(state.range(0));
  fs::path converted = BenchDir() / ("SOURCE-" + std::to_string(state.range(0)) + ".WAV");
  fs::path copied = BenchDir() / "copied.raw";
  auto removeOutputs = [&] {
    fs::remove(converted);
    fs::remove(copied);
  };
  bool ran = CompareInPairs(
      state, "cat", removeOutputs,
      [&] {
        ::sync();
        return SecondsToRun({cli, "convert", source.string()}, "/dev/null");
      },
      [&] {
        ::sync();
        return SecondsToRun({"cat", source.string()}, copied);
      });
  if (ran) removeOutputs();
}
void BM_CliConvertReplacing(benchmark::State& state) { CliConvert(state, true); }

void PlainCopy(benchmark::State& state, bool replacing) {
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / "copied.raw";
  Measure(
      state, destination,
      [&] {
        return Spawn({"cat", source.string()}, destination) >= 0;
      },
      replacing);
}
void BM_PlainCopy(benchmark::State& state) { PlainCopy(state, false); }
void BM_PlainCopyReplacing(benchmark::State& state) { PlainCopy(state, true); }

void BM_Sox(benchmark::State& state) {
  if (!Installed("sox")) return state.SkipWithError("sox is not installed");
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / "sox.wav";
  Measure(state, destination, [&] {
    return Spawn({"sox", "-t", "raw", "-r", "22000", "-e", "unsigned", "-b", "8", "-c", "1",
                  source.string(), destination.string()}) >= 0;
  });
}

void BM_Ffmpeg(benchmark::State& state) {
  if (!Installed("ffmpeg")) return state.SkipWithError("ffmpeg is not installed");
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / "ffmpeg.wav";
  Measure(state, destination, [&] {
    return Spawn({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "u8", "-ar", "22000",
                  "-ac", "1", "-i", source.string(), "-c:a", "pcm_u8", destination.string()}) >= 0;
  });
}

// The peak resident memory of a program in KiB, as GNU time reports it: a child of this large
// process would count this process's own memory, which its start inherits for a moment.
long PeakKib(std::vector<std::string> arguments) {
  fs::path report = BenchDir() / "peak.txt";
  arguments.insert(arguments.begin(), {"/usr/bin/time", "-f", "%M", "-o", report.string()});
  if (Spawn(arguments) < 0) return -1;
  long kib = -1;
  std::ifstream(report) >> kib;
  return kib;
}

void BM_CliPeakMemory(benchmark::State& state) {
  if (!Installed("/usr/bin/time")) return state.SkipWithError("GNU time is not installed");
  fs::path source = SourceOf(state.range(0));
  fs::path destination = BenchDir() / ("source-" + std::to_string(state.range(0)) + ".WAV");
  long peakKib = 0;
  Measure(state, destination, [&] {
    peakKib = PeakKib({QUAVERMILL_CLI, "convert", source.string()});
    return peakKib >= 0;
  });
  state.counters["peak_rss_KiB"] = static_cast<double>(peakKib);
  state.counters["start_rss_KiB"] = static_cast<double>(PeakKib({QUAVERMILL_CLI, "--version"}));
}

// What Test does before its first sample can reach the sound output: the whole sound is read into
// one image. Opening the output costs the little more measured below.
void BM_LoadSoundImage(benchmark::State& state) {
  fs::path source = SourceOf(state.range(0));
  DirectorySnapshot directories({.watch = false});
  for (auto _ : state) {
    if (!LoadSoundImage(directories, source.string(), 22000))
      state.SkipWithError("the sound did not load");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The output opened, set up, given ten samples and closed, on ALSA's null device, which takes
// them at once.
void BM_OpenSoundOutput(benchmark::State& state) {
  fs::path config = BenchDir() / "null.conf";
  std::ofstream(config) << "pcm.!default { type null }\n";
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  WaveHeader header;
  BuildWaveHeader(10, 99999, header);
  std::vector<std::byte> image(kWaveHeaderSize + 10, std::byte{0x80});
  std::memcpy(image.data(), header.bytes.data(), kWaveHeaderSize);
  for (auto _ : state) {
    if (!PlayWaveImage(image)) state.SkipWithError("the output could not be opened");
  }
}

// A directory of many small files, made once and kept; the outputs are removed after each run.
fs::path SmallFiles(std::int64_t count, std::vector<std::string>& names) {
  fs::path dir = BenchDir() / ("small-" + std::to_string(count));
  fs::create_directories(dir);
  std::string bytes(100, 'x');
  for (std::int64_t i = 0; i < count; ++i) {
    names.push_back(std::to_string(i) + ".raw");
    if (!fs::exists(dir / names.back())) std::ofstream(dir / names.back()) << bytes;
  }
  return dir;
}

// One "quavermill-cli convert *.raw" over the whole directory, as a shell would start it.
void BM_CliBatch(benchmark::State& state) {
  std::vector<std::string> names;
  fs::path dir = SmallFiles(state.range(0), names);
  std::vector<std::string> arguments = {QUAVERMILL_CLI, "convert"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  for (auto _ : state) {
    if (Spawn(arguments, "/dev/null", dir) < 0) state.SkipWithError("the batch failed");
    state.PauseTiming();
    for (const std::string& name : names)
      fs::remove(dir / (name.substr(0, name.size() - 4) + ".WAV"));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CopyBatch(benchmark::State& state) {
  std::vector<std::string> names;
  fs::path dir = SmallFiles(state.range(0), names);
  std::vector<std::string> arguments = {"cp"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  arguments.push_back("copies");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir / "copies");
    fs::create_directory(dir / "copies");
    state.ResumeTiming();
    if (Spawn(arguments, "/dev/null", dir) < 0) state.SkipWithError("cp failed");
  }
  fs::remove_all(dir / "copies");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The batch and cp in pairs, as BM_CliAgainstCat runs single files: the two in turn first, each
// once everything written before it is on the disk, the ratio the median of the pairs' ratios.
// With state.range(2), each writes over the outputs of the one before it (made once, before the
// first pair), as cp then truncates each copy; else into a directory emptied before each pair.
// The batch takes its threads by default: under `taskset -c 0,1`, two.
void BM_CliBatchAgainstCp(benchmark::State& state) {
  bool replacing = state.range(2) != 0;
  std::vector<std::string> names;
  fs::path dir = SmallFiles(state.range(0), names);
  std::vector<std::string> batch = {BenchCli(), "convert"};
  batch.insert(batch.end(), names.begin(), names.end());
  std::vector<std::string> copy = {"cp"};
  copy.insert(copy.end(), names.begin(), names.end());
  copy.push_back("copies");
  auto removeOutputs = [&] {
    for (const std::string& name : names)
      fs::remove(dir / (name.substr(0, name.size() - 4) + ".WAV"));
    fs::remove_all(dir / "copies");
    fs::create_directory(dir / "copies");
  };
  auto run = [&](const std::vector<std::string>& arguments) {
    ::sync();
    return SecondsToRun(arguments, "/dev/null", dir);
  };
  removeOutputs();
  if (replacing && (run(batch) < 0 || run(copy) < 0)) {
    state.SkipWithError("the first outputs could not be made");
    return;
  }
  bool ran = CompareInPairs(
      state, "cp",
      [&] {
        if (!replacing) removeOutputs();
      },
      [&] { return run(batch); }, [&] { return run(copy); });
  if (ran) removeOutputs();
}

// The batch beside another program that makes and removes one file of its own every millisecond,
// as a shell loop of touch and rm does (a recorder, a sync client, a thumbnailer), in pairs with
// the quiet batch: cli_ms is the churned batch's, quiet_ms the quiet one's, the ratio the churned
// over the quiet. Flat out, such a program slows the file system itself: cp into that directory
// then takes about twice its quiet time too.
void BM_CliBatchChurnedAgainstQuiet(benchmark::State& state) {
  std::vector<std::string> names;
  fs::path dir = SmallFiles(state.range(0), names);
  std::vector<std::string> batch = {BenchCli(), "convert"};
  batch.insert(batch.end(), names.begin(), names.end());
  auto removeOutputs = [&] {
    for (const std::string& name : names)
      fs::remove(dir / (name.substr(0, name.size() - 4) + ".WAV"));
  };
  bool ran = CompareInPairs(
      state, "quiet", [] {},
      [&] {
        removeOutputs();
        BusyDirectory churn(dir, std::chrono::milliseconds(1));
        return churn.IsBusy() ? SecondsToRun(batch, "/dev/null", dir) : -1;
      },
      [&] {
        removeOutputs();
        return SecondsToRun(batch, "/dev/null", dir);
      });
  if (ran) removeOutputs();
}

// The batch as a user runs it whose inotify instances other programs have all taken, in pairs with
// the quiet batch. Each runs in a user namespace of its own (as the same user, made root there),
// where the one without notices may have no instance at all: the kernel then refuses it as it
// refuses a user who has none left, while every other program of the user keeps its own. cli_ms
// is the batch's without notices, quiet_ms the one's with them, the ratio the first over the
// second.
void BM_CliBatchWithoutNoticesAgainstQuiet(benchmark::State& state) {
  std::vector<std::string> names;
  fs::path dir = SmallFiles(state.range(0), names);
  auto inNamespace = [&](const std::string& before) {
    std::vector<std::string> arguments = {"unshare",  "--user", "--map-root-user",
                                          "sh",       "-c",     before + "exec \"$0\" \"$@\"",
                                          BenchCli(), "convert"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return arguments;
  };
  std::vector<std::string> withoutNotices =
      inNamespace("echo 0 >/proc/sys/user/max_inotify_instances && ");
  std::vector<std::string> quiet = inNamespace("");
  auto removeOutputs = [&] {
    for (const std::string& name : names)
      fs::remove(dir / (name.substr(0, name.size() - 4) + ".WAV"));
  };
  bool ran = CompareInPairs(
      state, "quiet", [] {},
      [&] {
        removeOutputs();
        return SecondsToRun(withoutNotices, "/dev/null", dir);
      },
      [&] {
        removeOutputs();
        return SecondsToRun(quiet, "/dev/null", dir);
      });
  if (ran) removeOutputs();
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1 << 20)->Arg(64 << 20)->Arg(256 << 20)->Arg(std::int64_t{1} << 30);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

void Counts(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

// Batches of these many files, each in five pairs with the quiet batch.
void BatchPairs(benchmark::internal::Benchmark* benchmark) {
  for (int files : {1000, 3000, 10000}) benchmark->Args({files, 5});
  benchmark->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Convert)->Apply(Sizes);
BENCHMARK(BM_CliConvert)->Apply(Sizes);
BENCHMARK(BM_PlainCopy)->Apply(Sizes);
BENCHMARK(BM_CliAgainstCat)
    ->Args({1 << 20, 41})
    ->Args({64 << 20, 15})
    ->Args({256 << 20, 9})
    ->Args({std::int64_t{1} << 30, 7})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CliConvertReplacing)->Apply(Sizes);
BENCHMARK(BM_PlainCopyReplacing)->Apply(Sizes);
BENCHMARK(BM_Sox)->Apply(Sizes);
BENCHMARK(BM_Ffmpeg)->Apply(Sizes);
BENCHMARK(BM_CliPeakMemory)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_LoadSoundImage)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSoundOutput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliBatch)->Apply(Counts);
BENCHMARK(BM_CopyBatch)->Apply(Counts);
BENCHMARK(BM_CliBatchAgainstCp)
    ->Args({10000, 11, 0})
    ->Args({100000, 5, 0})
    ->Args({100000, 5, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CliBatchChurnedAgainstQuiet)->Apply(BatchPairs);
BENCHMARK(BM_CliBatchWithoutNoticesAgainstQuiet)->Apply(BatchPairs);

}  // namespace

BENCHMARK_MAIN();
