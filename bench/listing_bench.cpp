// Listing a large directory into the file list (read, filter, sort, fill, first paint) next to
// reading the same directory alone, and both lists filled and painted as the window's start fills
// them. Every iteration reads afresh, as a new process would. The directories live in
// $QUAVERMILL_BENCH_DIR (default: a folder beside the binary).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/directory_reading.h"
#include "ui/control_ids.h"
#include "ui/listings.h"
#include "window_system/controls.h"

namespace fs = std::filesystem;

namespace {

fs::path DirectoryOf(std::int64_t entries) {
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

void BM_ReadDirectory(benchmark::State& state) {
  std::string dir = DirectoryOf(state.range(0)).string();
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

void BM_ListFilesAndPaint(benchmark::State& state) {
  fs::path dir = DirectoryOf(state.range(0));
  Browser browser;
  fs::current_path(dir);
  for (auto _ : state) {
    ForgetDirectoryReads();
    ListFiles(&browser.window, "*.*");
    browser.files->repaint();
  }
}

void BM_StartListings(benchmark::State& state) {
  fs::path dir = DirectoryOf(state.range(0));
  Browser browser;
  fs::current_path(dir);
  for (auto _ : state) {
    ForgetDirectoryReads();
    ListFiles(&browser.window, "*.*");
    ListDirectories(&browser.window);
    browser.files->repaint();
    browser.directories->repaint();
  }
}

BENCHMARK(BM_ReadDirectory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFilesAndPaint)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartListings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
