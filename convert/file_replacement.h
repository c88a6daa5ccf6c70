// ReplacementTarget: replaces a user's file in place with a file converted
// from it, as "convert in place" needs. The name is resolved through any
// symbolic links to the file that holds the data, so the link stays and its
// target is replaced. The replacement gets the replaced file's permission
// bits, and its owner and group where the system allows, and is renamed over
// the file in one step, so the file is never half-written.
//
// Plain value; holds names only. No toolkit.
#pragma once

#include <sys/types.h>

#include <string>

namespace convert {

class ReplacementTarget {
 public:
  // Resolves `name` and checks that it can be replaced: a regular file that
  // the user may write, in a folder where a file can be created and renamed.
  // False with error() set otherwise (ENOENT, EISDIR for anything that is not
  // a regular file, EACCES, ...).
  bool Resolve(const std::string& name);

  // The file that will be replaced (links resolved). REQUIRES: Resolve succeeded.
  const std::string& path() const { return path_; }
  // Its folder, where the replacement must be written so that a rename can
  // put it in place.
  std::string folder() const;

  // Creates a new, empty file under a hidden name in folder() and returns its
  // name, or "" with error() set.
  std::string CreateTemporary();

  // Gives `replacement` the replaced file's mode bits (and owner and group
  // where allowed), then renames it over path(). False with error() set; the
  // replaced file is then untouched and `replacement` left where it is.
  bool ReplaceWith(const std::string& replacement);

  int error() const { return error_; }

 private:
  std::string path_;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  int error_ = 0;
};

}  // namespace convert
