// What every libjpeg decode of the engine shares: an error ends the decode
// through a jump back to the setjmp of the function that started it, nothing
// is printed (warnings are still counted in num_warnings), and a progressive
// picture of more than kMaxScans scans is ended as an error, since a small
// hostile image can hold thousands, each a pass over the whole picture.
#pragma once

#include <csetjmp>
#include <cstdio>

// libjpeg's header needs <cstdio> first.
#include <jpeglib.h>

#include "convert/frame_picture.h"

namespace convert {

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

inline void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

inline void OnJpegMessage(j_common_ptr /*info*/) {}

inline void OnJpegProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) OnJpegError(info);
}

}  // namespace convert
