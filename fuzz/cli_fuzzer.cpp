// libFuzzer entry point: runs clipmill-cli's command line with arguments
// taken from the input (separated by NUL bytes), in a folder of this
// process's own that holds a small clip, a WAVE file and a text file. Any
// argument naming something outside that folder (a '/' or "..") is dropped,
// so the fuzzer touches nothing else. What is checked is that no command
// line crashes, reads outside a buffer or loses one of the inputs. Run it
// with -close_fd_mask=3: the commands print a message for most inputs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fuzz/private_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path path = fs::path(fuzz::PrivateFolder()) / "work";
    fs::create_directories(path);
    fixture::ClipSpec spec;
    spec.width = 16;
    spec.frameHeight = 16;
    spec.frames = 2;
    fixture::WriteFile((path / "clip.avi").string(),
                       fixture::Serialize(fixture::MotionJpegClip(spec)));
    fixture::WriteFile((path / "sound.wav").string(),
                       fixture::Serialize(fixture::WaveFile(1, 8000, 8, 0.01)));
    std::ofstream(path / "notes.txt") << "not a clip";
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& folder = Folder();
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  for (const std::string& arg : args) {
    if (arg.find('/') != std::string::npos || arg.find("..") != std::string::npos) return 0;
  }
  // The commands run in the folder; libFuzzer reads its corpus by the
  // paths it was given, so the working folder goes back afterwards.
  const fs::path home = fs::current_path();
  fs::current_path(folder);
  cli::RunCommandLine(args);
  fs::current_path(home);
  // Whatever the command wrote stays inside the folder; the inputs stay.
  for (const char* name : {"clip.avi", "sound.wav", "notes.txt"}) {
    if (!fs::exists(folder / name)) {
      // An in-place conversion may replace a clip; a missing input is a loss.
      std::abort();
    }
  }
  return 0;
}
