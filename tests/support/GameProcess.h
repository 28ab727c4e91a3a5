// The real game binary started as a player starts it: in a working directory
// and with environment variables of the test's choosing, standard input from
// /dev/null, its two output streams gathered in files. Waits are hang guards:
// a game that does not get there in time is reported, and killed when the
// object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class GameProcess {
public:
  // env: "NAME=value" sets a variable, "-NAME" removes it.
  GameProcess(const std::string& binary, const std::string& directory, const std::vector<std::string>& args,
              const std::vector<std::string>& env);
  ~GameProcess();

  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  bool started() const { return pid > 0; }
  pid_t id() const { return pid; }

  // Whether standard output holds text within the time (it stops early when
  // the game ends).
  bool waitForOutput(const std::string& text, int milliseconds);
  void signal(int number);
  // The exit status, or -1 when the game did not end in time (it is then
  // killed) or ended by a signal.
  int finish(int milliseconds);

  std::string out() const;
  std::string err() const;

private:
  pid_t pid;
  bool ended;
  int status;
  std::string outFile, errFile;
  std::string scratch;

  bool poll();
};

// The id of a process that has ended and been reaped: what a save cut short
// by kill -9 leaves in its temporary's name.
long endedProcessId();
