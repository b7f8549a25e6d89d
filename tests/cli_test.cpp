#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// Runs the built quavermill-cli in the test's directory.
class CliTest : public testing::Test {
 protected:
  CliResult Run(const std::string& arguments) {
    std::string command = "cd '" + dir.path().string() + "' && ALSA_CONFIG_PATH='" +
                          QUAVERMILL_TEST_ALSA_DIR + "/capture.conf' QUAVERMILL_CAPTURE='" +
                          (logs / "captured.raw").string() + "' '" + QUAVERMILL_CLI + "' " +
                          arguments + " >'" + (logs / "out").string() + "' 2>'" +
                          (logs / "err").string() + "'";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(logs / "out"), Slurp(logs / "err")};
  }
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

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
            "quavermill-cli: missing.raw: Unable to Open Sound File\n"
            "quavermill-cli: folder: Unable to Open Sound File\n");
  EXPECT_EQ(fs::file_size(dir / "BELL.WAV"), 144u);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BELL.WAV", "bell.raw", "folder"}));
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndTouchNothing) {
  WriteFile(dir / "bell.raw", PatternBytes(100));
  const std::pair<const char*, const char*> cases[] = {
      {"convert --rate 999 bell.raw", "invalid rate '999': use 1000 - 99999"},
      {"convert --rate=8k bell.raw", "invalid rate '8k': use 1000 - 99999"},
      {"convert --rate", "--rate needs a value"},
      {"play", "no FILE given"},
      {"convert --loud bell.raw", "unknown option '--loud'"},
      {"shout bell.raw", "unknown command 'shout'"},
      {"", "no command given"},
  };
  for (const auto& [arguments, reason] : cases) {
    CliResult result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.err,
              std::string("quavermill-cli: ") + reason + " (see quavermill-cli --help)\n")
        << arguments;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"bell.raw"});
}

TEST_F(CliTest, HelpAndVersion) {
  CliResult help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("quavermill-cli convert [--rate RATE] FILE..."), std::string::npos);
  CliResult version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("quavermill-cli ") + QUAVERMILL_VERSION + "\n");
}

TEST_F(CliTest, PlaysTheSamplesOfAWaveFile) {
  std::vector<std::byte> body = PatternBytes(500, 3);
  WriteFile(dir / "bell.wav", Concat(ExpectedHeader(500, 44100), body));

  CliResult result = Run("play --rate 5500 bell.wav missing.raw");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quavermill-cli: missing.raw: Unable to Open Sound File\n");
  EXPECT_EQ(ReadFile(logs / "captured.raw"), body);
}

}  // namespace
