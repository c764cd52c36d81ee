// Whole-process figures: the command run as a writer runs it, a fresh process each time.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace fennel {

// Runs `fennel convert INPUT OUTPUT` once; false when it could not start or did not succeed.
inline bool convert_in_a_process(const std::string& input, const std::string& output) {
  char* argv[] = {const_cast<char*>(FENNEL_PROGRAM), const_cast<char*>("convert"),
                  const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr};
  pid_t pid = 0;
  int status = 0;
  return posix_spawn(&pid, FENNEL_PROGRAM, nullptr, nullptr, argv, environ) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace fennel
