/*
 * Gives English text for an error code: the two codes named below get fixed words, and any other
 * value goes to strerror.
 */
#include "platform/error_text.h"

#include <cstring>

namespace platform {

std::string ErrorText(int error) {
  switch (error) {
    case kErrorNotRegularFile:
      return "not a regular file (a FIFO, device, socket or folder)";
    case kErrorRiffTooLarge:
      return "the file would pass 4 GiB, the most one RIFF form can hold";
    default:
      return std::strerror(error);
  }
}

}  // namespace platform
