// The failures that end a walk from wherever they happen: running out of
// memory (std::bad_alloc), a file error, raised as FileError, and input that
// the walk will not go on with, raised as InputError. The walk loop of
// RiffWalker is the one place that catches them.
#pragma once

#include <stdexcept>
#include <string>

namespace riff {

class FileError : public std::runtime_error {
 public:
  // `error` is the errno value that describes the failure.
  FileError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

// Input the walk refuses to go on with (a frame larger than any real one);
// what() says what was found and where.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace riff
