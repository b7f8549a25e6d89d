// Listing a large directory into the file list (read, filter, sort, fill, first paint) next to
// reading the same directory alone, and both lists filled and painted as the window's start fills
// them. Every iteration reads afresh, as a new process would: the directory's times are set anew,
// which no kept snapshot outlives. The directories live in $QUAVERMILL_BENCH_DIR (default: a folder
// beside the binary).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/directories/directory_entries.h"
#include "platform/directories/directory_snapshot.h"
#include "ui/control_ids.h"
#include "ui/listings.h"
#include "window_system/controls.h"

using namespace quavermill;

namespace fs = std::filesystem;

namespace {

fs::path BenchDirectoryOf(std::int64_t entries) {
  const char* configured = std::getenv("QUAVERMILL_BENCH_DIR");
  fs::path dir = fs::absolute(configured ? fs::path(configured) : fs::path("bench-data")) /
                 ("listing-" + std::to_string(entries));
  if (fs::exists(dir / "done")) return dir;
  fs::create_directories(dir);
  for (std::int64_t i = 0; i < entries; ++i) {
    // Mixed case and several extensions, so that sorting and matching have work to do.
    std::string name = (i % 3 ? "Take-" : "take-") + std::to_string((i * 7919) % entries) +
                       (i % 2 ? ".raw" : ".WAV");
    ::close(::open((dir / name).c_str(), O_WRONLY | O_CREAT, 0644));
  }
  ::close(::open((dir / "done").c_str(), O_WRONLY | O_CREAT, 0644));
  return dir;
}

// The read alone, as the snapshot makes it.
std::vector<DirectoryEntry> ReadDirectory(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  ::fstat(fd, &info);
  std::vector<std::size_t> followed;
  std::vector<DirectoryEntry> entries =
      ReadEntries(fd, info, followed).value_or(std::vector<DirectoryEntry>{});
  ::close(fd);
  return entries;
}

void BM_ReadDirectory(benchmark::State& state) {
  std::string dir = BenchDirectoryOf(state.range(0)).string();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDirectory(dir));
}

// The browser's part of the window, shown.
struct Browser {
  Browser() {
    window.resize(520, 330);
    files =
        CreateControl(&window, ControlKind::ListBox, ControlId::FileList, {}, {22, 114, 135, 150});
    directories = CreateControl(&window, ControlKind::ListBox, ControlId::DirectoryList, {},
                                {180, 114, 136, 150});
    CreateControl(&window, ControlKind::StaticText, ControlId::PathText, {}, {16, 282, 500, 32});
    window.show();
  }
  QWidget window;
  QWidget* files;
  QWidget* directories;
};

// The window's start lists both; the file list alone shows what the directory list adds.
void BM_Listings(benchmark::State& state, bool withDirectories) {
  fs::path dir = BenchDirectoryOf(state.range(0));
  Browser browser;
  DirectorySnapshot directories;
  fs::current_path(dir);
  for (auto _ : state) {
    ::utimensat(AT_FDCWD, ".", nullptr, 0);
    ListFiles(&browser.window, directories, "*.*");
    if (withDirectories) ListDirectories(&browser.window, directories);
    browser.files->repaint();
    if (withDirectories) browser.directories->repaint();
  }
}

BENCHMARK(BM_ReadDirectory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Listings, ListFilesAndPaint, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Listings, StartListings, true)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
