/*
 * Starts programs as child processes from a Launch prepared before fork. Run captures standard
 * output and error through pipes, polls them against a deadline, kills the child when time is up
 * and reaps it with its resource use. Child leaves a program running with the test's own
 * descriptors, to be waited for, signalled or killed; its destructor kills it.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace lqrtest {

namespace {

// Everything the child needs, made before fork: after it only async-signal-safe calls are made.
struct Launch {
  // argv and envp point into argv_text and env_text, so those strings must not change after the
  // constructor.
  std::vector<std::string> argv_text, env_text;
  std::vector<char*> argv, envp;
  std::string work_dir, stdout_file;

  // The child's environment is this process's, minus options.unset, then overridden by
  // options.env. The map keeps one entry per name, sorted.
  explicit Launch(const RunOptions& options) : work_dir(options.work_dir.string()), stdout_file(options.stdout_file.string()) {
    argv_text.push_back(options.program.string());
    argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq) env.emplace(std::string(*e, static_cast<size_t>(eq - *e)), std::string(eq + 1));
    }
    for (const auto& name : options.unset) env.erase(name);
    for (const auto& [name, value] : options.env) env[name] = value;
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    for (auto& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
  }

  // In the child: never returns.
  [[noreturn]] void Exec(int out_fd, int err_fd) {
    // Exit code 126 means setup in the child failed, and 127 means execve failed. execve searches
    // no PATH, so program must be a path.
    if (!work_dir.empty() && chdir(work_dir.c_str()) != 0) _exit(126);
    if (!stdout_file.empty()) {
      // A stdout_file replaces the pipe; Run then passes -1 for out_fd.
      out_fd = open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out_fd < 0) _exit(126);
    }
    // dup2 clears close-on-exec on 1 and 2, so they survive execve while the O_CLOEXEC pipe ends
    // close.
    if (out_fd >= 0 && dup2(out_fd, 1) < 0) _exit(126);
    if (err_fd >= 0 && dup2(err_fd, 2) < 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
};

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::vector<std::string> RunResult::lines() const {
  std::vector<std::string> result;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

RunResult Run(const RunOptions& options) {
  RunResult result;
  Launch launch(options);
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) launch.Exec(launch.stdout_file.empty() ? out_pipe[1] : -1, err_pipe[1]);
  // The parent drops its write ends at once, so a read sees end of file once the child closes its
  // own.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // A failed poll, such as one interrupted by a signal, just loops and recomputes the time left.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  rusage usage{};
  // wait4 gives the child's own peak resident size alongside its status, and is retried while
  // interrupted.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_rss_kib = usage.ru_maxrss;
  // After a timeout the exit code is -1 whatever status the SIGKILL left.
  result.exit_code = result.timed_out ? -1 : ExitCode(status);
  return result;
}

Child::Child(const RunOptions& options) {
  Launch launch(options);
  pid_ = fork();
  if (pid_ == 0) launch.Exec(-1, -1);
}

Child::~Child() { Kill(); }

std::optional<int> Child::Wait(int timeout_seconds) {
  // pid_ is -1 after a reap, a kill or a failed fork, and then -1 is returned at once.
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return ExitCode(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void Child::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void Child::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaping right after SIGKILL leaves no zombie behind.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& line : lines) s += line + "\n";
  return s;
}

}  // namespace lqrtest
