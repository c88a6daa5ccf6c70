// Error codes of our own beside the system's errno values. Our codes lie
// above every errno value, so they travel in the same int fields. The words
// for either, in every language, are the string table's (texts/).
#pragma once

namespace platform {

// A name that opened as a FIFO, a device, a socket or anything else that is
// not a regular file, where a regular file is needed.
constexpr int kErrorNotRegularFile = 0x10001;
// A RIFF form would pass 4 GiB, the most its 32-bit sizes and offsets reach.
constexpr int kErrorRiffTooLarge = 0x10002;
// A name that should be a folder and is something else.
constexpr int kErrorNotFolder = 0x10003;
// The name of one of the process's open descriptors (/dev/stdout and the
// like), where a file that can be gone back in is needed.
constexpr int kErrorDescriptorName = 0x10004;

}  // namespace platform
