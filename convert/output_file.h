// OutputFile: a temporary file beside the place an output must go, renamed
// over that place only when the output is complete. A run that fails, is
// cancelled or is killed never leaves a half-written file under the output's
// name; what a killed run leaves is a hidden ".clipmill-HOST-PID-*.part"
// file that nothing reads, and that the next run writing into the same
// folder removes. The object removes its temporary file unless Commit
// succeeded.
//
// The final name is taken as the user means it: a symbolic link stays and
// its target receives the output (the temporary file goes beside the
// target); an existing folder is refused; a FIFO, character device or socket
// is never replaced or removed: it is a stream, written straight into, which
// only outputs that never go back can use.
//
// Every front end writes and replaces files only this way, through the job:
// converting in place is an output whose final name is the input.
#pragma once

#include <string>

namespace convert {

// Why `name` cannot take an output before any work is done: EISDIR for a
// folder, platform::kErrorNotRegularFile for a FIFO, device or socket when
// `streamAllowed` is false; 0 when it can (a missing name can).
int CheckDestination(const std::string& name, bool streamAllowed);
// Why `folder` cannot take outputs under names of their own: the system's
// reason, or platform::kErrorNotFolder for something that is not a folder;
// 0 when it can.
int CheckOutputFolder(const std::string& folder);

class OutputFile {
 public:
  explicit OutputFile(std::string finalName) : finalName_(std::move(finalName)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates a new, empty temporary file in the final name's folder (for a
  // stream, names the stream itself). False with error() set when the final
  // name is a folder (EISDIR) or the folder cannot hold a file.
  bool Create();
  // Where the output is to be written: the temporary file, or the stream.
  const std::string& temporaryName() const { return temporaryName_; }
  // True when the final name is a FIFO, character device or socket.
  bool IsStream() const { return stream_; }
  // Renames the temporary file over the final name (atomically, keeping the
  // replaced file's permission bits, and its owner and group where the user
  // may set them). False with error() set.
  bool Commit();
  // Removes the temporary file.
  void Discard();
  int error() const { return error_; }

  // The start of the temporary names of the run of process `pid` on this
  // machine (".clipmill-HOST-PID-").
  static std::string TemporaryPrefix(long pid);
  // Removes from `folder` the temporary files of runs on this machine that
  // were killed outright: files of this user whose process is gone.
  static void RemoveLeftovers(const std::string& folder);

 private:
  std::string finalName_;
  bool stream_ = false;
  std::string temporaryName_;
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace convert
