/*
 * Forks in the constructor, and the child turns itself into the game while the parent keeps its
 * id. poll() reaps the child without blocking and records its status once; the waiting, signalling
 * and cleanup methods consult it, so an id already reaped is not signalled. Output is read afresh
 * from the files on each request.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened reads as an empty string, as when the child has not created it yet.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

GameProcess::GameProcess(const std::string& binary, const std::string& directory,
                         const std::vector<std::string>& args, const std::vector<std::string>& env)
    : pid(-1), ended(false), status(-1) {
  char pattern[] = "/tmp/skimmer-game-XXXXXX";
  if (!mkdtemp(pattern)) return;
  scratch = pattern;
  outFile = scratch + "/out";
  errFile = scratch + "/err";
  std::vector<std::string> argStrings;
  argStrings.push_back(binary);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argStrings, which must not change before execv.
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid = fork();
  // The parent leaves here, and so does a failed fork, with pid at -1.
  if (pid != 0) return;
  for (const std::string& e : env) {
    if (!e.empty() && e[0] == '-') {
      unsetenv(e.c_str() + 1);
    } else {
      const size_t eq = e.find('=');
      // Splits at the first equals sign: A=b=c sets A to b=c. An entry without one is ignored.
      if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
  }
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // _exit skips the exit handlers and stream buffers inherited from the test program.
  if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

GameProcess::~GameProcess() {
  if (pid > 0 && !poll()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (!outFile.empty()) unlink(outFile.c_str());
  if (!errFile.empty()) unlink(errFile.c_str());
  if (!scratch.empty()) rmdir(scratch.c_str());
}

bool GameProcess::poll() {
  if (ended || pid <= 0) return true;
  int raw = 0;
  if (waitpid(pid, &raw, WNOHANG) != pid) return false;
  ended = true;
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return true;
}

bool GameProcess::waitForOutput(const std::string& text, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 5) {
    if (out().find(text) != std::string::npos) return true;
    // Reads once more, because the game may have written the text between the last look and its
    // end.
    if (poll()) return out().find(text) != std::string::npos;
    usleep(5000);
  }
  return false;
}

void GameProcess::signal(int number) {
  if (pid > 0 && !poll()) kill(pid, number);
}

int GameProcess::finish(int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 5) {
    if (poll()) return status;
    usleep(5000);
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ended = true;
    status = -1;
  }
  return -1;
}

std::string GameProcess::out() const { return outFile.empty() ? std::string() : slurp(outFile); }

std::string GameProcess::err() const { return errFile.empty() ? std::string() : slurp(errFile); }

long endedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return long(child);
}
