#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "test_support.h"

namespace quavermill {

namespace fs = std::filesystem;

namespace {

// GNU's second line of a usage error, as cp and ls print it.
constexpr const char* kTryHelp = "Try 'quavermill-cli --help' for more information.\n";

struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// How one run of the built quavermill-cli is set up.
struct CliRun {
  std::string arguments = {};
  std::string alsaConfig = "capture.conf";
  std::optional<rlim_t> fileSizeLimit = {};  // with SIGXFSZ's default action, as a shell leaves it
  std::string standardOutput = {};           // the log file when empty
  std::filesystem::path directory = {};      // the test's directory when empty
  std::optional<uid_t> user = {};            // another user to run as, user and group, for root
  std::string feed = {};                     // a command whose output is piped into the program
};

// What a run on a pseudo-terminal showed there, standard error's and (unless sent elsewhere)
// standard output's bytes as the terminal got them.
struct TerminalRun {
  int status;
  std::string shown;
};

// Runs the built quavermill-cli in the test's directory, as a shell would start it.
class CliTest : public testing::Test {
 protected:
  // Runs quavermill-cli with the arguments in the test's directory on a terminal of its own, its
  // standard input from `input` and its standard output to `output`, or the terminal where empty.
  TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const fs::path& input = {},
                            const fs::path& output = {}) {
    std::vector<char*> argv = {const_cast<char*>(QUAVERMILL_CLI)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      if (!input.empty()) ::dup2(::open(input.c_str(), O_RDONLY), STDIN_FILENO);
      if (!output.empty()) {
        ::dup2(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
      }
      ::execv(QUAVERMILL_CLI, argv.data());
      ::_exit(127);
    }
    TerminalRun run{-1, {}};
    if (pid < 0) return run;
    char buffer[4096];
    // The terminal reports EIO once the program and every copy of its end have gone.
    for (ssize_t count; (count = ::read(terminal, buffer, sizeof buffer)) > 0;) {
      run.shown.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(terminal);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    run.status = WEXITSTATUS(raw);
    return run;
  }

  pid_t Start(const CliRun& run) {
    std::string out = run.standardOutput.empty() ? (logs / "out").string() : run.standardOutput;
    fs::path directory = run.directory.empty() ? dir.path() : run.directory;
    std::string command = "cd '" + directory.string() + "' && " + run.feed + " ALSA_CONFIG_PATH='" +
                          QUAVERMILL_TEST_ALSA_DIR + "/" + run.alsaConfig +
                          "' QUAVERMILL_CAPTURE='" + (logs / "captured.raw").string() + "' exec '" +
                          QUAVERMILL_CLI + "' " + run.arguments + " >'" + out + "' 2>'" +
                          (logs / "err").string() + "'";
    pid_t pid = ::fork();
    if (pid == 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      if (run.user &&
          (::setgroups(0, nullptr) != 0 || ::setgid(*run.user) != 0 || ::setuid(*run.user) != 0)) {
        ::_exit(126);
      }
      if (run.fileSizeLimit) {
        rlimit limit{*run.fileSizeLimit, *run.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  // The exit status as a shell reports it: 128 and the signal for a program a signal ended.
  CliResult Finish(pid_t pid) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return {status, ReadText(logs / "out"), ReadText(logs / "err")};
  }
  CliResult Run(const CliRun& run) { return Finish(Start(run)); }
  CliResult Run(const std::string& arguments) { return Run(CliRun{.arguments = arguments}); }
  void ExpectOwnSourcesKept(const std::filesystem::path& root, bool foldsCase);
  void ExpectOwnOutputsKept(const std::filesystem::path& root, bool foldsCase);
  void ExpectDryRunsTellTheRealRun(const std::filesystem::path& root);

  TempDir dir;
  TempDir logs;
};

TEST_F(CliTest, ConvertsEachFileBesideItselfSilently) {
  std::vector<std::byte> first = PatternBytes(100, 1), second = PatternBytes(200, 2);
  fs::create_directory(dir / "takes");
  WriteFile(dir / "bell.raw", first);
  WriteFile(dir / "takes/take.v2.raw", second);

  CliResult result = Run("convert --rate 11000 bell.raw takes/take.v2.raw");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(100, 11000), first));
  EXPECT_EQ(ReadFile(dir / "takes/TAKE.V2.WAV"), Concat(ExpectedHeader(200, 11000), second));
}

TEST_F(CliTest, FailuresAreReportedAndTheRestIsStillDone) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  fs::create_directory(dir / "folder");

  CliResult result = Run("convert missing.raw folder bell.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "quavermill-cli: missing.raw: Unable to Open Sound File: No such file or directory\n"
            "quavermill-cli: folder: Unable to Open Sound File: Is a directory\n");
  EXPECT_EQ(fs::file_size(dir / "BELL.WAV"), 144u);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.WAV", "bell.raw", "folder"}));
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndTouchNothing) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  const std::pair<const char*, const char*> cases[] = {
      {"convert --rate 999 bell.raw", "invalid rate '999': use 1000 - 99999"},
      {"convert --rate=8k bell.raw", "invalid rate '8k': use 1000 - 99999"},
      {"convert --rate", "option '--rate' requires an argument"},
      {"play", "no FILE given"},
      {"convert --loud bell.raw", "unrecognized option '--loud'"},
      {"convert -o '' bell.raw", "--output needs a directory, not an empty name"},
      {"convert --output= bell.raw", "--output needs a directory, not an empty name"},
      {"convert -j 0 bell.raw", "invalid number of jobs '0': use 1 - 64"},
      {"convert --jobs=65 bell.raw", "invalid number of jobs '65': use 1 - 64"},
      {"convert --jobs=2x bell.raw", "invalid number of jobs '2x': use 1 - 64"},
      {"convert -j -1 bell.raw", "invalid number of jobs '-1': use 1 - 64"},
      {"play -j 2 bell.raw", "--jobs is for convert"},
      {"shout bell.raw", "unknown command 'shout'"},
      // What was typed is quoted where it could act on the terminal.
      {"'sh\xc2\x9bout' bell.raw", "unknown command 'sh'$'\\302\\233''out'"},
      {"convert '--lo\xc2\x9bud' bell.raw", "unrecognized option '--lo'$'\\302\\233''ud'"},
      {"convert -r '9\xc2\x9b' bell.raw", "invalid rate '9'$'\\302\\233': use 1000 - 99999"},
      {"", "no command given"},
  };
  for (const auto& [arguments, reason] : cases) {
    CliResult result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.err, std::string("quavermill-cli: ") + reason + "\n" + kTryHelp) << arguments;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"bell.raw"});
  // An empty output directory once meant the root.
  EXPECT_FALSE(fs::exists("/BELL.WAV"));
}

TEST_F(CliTest, HelpAndVersion) {
  CliResult help = Run("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* line : {"quavermill-cli convert [OPTION]... FILE...", "-r, --rate=RATE",
                           "-s, --signed", "-o, --output=DIR", "-n, --no-clobber", "--dry-run"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(help.out.ends_with("man quavermill-cli\n")) << help.out;
  CliResult version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with(
      std::string("quavermill-cli (Quavermill Converter) ") + QUAVERMILL_VERSION +
      "\nCopyright (C) 2026 the Quavermill Converter developers\nLicense MIT: "))
      << version.out;
}

TEST_F(CliTest, PlaysTheSamplesOfAWaveFile) {
  std::vector<std::byte> body = PatternBytes(500, 3);
  WriteFile(dir / "bell.wav", Concat(ExpectedHeader(500, 44100), body));

  CliResult result = Run("play --rate 5500 bell.wav missing.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "quavermill-cli: missing.raw: Unable to Open Sound File: No such file or directory\n");
  EXPECT_EQ(ReadFile(logs / "captured.raw"), body);
}

// The file the user named, and no other: what cannot name a file fails to open, and nothing is
// written.
TEST_F(CliTest, ConvertsTheFileNamedAndNoOther) {
  std::vector<std::byte> lower = PatternBytes(100, 1), upper = PatternBytes(200, 2);
  WriteFile(dir / "bell.raw", lower);
  WriteFile(dir / "BELL.RAW", upper);
  // What a name cut to fit would find instead.
  std::string longest(255, 'n');
  WriteFile(dir / longest, upper);
  std::string longName = longest + "n";
  std::string deep;
  while (deep.size() < 4100) deep += std::string(60, 'd') + "/";
  struct Case {
    std::string typed;
    std::vector<std::byte> converted;  // empty: nothing may be written
    std::string cause = {};            // then why not, as the system says it
  };
  const Case cases[] = {
      {"bell.raw", lower},
      {"BELL.RAW", upper},
      {"bell.raw/", {}, "Not a directory"},
      {longName, {}, "File name too long"},
      {"x/" + longName + "/../../bell.raw", {}, "No such file or directory"},
      {deep + "bell.raw", {}, "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    fs::remove(dir / "BELL.WAV");
    CliResult result = Run("convert '" + c.typed + "'");
    if (c.converted.empty()) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err,
                "quavermill-cli: " + c.typed + ": Unable to Open Sound File: " + c.cause + "\n");
      EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.RAW", "bell.raw", longest}));
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(ReadFile(dir / "BELL.WAV"),
                Concat(ExpectedHeader(c.converted.size(), 22000), c.converted));
    }
  }
}

// ".." after a link leads where the system takes it, and the output lies beside what was read.
TEST_F(CliTest, DotDotAfterALinkConvertsTheFileTheSystemWouldOpen) {
  std::vector<std::byte> stored = PatternBytes(100, 1), old = PatternBytes(30, 3);
  fs::create_directories(dir / "store/sub");
  fs::create_directory(dir / "work");
  WriteFile(dir / "store/bell.raw", stored);
  WriteFile(dir / "work/bell.raw", PatternBytes(50, 2));
  WriteFile(dir / "work/BELL.WAV", old);
  fs::create_directory_symlink("../store/sub", dir / "work/link");
  fs::create_symlink("loop", dir / "work/loop");

  CliResult result = Run("convert work/link/../bell.raw work/loop/../bell.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "quavermill-cli: work/loop/../bell.raw: Unable to Open Sound File: Too many levels of "
            "symbolic links\n");
  EXPECT_EQ(ReadFile(dir / "store/BELL.WAV"), Concat(ExpectedHeader(100, 22000), stored));
  EXPECT_EQ(ReadFile(dir / "work/BELL.WAV"), old);
  EXPECT_EQ(NamesIn(dir / "work"),
            (std::vector<std::string>{"BELL.WAV", "bell.raw", "link", "loop"}));
}

// A relative source fails as a file that cannot be opened, a relative output directory as the
// place that cannot be written, as it does wherever else it is missing; nothing is written.
TEST_F(CliTest, RelativeNamesFailOnceTheCurrentDirectoryIsGone) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  std::string bell = (dir / "bell.raw").string();
  const std::pair<std::string, std::string> cases[] = {
      {"convert bell.raw", "bell.raw: Unable to Open Sound File: No such file or directory"},
      {"convert -o out '" + bell + "'", bell + ": File I/O Error: out: No such file or directory"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(arguments);
    fs::create_directory(dir / "gone");
    std::string command = "cd '" + (dir / "gone").string() + "' && rmdir ../gone && '" +
                          QUAVERMILL_CLI + "' " + arguments + " 2>'" + (logs / "err").string() +
                          "'";
    int raw = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(ReadText(logs / "err"), "quavermill-cli: " + message + "\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bell.raw"}));
  }
}

// A size limit makes that one file fail; the rest of the batch is still done.
TEST_F(CliTest, AFileSizeLimitFailsOneFileAndTheBatchGoesOn) {
  WriteFile(dir / "big.raw", PatternBytes(200000));
  WriteFile(dir / "small.raw", PatternBytes(100));
  WriteFile(dir / "BIG.WAV", PatternBytes(7, 4));
  CliResult result = Run(CliRun{.arguments = "convert big.raw small.raw", .fileSizeLimit = 100000});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quavermill-cli: big.raw: File I/O Error: BIG.WAV: File too large\n");
  EXPECT_EQ(ReadFile(dir / "BIG.WAV"), PatternBytes(7, 4));
  EXPECT_EQ(fs::file_size(dir / "SMALL.WAV"), 144u);
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"BIG.WAV", "SMALL.WAV", "big.raw", "small.raw"}));
}

// Ctrl+C stops at once, with nothing left behind and the earlier output as it was.
TEST_F(CliTest, AnInterruptStopsAtOnceAndLeavesNothing) {
  { std::ofstream sparse(dir / "long.raw"); }
  fs::resize_file(dir / "long.raw", std::uintmax_t{1} << 30);
  WriteFile(dir / "LONG.WAV", PatternBytes(9, 7));
  std::vector<std::byte> tenSeconds = PatternBytes(10000);
  WriteFile(dir / "tone.raw", tenSeconds);
  for (const char* arguments : {"convert long.raw", "play --rate 1000 tone.raw"}) {
    SCOPED_TRACE(arguments);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = Start(CliRun{.arguments = arguments});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, SIGINT);
    CliResult result = Finish(pid);
    EXPECT_EQ(result.status, 130);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(ReadFile(dir / "LONG.WAV"), PatternBytes(9, 7));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"LONG.WAV", "long.raw", "tone.raw"}));
  }
}

TEST_F(CliTest, APlaybackFailureNamesTheFileAndTheBatchGoesOn) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  WriteFile(dir / "gong.raw", PatternBytes(100));
  CliResult result =
      Run(CliRun{.arguments = "play bell.raw gong.raw", .alsaConfig = "no_device.conf"});
  EXPECT_EQ(result.status, 1);
  std::istringstream lines(result.err);
  for (const char* file : {"bell.raw", "gong.raw"}) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(std::string("quavermill-cli: ") + file +
                             ": cannot play on ALSA device \"default\": ",
                         0),
              0u)
        << line;
  }
  std::string extra;
  EXPECT_FALSE(std::getline(lines, extra)) << extra;
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure) {
  for (const char* arguments : {"--help", "--version"}) {
    CliResult result = Run(CliRun{.arguments = arguments, .standardOutput = "/dev/full"});
    EXPECT_EQ(result.status, 1) << arguments;
    EXPECT_EQ(result.err,
              "quavermill-cli: cannot write to standard output: No space left on device\n")
        << arguments;
  }
}

// The options in every form the GNU conventions allow, wherever they stand before "--".
TEST_F(CliTest, OptionsTakeEveryUsualForm) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  WriteFile(dir / "-dash.raw", PatternBytes(100));
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"convert --rate=8000 bell.raw", 8000},
      {"convert --rate 8000 bell.raw", 8000},
      {"convert -r 8000 bell.raw", 8000},
      {"convert -r8000 bell.raw", 8000},
      {"convert bell.raw --rate 8000", 8000},
      {"convert --ra=8000 bell.raw", 8000},
      {"convert bell.raw", 22000},
      {"convert -j1 -r 8000 bell.raw", 8000},
      {"convert --jobs 3 bell.raw", 22000},
  };
  for (const auto& [arguments, rate] : cases) {
    fs::remove(dir / "BELL.WAV");
    CliResult result = Run(arguments);
    EXPECT_EQ(result.status, 0) << arguments << ": " << result.err;
    EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(100, rate), PatternBytes(100)))
        << arguments;
  }
  CliResult dashed = Run("convert -sn -- -dash.raw");
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_TRUE(fs::exists(dir / "-DASH.WAV"));
  for (const char* arguments : {"play --output x bell.raw", "convert -x bell.raw"}) {
    EXPECT_EQ(Run(arguments).status, 2) << arguments;
  }
}

std::vector<std::byte> Flipped(std::vector<std::byte> samples) {
  for (std::byte& sample : samples) sample ^= std::byte{0x80};
  return samples;
}

// Signed samples come out unsigned, in a file and in playback; a WAVE source's samples stay as
// they are.
TEST_F(CliTest, SignedSamplesHaveTheirTopBitFlipped) {
  std::vector<std::byte> samples = PatternBytes(300, 5);
  WriteFile(dir / "dump.raw", samples);
  WriteFile(dir / "echo.wav", Concat(ExpectedHeader(300, 8000), samples));

  ASSERT_EQ(Run("convert --signed dump.raw echo.wav").status, 0);
  EXPECT_EQ(ReadFile(dir / "DUMP.WAV"), Concat(ExpectedHeader(300, 22000), Flipped(samples)));
  EXPECT_EQ(ReadFile(dir / "ECH1.WAV"), Concat(ExpectedHeader(300, 22000), samples));
  ASSERT_EQ(Run("play -s dump.raw").status, 0);
  EXPECT_EQ(ReadFile(logs / "captured.raw"), Flipped(samples));
}

TEST_F(CliTest, OutputGoesIntoTheDirectoryGiven) {
  std::vector<std::byte> samples = PatternBytes(100, 3);
  fs::create_directories(dir / "cd/takes");
  fs::create_directory(dir / "Out");
  WriteFile(dir / "cd/takes/bell.raw", samples);
  WriteFile(dir / "cd/takes/echo.wav", Concat(ExpectedHeader(100, 8000), samples));

  CliResult result = Run("convert -o out cd/takes/bell.raw cd/takes/echo.wav");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(NamesIn(dir / "Out"), (std::vector<std::string>{"BELL.WAV", "ECHO.WAV"}));
  EXPECT_EQ(NamesIn(dir / "cd/takes"), (std::vector<std::string>{"bell.raw", "echo.wav"}));

  // Into its own directory by another spelling, a WAVE file still keeps its own name.
  ASSERT_EQ(Run("convert --output ./cd/../cd/takes cd/takes/echo.wav").status, 0);
  EXPECT_EQ(NamesIn(dir / "cd/takes"),
            (std::vector<std::string>{"ECH1.WAV", "bell.raw", "echo.wav"}));

  result = Run("convert --output nowhere cd/takes/bell.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.err,
      "quavermill-cli: cd/takes/bell.raw: File I/O Error: nowhere: No such file or directory\n");
}

TEST_F(CliTest, NoClobberLeavesAnExistingOutputAndSaysSo) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  WriteFile(dir / "gong.raw", PatternBytes(50));
  WriteFile(dir / "bell.wav", PatternBytes(7, 9));

  CliResult result = Run("convert --no-clobber bell.raw gong.raw");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "quavermill-cli: bell.raw: skipped: bell.wav exists\n");
  EXPECT_EQ(ReadFile(dir / "bell.wav"), PatternBytes(7, 9));
  EXPECT_EQ(fs::file_size(dir / "GONG.WAV"), 94u);

  result = Run("convert -n missing.raw bell.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"GONG.WAV", "bell.raw", "bell.wav", "gong.raw"}));
}

// Where neither a rename that refuses to replace nor a link is offered, the name is claimed by an
// exclusive create, which a name of any case spelling refuses there.
TEST_F(CliTest, NoClobberOnACaseFoldingFileSystemWritesNewOutputsAndKeepsOldOnes) {
  FatMount fat;
  if (!fat.IsMounted()) GTEST_SKIP() << "no FAT mount through FUSE here";
  WriteFile(fat.path() / "new.raw", PatternBytes(100, 1));
  WriteFile(fat.path() / "old.raw", PatternBytes(50, 2));
  WriteFile(fat.path() / "old.wav", PatternBytes(7, 3));

  CliResult result =
      Run(CliRun{.arguments = "convert -n -v new.raw old.raw", .directory = fat.path()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "'new.raw' -> 'NEW.WAV'\n");
  EXPECT_EQ(result.err, "quavermill-cli: old.raw: skipped: old.wav exists\n");
  EXPECT_EQ(ReadFile(fat.path() / "NEW.WAV"),
            Concat(ExpectedHeader(100, 22000), PatternBytes(100, 1)));
  EXPECT_EQ(ReadFile(fat.path() / "old.wav"), PatternBytes(7, 3));
  EXPECT_EQ(NamesIn(fat.path()),
            (std::vector<std::string>{"NEW.WAV", "new.raw", "old.raw", "old.wav"}));
}

// A link at the output may lead to a file to replace, never to a device or a FIFO: a file put in
// its place would do away with it.
TEST_F(CliTest, AnOutputLinkToAnythingButAFileIsNeverFollowedToAReplacement) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  bool device =
      RunningAsRoot() && ::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  for (const char* target : {"fifo", "null"}) {
    if (std::string_view(target) == "null" && !device) continue;
    SCOPED_TRACE(target);
    fs::remove(dir / "BELL.WAV");
    fs::create_symlink(target, dir / "BELL.WAV");
    struct stat before {};
    ::lstat((dir / target).c_str(), &before);

    CliResult result = Run("convert bell.raw");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quavermill-cli: bell.raw: File I/O Error: " + std::string(target) +
                              ": not a regular file\n");
    struct stat after {};
    ASSERT_EQ(::lstat((dir / target).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::read_symlink(dir / "BELL.WAV"), target);
  }
  std::vector<std::string> names{"BELL.WAV", "bell.raw", "fifo"};
  if (device) names.push_back("null");
  EXPECT_EQ(dir.Names(), names);
}

// Everything under a directory, by the path within it: each file's bytes and each link's target.
struct Tree {
  std::map<std::string, std::vector<std::byte>> files;
  std::map<std::string, fs::path> links;

  bool operator==(const Tree&) const = default;
};

std::string UpperCase(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      tree.links[name] = fs::read_symlink(entry.path());
    } else if (entry.is_regular_file()) {
      tree.files[name] = ReadFile(entry.path());
    }
  }
  return tree;
}

// Writes each of the files under root, its directory made first: the n-th holds
// `length + step * n` bytes of pattern n, behind a header where its name ends in ".wav".
void WriteSounds(const fs::path& root, const std::vector<std::string>& files, std::size_t length,
                 std::size_t step) {
  unsigned seed = 0;
  for (const std::string& file : files) {
    fs::create_directories((root / file).parent_path());
    ++seed;
    std::vector<std::byte> samples = PatternBytes(length + step * seed, seed);
    bool wave = UpperCase(file).find(".WAV") != std::string::npos;
    WriteFile(root / file, wave ? Concat(ExpectedHeader(samples.size(), 8000), samples) : samples);
  }
}

struct Refusal {
  std::string file;         // as named on the command line
  std::string destination;  // in the test's directory, as the program spells it
  std::string source;       // the one it would have replaced, as named
};
struct Output {
  std::string path;  // as it ends up on disk
  std::string from;  // the source's path on disk, before the command
};
struct OwnSourceCase {
  const char* name;
  std::vector<std::string> waves, raws;
  std::vector<std::pair<std::string, std::string>> links;  // link, target
  std::string arguments;
  std::vector<Refusal> refused;
  std::vector<Output> written;
  bool caseTwins =
      false;  // names that differ only in case, which a folding file system cannot hold
};
const OwnSourceCase kOwnSourceCases[] = {
    {"each take's guard name is the other take",
     {"take1.wav", "take2.wav"},
     {"gong.raw"},
     {},
     "convert -r 11000 take1.wav take2.wav gong.raw",
     {{"take1.wav", "TAKE2.WAV", "take2.wav"}, {"take2.wav", "TAKE1.WAV", "take1.wav"}},
     {{"GONG.WAV", "gong.raw"}}},
    {"a case twin of a source is another file where cases are told apart",
     {"take1.wav", "take2.wav", "TAKE2.WAV"},
     {},
     {},
     "convert -r 11000 take1.wav take2.wav",
     {{"take2.wav", "TAKE1.WAV", "take1.wav"}},
     {{"TAKE2.WAV", "take1.wav"}},
     true},
    {"the same, the other way round",
     {"take1.wav", "take2.wav"},
     {"gong.raw"},
     {},
     "convert -r 11000 gong.raw take2.wav take1.wav",
     {{"take2.wav", "TAKE1.WAV", "take1.wav"}, {"take1.wav", "TAKE2.WAV", "take2.wav"}},
     {{"GONG.WAV", "gong.raw"}}},
    {"a raw file's output is the user's own WAVE file",
     {"BELL.WAV"},
     {"bell.raw"},
     {},
     "convert -r 11000 bell.raw BELL.WAV",
     {{"bell.raw", "BELL.WAV", "BELL.WAV"}},
     {{"BEL1.WAV", "BELL.WAV"}}},
    {"the WAVE file spelled otherwise",
     {"BELL.WAV"},
     {"bell.raw"},
     {},
     "convert -r 11000 ./Bell.Wav bell.raw",
     {{"bell.raw", "BELL.WAV", "./Bell.Wav"}},
     {{"BEL1.WAV", "BELL.WAV"}}},
    {"into an output directory that holds a source",
     {"out/bell.wav"},
     {"bell.raw"},
     {},
     "convert -r 11000 -o out bell.raw out/bell.wav",
     {{"bell.raw", "out/BELL.WAV", "out/bell.wav"}},
     {{"out/BEL1.WAV", "out/bell.wav"}}},
    {"the output is a link to a source",
     {},
     {"bell.raw", "store/take.raw"},
     {{"BELL.WAV", "store/take.raw"}},
     "convert -r 11000 bell.raw store/take.raw",
     {{"bell.raw", "BELL.WAV", "store/take.raw"}},
     {{"store/TAKE.WAV", "store/take.raw"}}},
    {"a source named through a link",
     {"BELL.WAV"},
     {"bell.raw"},
     {{"echo.wav", "BELL.WAV"}},
     "convert -r 11000 bell.raw echo.wav",
     {{"bell.raw", "BELL.WAV", "echo.wav"}},
     {{"ECH1.WAV", "BELL.WAV"}}},
    // One file into its own name is not a batch of two: its guard name is written, whatever it
    // holds.
    {"a single take still replaces its guard name",
     {"take1.wav", "take2.wav"},
     {},
     {},
     "convert -r 11000 take1.wav",
     {},
     {{"take2.wav", "take1.wav"}}},
};

// One convert command never replaces a file it reads, before or after reading it, however the
// file is reached; the rest of the command is still done. Each case is made afresh in `root`. On a
// file system that folds case (and holds no links), a file put in place of another may take its
// own spelling of the name, so the names are compared in upper case there.
void CliTest::ExpectOwnSourcesKept(const fs::path& root, bool foldsCase) {
  auto seen = [&](Tree tree) {
    if (!foldsCase) return tree;
    Tree folded;
    for (auto& [name, bytes] : tree.files) folded.files[UpperCase(name)] = std::move(bytes);
    return folded;
  };
  unsigned seed = 0;
  for (const OwnSourceCase& c : kOwnSourceCases) {
    if ((!c.links.empty() || c.caseTwins) && foldsCase) continue;
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    fs::create_directories(root / "out");
    fs::create_directories(root / "store");
    for (const std::string& wave : c.waves) {
      WriteFile(root / wave, Concat(ExpectedHeader(60, 8000), PatternBytes(60, ++seed)));
    }
    for (const std::string& raw : c.raws) WriteFile(root / raw, PatternBytes(70, ++seed));
    for (const auto& [link, target] : c.links) fs::create_symlink(root / target, root / link);
    Tree before = Snapshot(root);

    CliResult result = Run(CliRun{.arguments = c.arguments, .directory = root});

    std::string reports;
    for (const Refusal& refusal : c.refused) {
      reports += "quavermill-cli: " + refusal.file + ": File I/O Error: writing " +
                 refusal.destination + " would replace " + refusal.source +
                 ", a source of this command\n";
    }
    EXPECT_EQ(result.err, reports);
    EXPECT_EQ(result.status, c.refused.empty() ? 0 : 1);
    Tree expected = before;
    for (const Output& output : c.written) {
      std::vector<std::byte> source = before.files.at(output.from);
      if (output.from.find(".wav") != std::string::npos ||
          output.from.find(".WAV") != std::string::npos) {
        source.erase(source.begin(), source.begin() + 44);
      }
      expected.files[output.path] = Concat(ExpectedHeader(source.size(), 11000), source);
    }
    EXPECT_EQ(seen(Snapshot(root)), seen(expected));
  }
}

TEST_F(CliTest, ABatchNeverReplacesItsOwnSources) { ExpectOwnSourcesKept(dir.path(), false); }

// There every spelling of a name opens the one file, each with an inode number of its own; FAT
// holds no links.
TEST_F(CliTest, ABatchNeverReplacesItsOwnSourcesOnACaseFoldingFileSystem) {
  FatMount fat;
  if (!fat.IsMounted()) GTEST_SKIP() << "no FAT mount through FUSE here";
  ExpectOwnSourcesKept(fat.path(), true);
}

struct OwnOutputCase {
  const char* name;
  std::vector<std::string> files;  // a ".wav" one behind a header
  std::string arguments;
  std::string out, err;
  std::vector<Output> written;
};
const OwnOutputCase kOwnOutputCases[] = {
    {"two sources of one output in their directory",
     {"bell.raw", "bell.snd", "gong.raw"},
     "bell.raw bell.snd gong.raw",
     "'bell.raw' -> 'BELL.WAV'\n'gong.raw' -> 'GONG.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'BELL.WAV' with 'bell.snd'\n",
     {{"BELL.WAV", "bell.raw"}, {"GONG.WAV", "gong.raw"}}},
    {"two sources of one name into one output directory",
     {"a/x.raw", "b/x.raw"},
     "-o out a/x.raw b/x.raw",
     "'a/x.raw' -> 'out/X.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'out/X.WAV' with 'b/x.raw'\n",
     {{"out/X.WAV", "a/x.raw"}}},
    {"an earlier output replaced once, not twice",
     {"bell.raw", "bell.snd", "BELL.WAV"},
     "bell.snd bell.raw",
     "'bell.snd' -> 'BELL.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'BELL.WAV' with 'bell.raw'\n",
     {{"BELL.WAV", "bell.snd"}}},
    {"a guard name that another source's output took",
     {"take1.wav", "take2.raw"},
     "take1.wav take2.raw",
     "'take1.wav' -> 'TAKE2.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'TAKE2.WAV' with 'take2.raw'\n",
     {{"TAKE2.WAV", "take1.wav"}}},
    {"the directory spelled otherwise",
     {"a/bell.raw", "a/bell.snd"},
     "a/bell.raw A/Bell.Snd",
     "'a/bell.raw' -> 'a/BELL.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'A/BELL.WAV' with 'A/Bell.Snd'\n",
     {{"a/BELL.WAV", "a/bell.raw"}}},
    {"the output directory spelled otherwise",
     {"a/x.raw", "b/X.RAW"},
     "-o OUT a/x.raw b/X.RAW",
     "'a/x.raw' -> 'OUT/X.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'OUT/X.WAV' with 'b/X.RAW'\n",
     {{"out/X.WAV", "a/x.raw"}}},
    {"a repeated source is still converted once, and no-clobber still skips",
     {"bell.raw", "bell.snd"},
     "-n bell.raw ./bell.raw bell.snd",
     "'bell.raw' -> 'BELL.WAV'\n",
     "quavermill-cli: warning: source file './bell.raw' specified more than once\n"
     "quavermill-cli: bell.snd: skipped: BELL.WAV exists\n",
     {{"BELL.WAV", "bell.raw"}}},
};

// A later FILE whose output an earlier one of the command wrote is refused in cp's words, and the
// first output is kept: two outputs reported where one survived would be a failure told as a
// success. The rest of the batch goes on, and a dry run says the same. Each case is made afresh in
// `root`; on a file system that folds case, any spelling of the output is that output, and names
// are compared in upper case.
void CliTest::ExpectOwnOutputsKept(const fs::path& root, bool foldsCase) {
  auto seen = [&](Tree tree) {
    if (!foldsCase) return tree;
    Tree folded;
    for (auto& [name, bytes] : tree.files) folded.files[UpperCase(name)] = std::move(bytes);
    return folded;
  };
  for (const OwnOutputCase& c : kOwnOutputCases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    fs::create_directories(root / "out");
    WriteSounds(root, c.files, 50, 10);
    Tree before = Snapshot(root);

    CliResult dry = Run(CliRun{.arguments = "convert --dry-run " + c.arguments, .directory = root});
    EXPECT_EQ(seen(Snapshot(root)), seen(before));
    CliResult result = Run(CliRun{.arguments = "convert -v " + c.arguments, .directory = root});

    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.err.find("just-created") == std::string::npos ? 0 : 1);
    EXPECT_EQ(dry.out, result.out);
    EXPECT_EQ(dry.err, result.err);
    EXPECT_EQ(dry.status, result.status);
    Tree expected = before;
    for (const Output& output : c.written) {
      std::vector<std::byte> source = before.files.at(output.from);
      if (UpperCase(output.from).find(".WAV") != std::string::npos) {
        source.erase(source.begin(), source.begin() + 44);
      }
      expected.files[output.path] = Concat(ExpectedHeader(source.size(), 22000), source);
    }
    EXPECT_EQ(seen(Snapshot(root)), seen(expected));
  }
}

TEST_F(CliTest, ABatchNeverOverwritesAnOutputItWrote) {
  TempDir root;
  ExpectOwnOutputsKept(root.path(), false);
}

// There every spelling of the output's name opens the one entry, each with an inode number of its
// own.
TEST_F(CliTest, ABatchNeverOverwritesAnOutputItWroteOnACaseFoldingFileSystem) {
  FatMount fat;
  if (!fat.IsMounted()) GTEST_SKIP() << "no FAT mount through FUSE here";
  ExpectOwnOutputsKept(fat.path(), true);
}

// Each failure says why, as coreutils does: the message, the path that failed where it is not the
// FILE, and the system's reason; and the failure takes nothing away that was there.
TEST_F(CliTest, FailuresSayWhyAndLoseNothing) {
  // Apart, so that the test's own tree can be read whole by any user.
  TempDir apart;
  fs::create_directories(apart / "locked/sub");
  WriteFile(apart / "locked/a.raw", PatternBytes(10));
  fs::permissions(apart / "locked", fs::perms::owner_write);
  struct Case {
    const char* name;
    std::string arguments;
    std::string err;  // all of standard error
    std::optional<rlim_t> fileSizeLimit = {};
    bool needsPermissions = false;  // root may write and read anything
  };
  const Case cases[] = {
      {"a missing output directory", "convert -o nowhere bell.raw",
       "quavermill-cli: bell.raw: File I/O Error: nowhere: No such file or directory\n"},
      {"a read-only output directory",
       "convert -o sealed/ bell.raw",
       "quavermill-cli: bell.raw: File I/O Error: sealed: Permission denied\n",
       {},
       true},
      {"an unreadable source",
       "convert " + (apart / "secret.raw").string(),
       "quavermill-cli: " + (apart / "secret.raw").string() +
           ": Unable to Open Sound File: Permission denied\n",
       {},
       true},
      {"a full disk, the samples moved by the kernel", "convert big.raw",
       "quavermill-cli: big.raw: File I/O Error: BIG.WAV: File too large\n", 100000},
      {"a full disk, the samples copied through a block", "convert takes/mid.raw",
       "quavermill-cli: takes/mid.raw: File I/O Error: takes/MID.WAV: File too large\n", 20000},
      {"an output that is a directory", "convert -o ./takes bell.raw",
       "quavermill-cli: bell.raw: File I/O Error: ./takes/BELL.WAV: Is a directory\n"},
      {"a name and a directory with a newline", "convert -o 'new\nout' 'a\nb.raw'",
       "quavermill-cli: 'a'$'\\n''b.raw': File I/O Error: 'new'$'\\n''out': No such file or "
       "directory\n"},
      {"a missing source", "convert missing.raw",
       "quavermill-cli: missing.raw: Unable to Open Sound File: No such file or directory\n"},
      {"a directory for a source", "convert takes",
       "quavermill-cli: takes: Unable to Open Sound File: Is a directory\n"},
      // The reason is the one of the step that failed, after a name found in another case.
      {"a source under a file spelled otherwise", "convert BELL.RAW/x.raw",
       "quavermill-cli: BELL.RAW/x.raw: Unable to Open Sound File: Not a directory\n"},
      {"an output directory under a file spelled otherwise", "convert -o BELL.RAW/sub bell.raw",
       "quavermill-cli: bell.raw: File I/O Error: BELL.RAW/sub: Not a directory\n"},
      {"a source in a directory spelled otherwise that may not be searched",
       "convert " + (apart.path() / "LOCKED/a.raw").string(),
       "quavermill-cli: " + (apart.path() / "LOCKED/a.raw").string() +
           ": Unable to Open Sound File: Permission denied\n",
       {},
       true},
      {"an output directory spelled otherwise that may not be searched",
       "convert -o " + (apart.path() / "LOCKED/sub").string() + " bell.raw",
       "quavermill-cli: bell.raw: File I/O Error: " + (apart.path() / "LOCKED/sub").string() +
           ": Permission denied\n",
       {},
       true},
  };
  WriteFile(dir / "bell.raw", PatternBytes(100, 1));
  WriteFile(dir / "a\nb.raw", PatternBytes(100, 2));
  WriteFile(dir / "big.raw", PatternBytes(200000, 3));
  WriteFile(dir / "BIG.WAV", PatternBytes(7, 4));
  WriteFile(apart / "secret.raw", PatternBytes(100, 5));
  fs::permissions(apart / "secret.raw", fs::perms::none);
  fs::create_directories(dir / "takes/BELL.WAV");
  WriteFile(dir / "takes/mid.raw", PatternBytes(50000, 6));
  WriteFile(dir / "takes/MID.WAV", PatternBytes(9, 7));
  fs::create_directory(dir / "sealed");
  fs::permissions(dir / "sealed", fs::perms::owner_read | fs::perms::owner_exec);
  Tree before = Snapshot(dir.path());
  std::vector<std::string> names = dir.Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && RunningAsRoot()) continue;
    CliResult result = Run(CliRun{.arguments = c.arguments, .fileSizeLimit = c.fileSizeLimit});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(dir.Names(), names);
  }
  fs::permissions(dir / "sealed", fs::perms::owner_all);
  fs::permissions(apart / "locked", fs::perms::owner_all);
  EXPECT_EQ(ReadFile(apart / "locked/a.raw"), PatternBytes(10));
}

// -v names each file written as cp -v does, the output within its directory as the user named
// that; a failure and a skip are reported as without it, and print nothing more.
TEST_F(CliTest, VerboseNamesEachFileWrittenAsCpDoes) {
  fs::create_directories(dir / "takes");
  fs::create_directories(dir / "out");
  WriteFile(dir / "bell.raw", PatternBytes(100, 1));
  WriteFile(dir / "takes/gong.raw", PatternBytes(100, 2));
  WriteFile(dir / "echo.wav", Concat(ExpectedHeader(100, 8000), PatternBytes(100, 3)));
  WriteFile(dir / "drum.raw", PatternBytes(100, 4));
  WriteFile(dir / "drum.wav", PatternBytes(9, 5));

  CliResult result = Run("convert -v bell.raw takes/gong.raw missing.raw echo.wav drum.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "'bell.raw' -> 'BELL.WAV'\n"
            "'takes/gong.raw' -> 'takes/GONG.WAV'\n"
            "'echo.wav' -> 'ECH1.WAV'\n"
            "'drum.raw' -> 'drum.wav'\n");
  EXPECT_EQ(result.err,
            "quavermill-cli: missing.raw: Unable to Open Sound File: No such file or directory\n");
  EXPECT_EQ(fs::file_size(dir / "drum.wav"), 144u);

  EXPECT_EQ(Run("convert --verbose -o out/ bell.raw").out, "'bell.raw' -> 'out/BELL.WAV'\n");
  result = Run("convert -vn -o out bell.raw takes/gong.raw");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "'takes/gong.raw' -> 'out/GONG.WAV'\n");
  EXPECT_EQ(result.err, "quavermill-cli: bell.raw: skipped: out/BELL.WAV exists\n");

  // Written all the same where its name cannot be printed, but that is a failure.
  fs::remove(dir / "BELL.WAV");
  result = Run(CliRun{.arguments = "convert -v bell.raw", .standardOutput = "/dev/full"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "quavermill-cli: cannot write to standard output: No space left on device\n");
  EXPECT_EQ(fs::file_size(dir / "BELL.WAV"), 144u);
}

// Names are quoted as GNU ls and cp quote them, so that each can be pasted back into a shell.
TEST_F(CliTest, VerboseQuotesNamesAsCpDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"it's.raw", R"("it's.raw" -> "IT'S.WAV")"},
      {"a\nb.raw", R"('a'$'\n''b.raw' -> 'A'$'\n''B.WAV')"},
      {"\x01z.raw", R"(''$'\001''z.raw' -> ''$'\001''Z.WAV')"},
      {"x'\ty.raw", R"('x'\'''$'\t''y.raw' -> 'X'\'''$'\t''Y.WAV')"},
      {"sp ace.raw", R"('sp ace.raw' -> 'SP ACE.WAV')"},
  };
  std::string arguments = "convert -v", expected;
  for (const auto& [name, line] : cases) {
    WriteFile(dir / name, PatternBytes(10));
    // Each name is reached by a pattern of its own, which the shell expands to it.
    std::string pattern = name;
    std::replace_if(
        pattern.begin(), pattern.end(), [](char c) { return !std::isalnum(c) && c != '.'; }, '?');
    arguments += " " + pattern;
    expected += std::string(line) + "\n";
  }
  CliResult result = Run(arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, expected);
}

}  // namespace

// A name is printed as it is only where none of its bytes could act on a terminal: C1 controls
// (CSI, U+009B, which many terminals obey as ESC [) and bytes that belong to no UTF-8 character are
// escaped as ls --quoting-style=shell-escape escapes them, as C0 controls already were, while any
// other character stays for the reader to see.
namespace {

// One word for the test's /bin/sh, whatever the bytes of the name.
std::string ShellWord(const std::string& name) {
  std::string word = "'";
  for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

TEST_F(CliTest, VerboseEscapesWhatCouldActOnATerminalAsLsDoes) {
  struct Case {
    const char* name;
    std::string file;
    std::string output;  // the file written beside it
    std::string line;    // what -v prints for it
  };
  const Case cases[] = {
      {"CSI, a C1 control in UTF-8", "\xc2\x9b.raw", "\xc2\x9b.WAV",
       R"(''$'\302\233''.raw' -> ''$'\302\233''.WAV')"},
      {"CSI as one stray byte", "a\233b.raw", "A\233B.WAV",
       R"('a'$'\233''b.raw' -> 'A'$'\233''B.WAV')"},
      {"a lead byte that nothing continues", "x\xc3.raw", "X\xc3.WAV",
       R"('x'$'\303''.raw' -> 'X'$'\303''.WAV')"},
      {"an overlong slash", "\xc0\xaf.raw", "\xc0\xaf.WAV",
       R"(''$'\300\257''.raw' -> ''$'\300\257''.WAV')"},
      {"a surrogate, which UTF-8 cannot hold", "\xed\xa0\x80.raw", "\xed\xa0\x80.WAV",
       R"(''$'\355\240\200''.raw' -> ''$'\355\240\200''.WAV')"},
      {"a code point past U+10FFFF", "\xf4\x90\x80\x80.raw", "\xf4\x90\x80\x80.WAV",
       R"(''$'\364\220\200\200''.raw' -> ''$'\364\220\200\200''.WAV')"},
      {"the last C1 control, then a no-break space that stays", "\xc2\x9f\xc2\xa0.raw",
       "\xc2\x9f\xc2\xa0.WAV", "''$'\\302\\237''\xc2\xa0.raw' -> ''$'\\302\\237''\xc2\xa0.WAV'"},
      {"a letter outside ASCII", "é.raw", "é.WAV", "'é.raw' -> 'é.WAV'"},
      {"a character of four bytes", "\xf0\x9f\x8e\xb5.raw", "\xf0\x9f\x8e\xb5.WAV",
       "'\xf0\x9f\x8e\xb5.raw' -> '\xf0\x9f\x8e\xb5.WAV'"},
      {"a letter outside ASCII and a quote", "é'q.raw", "é'Q.WAV", R"("é'q.raw" -> "é'Q.WAV")"},
      {"a quote and CSI", "q'\xc2\x9bz.raw", "Q'\xc2\x9bZ.WAV",
       R"('q'\'''$'\302\233''z.raw' -> 'Q'\'''$'\302\233''Z.WAV')"},
  };
  std::string arguments = "convert -v --", expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    WriteFile(dir / cases[i].file, PatternBytes(20, static_cast<unsigned>(i)));
    // Appended piece by piece, as Numbered builds its names.
    arguments.append(" ").append(ShellWord(cases[i].file));
    expected += cases[i].line + "\n";
  }
  CliResult result = Run(arguments);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, expected);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(ReadFile(dir / cases[i].output),
              Concat(ExpectedHeader(20, 22000), PatternBytes(20, static_cast<unsigned>(i))));
  }
}

TEST_F(CliTest, FailuresEscapeWhatCouldActOnATerminalAndShowAnEmptyName) {
  WriteFile(dir / "bell.raw", PatternBytes(100, 1));
  WriteFile(dir / "\xc2\x9b.raw", PatternBytes(100, 2));
  WriteFile(dir / "\xc2\x9b.WAV", PatternBytes(9, 3));
  struct Case {
    const char* name;
    std::string arguments;
    std::string err;  // all of standard error
    int status = 1;
  };
  const Case cases[] = {
      {"a missing FILE with CSI", "convert " + ShellWord("gone\xc2\x9b.raw"),
       "quavermill-cli: 'gone'$'\\302\\233''.raw': Unable to Open Sound File: No such file or "
       "directory\n"},
      {"a missing FILE with a stray byte", "play " + ShellWord("\xff.raw"),
       "quavermill-cli: ''$'\\377''.raw': Unable to Open Sound File: No such file or directory\n"},
      {"a missing output directory with CSI",
       "convert -o " + ShellWord("new\xc2\x9b") + " bell.raw",
       "quavermill-cli: bell.raw: File I/O Error: 'new'$'\\302\\233': No such file or directory\n"},
      {"an output kept by --no-clobber", "convert -n " + ShellWord("\xc2\x9b.raw"),
       "quavermill-cli: ''$'\\302\\233''.raw': skipped: ''$'\\302\\233''.WAV' exists\n", 0},
  };
  Tree before = Snapshot(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }

  CliResult result = Run("convert '' bell.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "quavermill-cli: '': Unable to Open Sound File: No such file or directory\n");
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(100, 22000), PatternBytes(100, 1)));
}

// Built piece by piece: GCC 12 at -O3 takes "x" + std::to_string(i) for an overlapping copy.
std::string Numbered(const char* prefix, int i, const char* suffix) {
  return std::string(prefix).append(std::to_string(i)).append(suffix);
}

// A batch beside another program busy in its directory, and one that the kernel gives no notices of
// changes (a user whose inotify instances other programs hold, here a user namespace allowed none),
// writes every output right: an entry that stood before the batch in another case is found and
// replaced; one that the other program makes meanwhile at an output's name in another case is
// either found and replaced or left as it was beside the output, never replaced unseen.
TEST_F(CliTest, ABatchBesideABusyProgramOrWithoutNoticesWritesEveryOutput) {
  struct Case {
    const char* name;
    bool busy;
    bool withoutNotices;
  };
  const Case cases[] = {
      {"beside a busy program", true, false},
      {"without notices", false, true},
      {"without notices, beside a busy program", true, true},
  };
  const std::string withoutNotices =
      "unshare --user --map-root-user sh -c "
      "'echo 0 >/proc/sys/user/max_inotify_instances && exec \"$0\" \"$@\"' ";
  bool namespaces = std::system((withoutNotices + "true").c_str()) == 0;
  constexpr int kFiles = 400;
  std::vector<std::vector<std::byte>> samples;
  std::string names;
  for (int i = 0; i < kFiles; ++i) {
    samples.push_back(
        PatternBytes(20 + static_cast<std::size_t>(i % 13), static_cast<unsigned>(i)));
    WriteFile(dir / Numbered("s", i, ".raw"), samples.back());
    names.append(" ").append(Numbered("s", i, ".raw"));
  }
  auto converted = [&](int i) {
    const std::vector<std::byte>& bytes = samples[static_cast<std::size_t>(i)];
    return Concat(ExpectedHeader(static_cast<std::uint32_t>(bytes.size()), 22000), bytes);
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withoutNotices && !namespaces) {
      skipped = true;
      continue;
    }
    for (const std::string& name : dir.Names()) {
      if (!name.ends_with(".raw")) fs::remove(dir / name);
    }
    WriteFile(dir / "s7.wav", PatternBytes(5));
    std::string command = "cd '" + dir.path().string() + "' && exec " +
                          (c.withoutNotices ? withoutNotices : "") + "'" + QUAVERMILL_CLI +
                          "' convert" + names + " >'" + (logs / "out").string() + "' 2>'" +
                          (logs / "err").string() + "'";
    CliResult result;
    {
      // Once the batch has written its first output, the other program makes two entries of
      // its own at outputs' names, only where nothing stands yet ("x").
      std::optional<BusyDirectory> busy;
      bool made = false;
      auto makeItsOwn = [&] {
        if (made || !fs::exists(dir / "S0.WAV")) return;
        for (const char* name : {"s390.wav", "S395.WAV"}) {
          if (std::FILE* file = std::fopen((dir / name).c_str(), "wx")) {
            std::fputs("theirs", file);
            std::fclose(file);
          }
        }
        made = true;
      };
      if (c.busy) busy.emplace(dir.path(), std::chrono::microseconds{}, makeItsOwn);
      pid_t pid = ::fork();
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      result = Finish(pid);
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");

    std::vector<std::string> expected;
    for (int i = 0; i < kFiles; ++i) {
      std::string source = Numbered("s", i, ".raw");
      std::string output = i == 7 ? "s7.wav" : Numbered("S", i, ".WAV");
      // Made meanwhile, and either found or not: never both replaced and written beside.
      if (i == 390 && fs::exists(dir / "s390.wav")) {
        if (fs::exists(dir / output)) {
          EXPECT_EQ(ReadText(dir / "s390.wav"), "theirs");
          expected.push_back("s390.wav");
        } else {
          output = "s390.wav";
        }
      }
      EXPECT_EQ(ReadFile(dir / output), converted(i)) << output;
      expected.insert(expected.end(), {source, output});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Names(), expected);
  }
  if (skipped) GTEST_SKIP() << "no user namespace to run the tool without notices in";
}

// What getopt found, in the words of GNU's own tools, with this tool's pointer to --help; the
// full name of the option where the typed one stands for it, the typed one where it stands for
// none or several.
TEST_F(CliTest, OptionMisuseIsToldAsGnuToolsTellIt) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  struct Case {
    const char* name;
    const char* arguments;
    const char* reason;
  };
  const Case cases[] = {
      {"ambiguous", "convert --v bell.raw",
       "option '--v' is ambiguous; possibilities: '--verbose' '--version'"},
      {"ambiguous with a value", "convert --ver=1 bell.raw",
       "option '--ver=1' is ambiguous; possibilities: '--verbose' '--version'"},
      {"a value not allowed", "convert --signed=yes bell.raw",
       "option '--signed' doesn't allow an argument"},
      {"a value not allowed, abbreviated", "convert --dry=no bell.raw",
       "option '--dry-run' doesn't allow an argument"},
      {"a value missing", "convert bell.raw --out", "option '--output' requires an argument"},
      {"a short option's value missing", "convert bell.raw -sr",
       "option requires an argument -- 'r'"},
      {"unknown", "convert --bogus=3 bell.raw", "unrecognized option '--bogus=3'"},
      {"an unknown short option", "convert -sx bell.raw", "invalid option -- 'x'"},
      {"an unknown short option that could act on a terminal", "convert '-\x1b' bell.raw",
       "invalid option -- ''$'\\033'"},
      {"the options of convert given to play", "play --dry-run bell.raw",
       "--output, --no-clobber, --verbose and --dry-run are for convert"},
      {"progress asked of play", "play --progress bell.raw", "--progress is for convert"},
  };
  for (const Case& c : cases) {
    CliResult result = Run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.name;
    EXPECT_EQ(result.err, std::string("quavermill-cli: ") + c.reason + "\n" + kTryHelp) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"bell.raw"});
}

// A source named again, by another spelling, "./" or a link to its directory, is converted once, as
// cp copies it once, and the repeat is told in cp's words; that is no failure, since all that was
// asked is done. Another name of the file (a hard link) makes another output and is converted.
TEST_F(CliTest, AFileNamedTwiceIsConvertedOnce) {
  std::vector<std::byte> bell = PatternBytes(100, 1);
  WriteFile(dir / "bell.raw", bell);
  fs::create_hard_link(dir / "bell.raw", dir / "echo.raw");
  fs::create_directory(dir / "takes");
  fs::create_directory_symlink("takes", dir / "via");
  WriteFile(dir / "takes/gong.raw", PatternBytes(50, 2));

  CliResult result =
      Run("convert -v bell.raw ./bell.raw BELL.RAW takes/gong.raw via/gong.raw echo.raw ../" +
          dir.path().filename().string() + "/bell.raw");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "'bell.raw' -> 'BELL.WAV'\n"
            "'takes/gong.raw' -> 'takes/GONG.WAV'\n"
            "'echo.raw' -> 'ECHO.WAV'\n");
  std::string repeats;
  for (std::string file :
       std::vector<std::string>{"./bell.raw", "BELL.RAW", "via/gong.raw",
                                "../" + dir.path().filename().string() + "/bell.raw"}) {
    repeats += "quavermill-cli: warning: source file '" + file + "' specified more than once\n";
  }
  EXPECT_EQ(result.err, repeats);
  EXPECT_EQ(ReadFile(dir / "BELL.WAV"), Concat(ExpectedHeader(100, 22000), bell));
  EXPECT_EQ(ReadFile(dir / "ECHO.WAV"), ReadFile(dir / "BELL.WAV"));

  // Not found the first time, it is not found the second: each is told.
  result = Run("convert missing.raw ./missing.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.err,
      "quavermill-cli: missing.raw: Unable to Open Sound File: No such file or directory\n"
      "quavermill-cli: ./missing.raw: Unable to Open Sound File: No such file or directory\n");

  // A hard link whose name differs only in case is the same file, where cases are told apart; it
  // is no sign that the directory folds case.
  WriteFile(dir / "take.raw", PatternBytes(30, 3));
  fs::create_hard_link(dir / "take.raw", dir / "TAKE.RAW");
  result = Run("convert take.raw tAkE.rAw");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "quavermill-cli: warning: source file 'tAkE.rAw' specified more than once\n");
  EXPECT_EQ(ReadFile(dir / "TAKE.WAV"), Concat(ExpectedHeader(30, 22000), PatternBytes(30, 3)));
}

// There each spelling opens the one file with an inode number of its own.
TEST_F(CliTest, AFileNamedTwiceOnACaseFoldingFileSystemIsConvertedOnce) {
  FatMount fat;
  if (!fat.IsMounted()) GTEST_SKIP() << "no FAT mount through FUSE here";
  WriteFile(fat.path() / "bell.raw", PatternBytes(100, 1));

  CliResult result =
      Run(CliRun{.arguments = "convert -v bell.raw BELL.RAW", .directory = fat.path()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "'bell.raw' -> 'BELL.WAV'\n");
  EXPECT_EQ(result.err,
            "quavermill-cli: warning: source file 'BELL.RAW' specified more than once\n");
  EXPECT_EQ(fs::file_size(fat.path() / "BELL.WAV"), 144u);
}

struct ThreadedBatchCase {
  const char* name;
  std::vector<std::string> files;                          // a ".wav" one behind a header
  std::vector<std::pair<std::string, std::string>> links;  // link, target
  std::string arguments;
  std::string out, err;
  int status;
};
const ThreadedBatchCase kThreadedBatchCases[] = {
    {"failures and successes told in the order of the FILEs",
     {"a.raw", "c.raw", "e.raw", "dir/x.raw"},
     {},
     "a.raw b.raw c.raw dir d.raw e.raw dir/x.raw",
     "'a.raw' -> 'A.WAV'\n'c.raw' -> 'C.WAV'\n'e.raw' -> 'E.WAV'\n'dir/x.raw' -> 'dir/X.WAV'\n",
     "quavermill-cli: b.raw: Unable to Open Sound File: No such file or directory\n"
     "quavermill-cli: dir: Unable to Open Sound File: Is a directory\n"
     "quavermill-cli: d.raw: Unable to Open Sound File: No such file or directory\n",
     1},
    {"each FILE reads the output that the one before it wrote",
     {"take.wav"},
     {},
     "take.wav TAK1.WAV tak2.wav TAK1.WAV",
     "'take.wav' -> 'TAK1.WAV'\n'TAK1.WAV' -> 'TAK2.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'TAK1.WAV' with 'tak2.wav'\n"
     "quavermill-cli: warning: source file 'TAK1.WAV' specified more than once\n",
     1},
    {"a link to an output not yet written",
     {"bell.raw"},
     {{"echo.wav", "BELL.WAV"}},
     "bell.raw echo.wav",
     "'bell.raw' -> 'BELL.WAV'\n'echo.wav' -> 'ECH1.WAV'\n",
     "",
     0},
    {"an output written twice, a repeat, no-clobber and a source kept",
     {"bell.raw", "bell.snd", "gong.raw", "GONG.WAV", "keep.raw", "KEEP.WAV"},
     {},
     "-n bell.raw ./bell.raw bell.snd gong.raw keep.raw",
     "'bell.raw' -> 'BELL.WAV'\n",
     "quavermill-cli: warning: source file './bell.raw' specified more than once\n"
     "quavermill-cli: bell.snd: skipped: BELL.WAV exists\n"
     "quavermill-cli: gong.raw: skipped: GONG.WAV exists\n"
     "quavermill-cli: keep.raw: skipped: KEEP.WAV exists\n",
     0},
    {"an output written twice into one directory, and a source that an output would replace",
     {"a/x.raw", "b/x.raw", "c/y.raw", "out/Y.WAV"},
     {},
     "-o out a/x.raw b/x.raw c/y.raw out/Y.WAV",
     "'a/x.raw' -> 'out/X.WAV'\n'out/Y.WAV' -> 'out/1.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'out/X.WAV' with 'b/x.raw'\n"
     "quavermill-cli: c/y.raw: File I/O Error: writing out/Y.WAV would replace out/Y.WAV, a "
     "source of this command\n",
     1},
    {"a guard name that an earlier output took",
     {"take1.wav", "take2.raw", "bell.raw"},
     {},
     "bell.raw take1.wav take2.raw",
     "'bell.raw' -> 'BELL.WAV'\n'take1.wav' -> 'TAKE2.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'TAKE2.WAV' with 'take2.raw'\n",
     1},
    {"an output link that leads to an output written before",
     {"bell.raw", "gong.raw"},
     {{"GONG.WAV", "BELL.WAV"}},
     "bell.raw gong.raw",
     "'bell.raw' -> 'BELL.WAV'\n",
     "quavermill-cli: will not overwrite just-created 'GONG.WAV' with 'gong.raw'\n",
     1},
};

// On one thread and on eight, a batch tells the same lines in the order of its FILEs, ends with
// the same status and leaves the same files, from the same rules: a FILE that an earlier one
// writes is read once it is written, however it is named.
TEST_F(CliTest, ABatchOnThreadsTellsAndDoesWhatOneThreadDoes) {
  TempDir root;
  for (const ThreadedBatchCase& c : kThreadedBatchCases) {
    SCOPED_TRACE(c.name);
    std::optional<Tree> oneThreads;
    for (const char* jobs : {"1", "8"}) {
      SCOPED_TRACE(jobs);
      for (const auto& entry : fs::directory_iterator(root.path())) fs::remove_all(entry.path());
      fs::create_directories(root / "out");
      fs::create_directories(root / "dir");
      WriteSounds(root.path(), c.files, 100, 10);
      for (const auto& [link, target] : c.links) fs::create_symlink(target, root / link);

      CliResult result =
          Run(CliRun{.arguments = std::string("convert -v -j ") + jobs + " " + c.arguments,
                     .directory = root.path()});
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.status, c.status);
      if (oneThreads) {
        EXPECT_EQ(Snapshot(root.path()), *oneThreads);
      } else {
        oneThreads = Snapshot(root.path());
      }
    }
  }
}

// A batch much longer than the files that wait to be written at once, its failures among them.
TEST_F(CliTest, ALongBatchOnThreadsTellsEveryFileInOrder) {
  std::string arguments = "convert -v -j 8";
  std::string out, err;
  for (int i = 0; i < 300; ++i) {
    // Built piece by piece: GCC 12 at -O3 takes "f" + a temporary string for an overlapping copy.
    std::string name = std::string("f").append(std::to_string(i)).append(".raw");
    arguments.append(" ").append(name);
    if (i % 7 == 3) {
      err += "quavermill-cli: " + name + ": Unable to Open Sound File: No such file or directory\n";
      continue;
    }
    WriteFile(dir / name, PatternBytes(static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    out += "'" + name + "' -> 'F" + std::to_string(i) + ".WAV'\n";
  }
  CliResult result = Run(arguments);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadFile(dir / "F299.WAV"), Concat(ExpectedHeader(299, 22000), PatternBytes(299, 299)));
}

// Every entry under a root, directories and hidden parts among them: a file by its bytes, a link
// by its target.
std::map<std::string, std::string> Entries(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "/";
    } else {
      std::vector<std::byte> bytes = ReadFile(entry.path());
      entries[name] = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return entries;
}

struct DryRunCase {
  const char* name;
  std::vector<std::string> files;  // each of 100 bytes, a ".wav" one behind a header
  std::string arguments;
  std::string out;
  std::string err;
  int status;
};

const DryRunCase kDryRunCases[] = {
    {"new outputs",
     {"bell.raw", "takes/take.v2.raw"},
     "bell.raw takes/take.v2.raw",
     "'bell.raw' -> 'BELL.WAV'\n'takes/take.v2.raw' -> 'takes/TAKE.V2.WAV'\n",
     "",
     0},
    {"a replaced output, by the name it has",
     {"bell.raw", "bell.wav"},
     "bell.raw",
     "'bell.raw' -> 'bell.wav'\n",
     "",
     0},
    {"a WAVE file into its own name",
     {"BELL.WAV"},
     "BELL.WAV",
     "'BELL.WAV' -> 'BEL1.WAV'\n",
     "",
     0},
    {"--no-clobber",
     {"bell.raw", "BELL.WAV", "gong.raw"},
     "-n bell.raw gong.raw",
     "'gong.raw' -> 'GONG.WAV'\n",
     "quavermill-cli: bell.raw: skipped: BELL.WAV exists\n",
     0},
    {"--no-clobber after an output that the run itself would make",
     {"a/bell.raw", "b/bell.raw"},
     "-n -o out a/bell.raw b/bell.raw",
     "'a/bell.raw' -> 'out/BELL.WAV'\n",
     "quavermill-cli: b/bell.raw: skipped: out/BELL.WAV exists\n",
     0},
    {"a source that an output would replace",
     {"bell.raw", "BELL.WAV"},
     "bell.raw BELL.WAV",
     "'BELL.WAV' -> 'BEL1.WAV'\n",
     "quavermill-cli: bell.raw: File I/O Error: writing BELL.WAV would replace BELL.WAV, a source "
     "of this command\n",
     1},
    {"-o", {"bell.raw"}, "-o out bell.raw", "'bell.raw' -> 'out/BELL.WAV'\n", "", 0},
    {"-o a missing directory",
     {"bell.raw"},
     "-o nowhere bell.raw",
     "",
     "quavermill-cli: bell.raw: File I/O Error: nowhere: No such file or directory\n",
     1},
    {"a missing FILE, and one named twice",
     {"bell.raw"},
     "missing.raw bell.raw ./bell.raw",
     "'bell.raw' -> 'BELL.WAV'\n",
     "quavermill-cli: missing.raw: Unable to Open Sound File: No such file or directory\n"
     "quavermill-cli: warning: source file './bell.raw' specified more than once\n",
     1},
    {"a FILE that an earlier FILE writes, named again and as the output of another",
     {"take.wav"},
     "take.wav TAK1.WAV ./tak1.wav tak2.raw",
     "'take.wav' -> 'TAK1.WAV'\n'TAK1.WAV' -> 'TAK2.WAV'\n",
     "quavermill-cli: warning: source file './tak1.wav' specified more than once\n"
     "quavermill-cli: tak2.raw: Unable to Open Sound File: No such file or directory\n",
     1},
    {"an output of a FILE that an earlier FILE writes, and no-clobber",
     {"take.wav", "TAK2.WAV"},
     "-n take.wav TAK1.WAV",
     "'take.wav' -> 'TAK1.WAV'\n",
     "quavermill-cli: TAK1.WAV: skipped: TAK2.WAV exists\n",
     0},
    {"an output name longer than a directory takes",
     {std::string(255, 'a'), "bell.raw"},
     std::string(255, 'a') + " bell.raw",
     "'bell.raw' -> 'BELL.WAV'\n",
     "quavermill-cli: " + std::string(255, 'a') + ": File I/O Error: " + std::string(255, 'A') +
         ".WAV: File name too long\n",
     1},
};

// A dry run says what the real run then does, line for line and in its exit status, and leaves
// every entry as it was: no output, no part, no directory, and a part that kill -9 left behind
// still there for the real run to sweep.
void CliTest::ExpectDryRunsTellTheRealRun(const fs::path& root) {
  std::string abandoned = ".quavermill-" + std::to_string(EndedProcessId()) + "-0.part";
  for (const DryRunCase& c : kDryRunCases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    fs::create_directories(root / "out");
    WriteFile(root / abandoned, PatternBytes(7));
    WriteFile(root / "out" / abandoned, PatternBytes(7));
    WriteSounds(root, c.files, 100, 0);
    std::map<std::string, std::string> before = Entries(root);

    CliResult dry = Run(CliRun{.arguments = "convert --dry-run " + c.arguments, .directory = root});
    EXPECT_EQ(dry.out, c.out);
    EXPECT_EQ(dry.err, c.err);
    EXPECT_EQ(dry.status, c.status);
    EXPECT_EQ(Entries(root), before);

    CliResult real = Run(CliRun{.arguments = "convert -v " + c.arguments, .directory = root});
    EXPECT_EQ(real.out, dry.out);
    EXPECT_EQ(real.err, dry.err);
    EXPECT_EQ(real.status, dry.status);
  }
}

TEST_F(CliTest, ADryRunSaysWhatTheRealRunDoesAndWritesNothing) {
  TempDir root;
  ExpectDryRunsTellTheRealRun(root.path());
}

// There a real run writes through a named part and sweeps the parts that kill -9 left.
TEST_F(CliTest, ADryRunWhereNoFileCanBeUnnamedMakesAndSweepsNoPart) {
  TempDir under;
  FuseMount fuse(under.path());
  if (!fuse.IsMounted()) GTEST_SKIP() << "no FUSE mount here";
  ExpectDryRunsTellTheRealRun(fuse.path());
}

// In a sticky directory, an entry that another user owns may not be renamed over, whatever its
// permissions: the kernel refuses it, and the dry run knows it.
TEST_F(CliTest, ADryRunFailsWhereAnotherUsersOutputMayNotBeReplaced) {
  if (!RunningAsRoot()) GTEST_SKIP() << "only root makes a file of another user's";
  constexpr uid_t kRunner = 65534, kOwner = 65533;
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(logs.path(), fs::perms::all);
  fs::create_directory(dir / "shared");
  fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
  WriteFile(dir / "shared/bell.raw", PatternBytes(100, 1));
  WriteFile(dir / "shared/BELL.WAV", PatternBytes(9, 2));
  fs::permissions(dir / "shared/BELL.WAV", fs::perms::all & ~fs::perms::owner_exec &
                                               ~fs::perms::group_exec & ~fs::perms::others_exec);
  ASSERT_EQ(::chown((dir / "shared/BELL.WAV").c_str(), kOwner, kOwner), 0);
  std::map<std::string, std::string> before = Entries(dir.path());

  for (const char* run : {"--dry-run", "-v"}) {
    SCOPED_TRACE(run);
    CliResult result = Run(CliRun{.arguments = std::string("convert ") + run + " bell.raw",
                                  .directory = dir / "shared",
                                  .user = kRunner});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "quavermill-cli: bell.raw: File I/O Error: BELL.WAV: Operation not permitted\n");
    EXPECT_EQ(Entries(dir.path()), before);
  }
}

// What stops a real run before it writes stops the dry run, in the same words.
TEST_F(CliTest, ADryRunFailsWhereTheRealRunCannotWrite) {
  if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
  fs::create_directories(dir / "locked");
  WriteFile(dir / "bell.raw", PatternBytes(100, 1));
  WriteFile(dir / "BELL.WAV", PatternBytes(9, 2));
  WriteFile(dir / "locked/gong.raw", PatternBytes(100, 3));
  fs::permissions(dir / "BELL.WAV", fs::perms::owner_read);
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  std::map<std::string, std::string> before = Entries(dir.path());

  CliResult dry = Run("convert --dry-run bell.raw locked/gong.raw");
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.out, "");
  EXPECT_EQ(dry.err,
            "quavermill-cli: bell.raw: File I/O Error: BELL.WAV: Permission denied\n"
            "quavermill-cli: locked/gong.raw: File I/O Error: locked: Permission denied\n");
  EXPECT_EQ(Entries(dir.path()), before);
  CliResult real = Run("convert -v bell.raw locked/gong.raw");
  EXPECT_EQ(real.err, dry.err);
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(Entries(dir.path()), before);
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

struct StreamCase {
  const char* name;
  std::string feed;
  std::string arguments;
  bool wave;  // the samples come behind a header of another rate
  bool flipped;
};
const StreamCase kStreamCases[] = {
    {"a pipe", "cat bell.raw |", "convert -r 8000 -", false, false},
    {"a seekable file", "", "convert -r 8000 - <bell.raw", false, false},
    {"a WAVE stream, re-rated", "cat bell.wav |", "convert --rate=8000 -", true, false},
    {"signed samples", "cat bell.raw |", "convert -s -r 8000 -", false, true},
    {"--stdout", "", "convert --stdout -r 8000 bell.raw", false, false},
    {"-c of a WAVE file", "", "convert -c -r 8000 Bell.Wav", true, false},
};

// FILE "-" is standard input, pipe or file, held whole before its header is written; --stdout
// writes one FILE's WAVE file there. Nothing but the WAVE file is written, and no file made. A
// sound longer than memory holds goes through a temporary file that nothing is left of.
TEST_F(CliTest, ConvertsBetweenStandardInputAndOutput) {
  for (std::size_t length : {std::size_t{300}, (std::size_t{16} << 20) + 300}) {
    std::vector<std::byte> samples = PatternBytes(length, 4);
    WriteFile(dir / "bell.raw", samples);
    WriteFile(dir / "bell.wav", Concat(ExpectedHeader(length, 44100), samples));
    std::vector<std::byte> flipped = samples;
    for (std::byte& sample : flipped) sample ^= std::byte{0x80};
    for (const StreamCase& c : kStreamCases) {
      // Past memory's bound, the plain pipe is enough: the rest is the same past it.
      if (length > 300 && &c != &kStreamCases[0]) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " bytes");
      CliResult result = Run(CliRun{.arguments = c.arguments, .feed = c.feed});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(ReadFile(logs / "out"),
                Concat(ExpectedHeader(length, 8000), c.flipped ? flipped : samples));
      EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bell.raw", "bell.wav"}));
    }
  }
}

// A stream longer than a WAVE file's header can count fails as such a file does, with nothing
// written: the length is known only at its end, and the header would disagree with the data.
TEST_F(CliTest, AStreamTooLongForTheHeaderFailsAsAFileDoes) {
  CliResult result =
      Run(CliRun{.arguments = "convert -r 8000 -",
                 .feed = "head -c " + std::to_string(std::int64_t{1} << 31) + " /dev/zero |"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quavermill-cli: -: File I/O Error: too long for a WAVE file\n");
  EXPECT_EQ(ReadFile(logs / "out"), std::vector<std::byte>{});
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST_F(CliTest, PlaysStandardInput) {
  std::vector<std::byte> body = PatternBytes(500, 3);
  WriteFile(dir / "bell.wav", Concat(ExpectedHeader(500, 44100), body));
  CliResult result = Run(CliRun{.arguments = "play --rate 5500 -", .feed = "cat bell.wav |"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(logs / "captured.raw"), body);
}

// Standard output holds one WAVE file and nothing else, and a terminal none at all, as gzip
// refuses: usage errors, that write nothing.
TEST_F(CliTest, StandardOutputTakesOneWaveFileAndNoTerminalTakesAny) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  const std::pair<const char*, const char*> misuses[] = {
      {"convert -c bell.raw bell.raw", "standard output takes the WAVE file of one FILE"},
      {"convert - bell.raw <bell.raw", "standard output takes the WAVE file of one FILE"},
      {"convert -v - <bell.raw",
       "--output, --no-clobber, --verbose and --dry-run write no WAVE data to standard output"},
      {"play -c bell.raw", "--stdout is for convert"},
  };
  for (const auto& [arguments, reason] : misuses) {
    CliResult result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.err, "quavermill-cli: " + std::string(reason) + "\n" + kTryHelp);
    EXPECT_EQ(result.out, "") << arguments;
  }

  TerminalRun run = RunOnTerminal({"convert", "-"}, dir / "bell.raw");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.shown,
            "quavermill-cli: WAVE data not written to a terminal\r\nTry 'quavermill-cli --help' "
            "for more information.\r\n");
}

// What a terminal shows of a run: the lines ended, and the line left under the cursor, each as it
// reads once carriage returns have drawn over it; and every state the line was in when a carriage
// return took the cursor back.
struct Screen {
  std::vector<std::string> lines;
  std::string last;
  std::vector<std::string> drawn;
};
Screen ScreenOf(const std::string& shown) {
  auto trimmed = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
  Screen screen;
  std::string line;
  std::size_t column = 0;
  for (char c : shown) {
    if (c == '\r') {
      screen.drawn.push_back(trimmed(line));
      column = 0;
    } else if (c == '\n') {
      screen.lines.push_back(trimmed(line));
      line.clear();
      column = 0;
    } else {
      if (column < line.size())
        line[column] = c;
      else
        line.push_back(c);
      ++column;
    }
  }
  screen.last = trimmed(line);
  return screen;
}

bool AnyBegins(const std::vector<std::string>& states, const std::string& start) {
  return std::any_of(states.begin(), states.end(),
                     [&](const std::string& state) { return state.starts_with(start); });
}

// The line shows the files done and the bytes written after each file, on a terminal that standard
// output shares or not; every -v line and error reads as without it, and the line is gone at the
// end.
TEST_F(CliTest, ProgressShowsFilesAndBytesAndLeavesTheLinesAsTheyWere) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  WriteFile(dir / "long.raw", PatternBytes(std::size_t{3} << 20));
  const std::vector<std::string> arguments = {"convert",  "-v",       "--progress",
                                              "bell.raw", "long.raw", "missing.raw"};
  const std::string verbose = "'bell.raw' -> 'BELL.WAV'\n'long.raw' -> 'LONG.WAV'\n";
  const std::string error =
      "quavermill-cli: missing.raw: Unable to Open Sound File: No such file or directory";
  for (bool sharesTheTerminal : {true, false}) {
    SCOPED_TRACE(sharesTheTerminal ? "one terminal" : "standard output to a file");
    fs::remove(dir / "BELL.WAV");
    fs::remove(dir / "LONG.WAV");
    TerminalRun run = RunOnTerminal(arguments, {}, sharesTheTerminal ? "" : logs / "out");
    EXPECT_EQ(run.status, 1);
    Screen screen = ScreenOf(run.shown);
    std::vector<std::string> expected = {error};
    if (sharesTheTerminal)
      expected = {"'bell.raw' -> 'BELL.WAV'", "'long.raw' -> 'LONG.WAV'", error};
    EXPECT_EQ(screen.lines, expected);
    if (!sharesTheTerminal) {
      EXPECT_EQ(ReadText(logs / "out"), verbose);
    }
    EXPECT_EQ(screen.last, "");
    // The second file may be under way on another thread as the first is told.
    for (const char* state :
         {"0/3 files, 0 B, ", "1/3 files, ", "2/3 files, 3.0 MiB, ", "3/3 files, 3.0 MiB, "}) {
      EXPECT_TRUE(AnyBegins(screen.drawn, state)) << state;
    }
  }
  EXPECT_EQ(ReadFile(dir / "LONG.WAV").size(), (std::size_t{3} << 20) + 44);
}

// A reader that has had enough ends the program as it ends any writer of a pipeline: by SIGPIPE,
// which a shell takes as no error, with nothing said.
TEST_F(CliTest, AReaderThatGoesAwayEndsTheRunQuietly) {
  WriteFile(dir / "long.raw", PatternBytes(std::size_t{8} << 20));
  fs::path pipe = logs / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  pid_t pid = Start(CliRun{.arguments = "convert - <long.raw", .standardOutput = pipe.string()});
  int reader = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  char start[10];
  ASSERT_EQ(::read(reader, start, sizeof start), 10);
  ::close(reader);
  CliResult result = Finish(pid);
  EXPECT_EQ(std::string(start, 4), "RIFF");
  EXPECT_EQ(result.status, 128 + SIGPIPE);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"long.raw"});
}

}  // namespace

}  // namespace quavermill
