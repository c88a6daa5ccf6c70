// Registry export files, in the usual text format of registry editors:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Kovo Computer Products\Montage]
//   "Language"="ENG"
//   @="default value"
//   "Mode"=dword:00000002
//   "Bytes"=hex:01,02,ff,\   <- the list goes on in the next line
//     03,04
//   "Raw"=hex(2):41,00
//
// Export writes a key with every key below it; import creates the keys and
// sets the values it lists ("[-KEY]" deletes a key, "name"=- a value).
//
// Quoted names and texts escape a backslash, a quote, a line feed and a
// carriage return as \\, \", \n and \r (any other backslash pair stands for
// its second character). A REG_SZ value that is not one text with its
// terminating zero (no zero at the end, or a zero inside) is written as
// hex(1), like any other kind without a form of its own; hex lists go on
// over lines ending in a backslash, and hex(N) numbers the kind in hex. A
// key that holds no values and has subkeys is not written (its subkeys
// create it), except the exported key itself. Import refuses a NUL
// character in a key or value name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "kovoreg/key_path.h"
#include "kovoreg/values.h"

namespace kovoreg {

// The first line of every registry file written (and the newer of the two
// that are read).
constexpr char kRegFileHeader[] = "Windows Registry Editor Version 5.00";
// The longest line that import reads, and the most bytes one value holds;
// export refuses what import would not read back.
constexpr size_t kMaxLine = size_t{16} << 20;
constexpr size_t kMaxValueData = size_t{16} << 20;

// One instruction of a registry file.
struct RegEntry {
  enum class Kind { kKey, kDeleteKey, kValue, kDeleteValue };
  Kind kind = Kind::kKey;
  KeyPath key;  // the key of the entry (for values, of the [key] line before)
  Value value;  // kValue: name, type and data; kDeleteValue: name
};
// Applies one entry; empty on success, else the error text.
using EntrySink = std::function<std::string(const RegEntry&)>;

// Reads a registry file from `in`, one line at a time, and hands each
// entry to `apply` in file order. Stops at the first bad line or the first
// error of `apply`. Empty on success, else "NAME:LINE: what went wrong".
std::string ParseRegFile(std::FILE* in, const std::string& name, const EntrySink& apply);

// Writes `key` (a full path with its root, e.g. "HKCU\Software\X") and all
// below it to `file` (beside it first, renamed into place when complete).
// Empty on success, else the error text, which calls the file `shownName`
// when one is given (for a descriptor's name such as /dev/fd/1), else 'FILE'.
std::string ExportKey(const std::string& key, const std::string& file,
                      const std::string& shownName = "");
// Applies the file as one transaction: all of it, or nothing when a line is
// bad or a write fails. Empty on success, else the error text (naming the
// line).
std::string ImportFile(const std::string& file);

}  // namespace kovoreg
