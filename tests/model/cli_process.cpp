/*
 * Runs one program as a child process and gathers its exit status and output. The parent forks,
 * waits a bounded time on a process descriptor, kills a child that overstays, then reaps it.
 * Output goes to files, read only after the reaping, so a full pipe can't stall the child.
 */
#include "model/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "test_support.h"

namespace quavermill {

namespace model {

namespace {

// A command that takes longer than this has hung, on a FIFO say.
constexpr int kPatienceMilliseconds = 20000;

class ProcessHandle {
 public:
  explicit ProcessHandle(pid_t pid) : m_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
    if (m_fd < 0) throw std::runtime_error("pidfd_open failed");
  }
  ~ProcessHandle() { ::close(m_fd); }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  // A pidfd polls readable once the process ends, without reaping it; a timeout makes poll return
  // 0, hence false.
  bool EndsWithin(int milliseconds) const {
    pollfd waiting{m_fd, POLLIN, 0};
    return ::poll(&waiting, 1, milliseconds) == 1;
  }

 private:
  int m_fd;
};

}  // namespace

CliOutcome RunCli(const std::string& program, const std::filesystem::path& directory,
                  const std::vector<std::string>& arguments, mode_t umask,
                  const std::filesystem::path& logs) {
  std::string outPath = (logs / "out").string(), errPath = (logs / "err").string();
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers go into `words`, which must not grow from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The logs are opened before chdir and umask, so neither affects their paths or modes.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(directory.c_str()) != 0) {
      ::_exit(126);
    }
    ::umask(umask);
    ::signal(SIGXFSZ, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  CliOutcome outcome;
  outcome.ended = ProcessHandle(pid).EndsWithin(kPatienceMilliseconds);
  // The child is still unreaped, so its pid can't have been reused.
  if (!outcome.ended) ::kill(pid, SIGKILL);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  // An exit with 3 gives 3; a SIGKILL (9) gives 137.
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  outcome.out = ReadText(outPath);
  outcome.err = ReadText(errPath);
  return outcome;
}

}  // namespace model

}  // namespace quavermill
