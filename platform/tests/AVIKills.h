// An AVI writer's process killed while it makes a file: the child ends by
// SIGKILL at one step of the making (platform::AVIWriterStep). The file's
// name then holds nothing, or a file that a strict reader and ffprobe take
// whole, its header counting exactly the frames it holds.
#ifndef PLATFORM_TESTS_AVIKILLS_H
#define PLATFORM_TESTS_AVIKILLS_H

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/avifile.h"
#include "platform/tests/ShellCommand.h"
#include "platform/tests/StrictAVIReader.h"

// Every step, in the order a file is made.
inline constexpr platform::AVIWriterStep AVIKillSteps[] = {
    platform::AVIWriterStep::Created, platform::AVIWriterStep::HeaderWritten,
    platform::AVIWriterStep::FrameWritten, platform::AVIWriterStep::FrameCounted,
    platform::AVIWriterStep::Named};

inline const char* AVIStepName(platform::AVIWriterStep step) {
  static const char* const names[] = {"created", "header written", "frame written", "frame counted",
                                      "named"};
  return names[static_cast<int>(step)];
}

// From now on the process is killed when a writer reaches `step`.
inline void KillAtStep(platform::AVIWriterStep step) {
  static platform::AVIWriterStep killAt;
  killAt = step;
  platform::SetAVIWriterStepHook([](platform::AVIWriterStep reached) {
    if (reached == killAt) ::raise(SIGKILL);
  });
}

// Runs `write` (which makes a file, its frames and its close) in a forked
// child that is killed when the writer reaches `step`. True when the kill
// ended it there.
inline bool KilledAtStep(platform::AVIWriterStep step, const std::function<void()>& write) {
  const pid_t child = ::fork();
  if (child == 0) {
    KillAtStep(step);
    write();
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

// Empty when ffprobe (where installed) reads the file's `frames` frames
// without an error; otherwise what it says.
inline std::string ProbedFramesFault(const std::string& path, std::uint32_t frames) {
  if (RunCommand("command -v ffprobe").empty()) return "";
  const std::string probe = RunCommand(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of csv=p=0 '" +
      path + "' 2>&1");
  return probe == std::to_string(frames) + "\n" ? "" : "ffprobe: " + probe;
}

// What is wrong with the file at path after its writer was killed at step:
// empty when there is none before the file was named, and from then on one
// that a strict reader takes with `frames` frames, no index and nothing past
// what its header counts, and that ffprobe (where installed) reads frame for
// frame without an error.
inline std::string KilledFileFault(const std::string& path, platform::AVIWriterStep step,
                                   std::uint32_t frames) {
  const bool exists = ::access(path.c_str(), F_OK) == 0;
  if (step != platform::AVIWriterStep::Named)
    return exists ? "a file under its name before it was named" : "";
  if (!exists) return "no file once named";
  const StrictAVI avi = ReadStrictAVI(path);
  if (!avi.Ok()) return avi.error;
  if (avi.frames != frames || avi.indexed || avi.trailingBytes != 0)
    return "frames " + std::to_string(avi.frames) + ", indexed " + std::to_string(avi.indexed) +
           ", trailing bytes " + std::to_string(avi.trailingBytes);
  return ProbedFramesFault(path, frames);
}

#endif
