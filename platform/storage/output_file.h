// OutputFile: a temporary file beside the place an output must go, renamed
// over that place only when the output is complete. A run that fails, is
// cancelled or is killed never leaves a half-written file under the output's
// name; what a killed run leaves is a hidden ".clipmill-HOST-PID-*.part"
// file that nothing reads, and that the next run writing into the same
// folder removes. The object removes its temporary file unless Commit
// succeeded.
//
// The temporary file is created new (exclusively, never through a link) and
// then used only through the descriptor the object holds: writers open the
// name temporaryName() gives, a name of that descriptor (see OpenForWriting),
// so nobody can swap the file under the run. The object holds a lock on it
// while it lives: the cleaner removes only files it can lock, so a live run's
// file is never taken for a leftover, whatever process id a run sees.
//
// The final name is taken as the user means it: a symbolic link stays and
// its target receives the output (the temporary file goes beside the
// target); an existing folder is refused; a FIFO, character device or socket
// is never replaced or removed: it is a stream, written straight into, which
// only outputs that never go back can use. A name of one of the process's
// open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is
// written through that descriptor, as the shell set it up (appending after a
// ">>"), and never renamed over.
//
// Every program writes and replaces files only this way: clipmill-cli and
// the desktop program through the conversion job (converting in place is an
// output whose final name is the input), kovoreg for its exports.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// The descriptor that `name` names, when it is one of this process's open
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one).
std::optional<int> OwnDescriptorNamed(const std::string& name);

// Opens `name` for writing with open(2) `flags` (O_CREAT and the like); a
// name of one of the process's open descriptors gives a duplicate of that
// descriptor instead, so that what is written goes through it. -1 with errno
// set on failure. The result is closed on exec.
int OpenForWriting(const std::string& name, int flags);

// Why `name` cannot take an output before any work is done: EISDIR for a
// folder; for an output that goes back to fix what it wrote (not
// `streamAllowed`), kErrorNotRegularFile for a FIFO, device or socket and
// kErrorDescriptorName for a descriptor's name; 0 when it can (a missing
// name can).
int CheckDestination(const std::string& name, bool streamAllowed);
// Why `folder` cannot take outputs under names of their own: the system's
// reason, or kErrorNotFolder for something that is not a folder; 0 when it
// can.
int CheckOutputFolder(const std::string& folder);

class OutputFile {
 public:
  explicit OutputFile(std::string finalName) : finalName_(std::move(finalName)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates a new, empty temporary file in the final name's folder (for a
  // stream or a descriptor, takes the final name itself). False with error()
  // set when the final name is a folder (EISDIR) or the folder cannot hold a
  // file.
  bool Create();
  // Create, then a stdio stream on the name to write to ("wb"), for an
  // output written front to back; the caller closes it before Commit. Null
  // with error() set when either fails.
  std::FILE* CreateStream();
  // The name to write the output to (with OpenForWriting or any writer that
  // opens through it): the held temporary file's descriptor, or the stream.
  const std::string& temporaryName() const { return writeName_; }
  // True when the final name is a FIFO, character device, socket or an open
  // descriptor: written straight, never replaced.
  bool IsStream() const { return stream_; }
  // True when Commit will replace a regular file that Create found under
  // the final name (or behind its link).
  bool Replaces() const { return replaces_; }
  // Commit never replaces a file: when one exists under the final name by
  // then, Commit fails with EEXIST and leaves it as it is.
  void KeepExisting() { keepExisting_ = true; }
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
  // Removes from `folder` the temporary files that runs on this machine left
  // when they were killed outright: files of this user named as runs name
  // them that no live run holds locked.
  static void RemoveLeftovers(const std::string& folder);

 private:
  std::string finalName_;
  bool stream_ = false;
  bool keepExisting_ = false;
  bool replaces_ = false;
  std::string temporaryPath_;  // the temporary file's name in its folder
  std::string writeName_;
  int descriptor_ = -1;  // the temporary file, open and locked
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace platform
