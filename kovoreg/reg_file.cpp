/*
 * Reads registry export files line by line and, for import, applies them to the settings store
 * inside one transaction. LineReader hands out bounded lines from a buffer of its own. Parser
 * turns those lines into RegEntry records, keeping the current [key] and any hex list still going
 * on over lines, and passes each complete entry to a sink. ImportFile opens only a regular file
 * and uses Apply as the sink. Apply adds each entry's root to a RegistryTransaction and writes
 * through the handles that ImportKeys keeps; the transaction is committed only when parsing and
 * every write succeeded.
 */
#include "kovoreg/reg_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>


namespace kovoreg {
namespace {

using namespace platform;

// Accepted as a first line besides kRegFileHeader.
constexpr char kOldHeader[] = "REGEDIT4";
constexpr size_t kReadChunk = 64 * 1024;

// Reads a quoted text at `at`, undoing the escapes; advances `at` past it.
bool Unquote(std::string_view line, size_t* at, std::string* text) {
  // On any failure *at is left as it was, though *text may already hold part of the text.
  if (*at >= line.size() || line[*at] != '"') return false;
  text->clear();
  for (size_t i = *at + 1; i < line.size(); ++i) {
    // A backslash as the last character has no pair, so it is kept, and the loop then ends without
    // a closing quote.
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char c = line[++i];
      *text += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else if (line[i] == '"') {
      *at = i + 1;
      return true;
    } else {
      *text += line[i];
    }
  }
  // The closing quote is missing.
  return false;
}

// ---------------------------------------------------------------- reading

// Lines of a stream, without their line ends (LF or CR LF), read through a
// buffer of its own: a line longer than kMaxLine is refused, not held.
class LineReader {
 public:
  enum class Result { kLine, kEnd, kTooLong, kError };

  explicit LineReader(std::FILE* in) : in_(in), buffer_(kReadChunk) {}

  Result Next(std::string* line) {
    line->clear();
    bool any = false;
    for (;;) {
      if (at_ == filled_) {
        filled_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
        at_ = 0;
        // End of stream: the bytes gathered since the last LF still count as a line, and a CR
        // before that end is not stripped.
        if (filled_ == 0) {
          if (std::ferror(in_)) return Result::kError;
          if (!any) return Result::kEnd;
          ++number_;
          return Result::kLine;
        }
      }
      any = true;
      const char* start = buffer_.data() + at_;
      // A line that spans chunks is appended over several passes, each taking up to the LF or to
      // the end of the buffer.
      const auto* end = static_cast<const char*>(std::memchr(start, '\n', filled_ - at_));
      const size_t take = end != nullptr ? static_cast<size_t>(end - start) : filled_ - at_;
      // Checked before appending, so no more than kMaxLine + 1 bytes are ever held; the extra byte
      // lets a line of exactly kMaxLine bytes end in CR LF.
      if (line->size() + take > kMaxLine + 1) {  // room for a CR before the LF
        ++number_;
        return Result::kTooLong;
      }
      line->append(start, take);
      at_ += take;
      if (end != nullptr) {
        ++at_;
        ++number_;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        // Without a CR to strip, a line of kMaxLine + 1 bytes is refused here.
        if (line->size() > kMaxLine) return Result::kTooLong;
        return Result::kLine;
      }
    }
  }
  // The number of the line last read, from 1.
  size_t number() const { return number_; }

 private:
  std::FILE* in_;
  std::vector<char> buffer_;
  size_t at_ = 0;
  size_t filled_ = 0;
  // Counts the refused line too, so Where() names the line that was too long.
  size_t number_ = 0;
};

// The bytes of a hex list ("01,02,ff"), fed one line at a time.
class HexList {
 public:
  explicit HexList(std::vector<uint8_t>* out) : out_(out) {}
  // False when the text holds anything but hex bytes, commas and blanks.
  bool Feed(std::string_view text) {
    for (char c : text) {
      if (c == ',' || c == ' ' || c == '\t') {
        Flush();
      } else if (std::isxdigit(static_cast<unsigned char>(c)) && digits_ < 2) {
        value_ = value_ * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                         ? c - '0'
                                                         : std::tolower(c) - 'a' + 10);
        ++digits_;
      } else {
        return false;
      }
    }
    return true;
  }
  // A pending one- or two-digit group becomes a byte; repeated separators add nothing, so "01,,02"
  // gives two bytes.
  void Flush() {
    if (digits_ != 0) out_->push_back(static_cast<uint8_t>(value_));
    digits_ = 0;
    value_ = 0;
  }

 private:
  std::vector<uint8_t>* out_;
  int digits_ = 0;
  unsigned value_ = 0;
};

// Capping the digits at `most` keeps stoul's result within 32 bits: "ffffffff" passes, "100000000"
// does not.
bool IsHexDigits(std::string_view text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

class Parser {
 public:
  // `name` and `apply` are held by reference, so both must outlive the Parser.
  Parser(std::FILE* in, const std::string& name, const EntrySink& apply)
      : reader_(in), name_(name), apply_(apply) {}

  std::string Run() {
    std::string line;
    LineReader::Result result = reader_.Next(&line);
    if (result == LineReader::Result::kError) return "cannot read '" + name_ + "'";
    // Compared exactly, so an empty file or any extra byte on the first line is refused.
    if (result != LineReader::Result::kLine || (line != kRegFileHeader && line != kOldHeader)) {
      return "'" + name_ + "' is not a registry file (its first line must be \"" + kRegFileHeader +
             "\")";
    }
    for (;;) {
      result = reader_.Next(&line);
      if (result == LineReader::Result::kEnd) break;
      if (result == LineReader::Result::kError) return "cannot read '" + name_ + "'";
      if (result == LineReader::Result::kTooLong)
        return Where() + "the line is longer than " + std::to_string(kMaxLine >> 20) + " MiB";
      // While a hex list goes on, the next line is read as its continuation, whatever it starts
      // with.
      const std::string error = continuing_ ? Continue(line) : Line(line);
      if (!error.empty()) return Where() + error;
    }
    // A hex list whose last line still asked for more ends with the file.
    if (continuing_) {
      const std::string error = Finish();
      if (!error.empty()) return Where() + error;
    }
    return "";
  }

 private:
  std::string Where() const { return name_ + ":" + std::to_string(reader_.number()) + ": "; }

  std::string Line(std::string_view text) {
    if (text.empty() || text[0] == ';') return "";
    if (text[0] == '[') return KeyLine(text);
    // inKey_ is also false after a [-KEY] line, so values listed below a deletion are refused.
    if (!inKey_) return "a value line before any [key] line";
    entry_.kind = RegEntry::Kind::kValue;
    // entry_ is reused; the value is cleared so that no name or data from the previous value is
    // carried over, while key stays from the [key] line.
    entry_.value = Value{};
    size_t at = 0;
    if (text[0] == '@') {
      at = 1;
    } else if (!Unquote(text, &at, &entry_.value.name)) {
      return "a value name must be quoted, or @ for the default value";
    }
    // Refused because Apply passes names on as C strings.
    if (entry_.value.name.find('\0') != std::string::npos)
      return "a value name holds a NUL character";
    if (at >= text.size() || text[at] != '=') return "'=' expected after the value name";
    return ValueData(text.substr(at + 1));
  }

  std::string KeyLine(std::string_view text) {
    inKey_ = false;
    if (text.back() != ']') return "a key line ends in ']'";
    if (text.find('\0') != std::string_view::npos) return "a key name holds a NUL character";
    // For example "[-HKCU\Software\X]" deletes and yields "HKCU\Software\X"; "[]" yields an empty
    // key text.
    const bool remove = text.size() > 2 && text[1] == '-';
    const std::string keyText(text.substr(remove ? 2 : 1, text.size() - (remove ? 3 : 2)));
    const std::optional<KeyPath> path = ParseKeyPath(keyText);
    if (!path) return "'" + keyText + "' does not start with HKCU, HKLM or HKCR";
    entry_.kind = remove ? RegEntry::Kind::kDeleteKey : RegEntry::Kind::kKey;
    entry_.key = *path;
    inKey_ = !remove;
    // The sink runs for a [key] line too, so the key is created at once and becomes current for
    // the values below it.
    return apply_(entry_);
  }

  // The data after '=' of a value line.
  std::string ValueData(std::string_view data) {
    constexpr char kBadData[] = "the value's data is not \"text\", dword:, hex: or hex(n):";
    Value& value = entry_.value;
    if (data == "-") {
      entry_.kind = RegEntry::Kind::kDeleteValue;
      return apply_(entry_);
    }
    if (!data.empty() && data[0] == '"') {
      size_t at = 0;
      std::string text;
      // Anything after the closing quote is refused.
      if (!Unquote(data, &at, &text) || at != data.size()) return kBadData;
      value.type = REG_SZ;
      value.data.assign(text.begin(), text.end());
      // The terminating zero is stored, matching the form that export writes as a quoted text.
      value.data.push_back(0);
      return apply_(entry_);
    }
    if (data.substr(0, 6) == "dword:") {
      const std::string_view digits = data.substr(6);
      if (!IsHexDigits(digits, 8)) return kBadData;
      const auto v = static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, 16));
      value.type = REG_DWORD;
      // Stored least significant byte first: dword:00000102 gives 02 01 00 00.
      value.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
      return apply_(entry_);
    }
    std::string_view list;
    if (data.substr(0, 4) == "hex:") {
      value.type = REG_BINARY;
      list = data.substr(4);
    } else if (data.substr(0, 4) == "hex(") {
      // The type number lies between "hex(" and "):"; hex(2):41,00 gives type 2 with the bytes 41
      // 00.
      const size_t close = data.find("):");
      if (close == std::string_view::npos || !IsHexDigits(data.substr(4, close - 4), 8))
        return kBadData;
      value.type =
          static_cast<uint32_t>(std::stoul(std::string(data.substr(4, close - 4)), nullptr, 16));
      list = data.substr(close + 2);
    } else {
      return kBadData;
    }
    // Points at entry_.value.data, which nothing else touches until Finish, so a list can go on
    // over lines.
    hex_.emplace(&value.data);
    return HexLine(list);
  }

  // One line of a hex list: a line ending in a backslash goes on in the next.
  std::string HexLine(std::string_view list) {
    // The trailing backslash asks for another line and is removed before feeding.
    continuing_ = !list.empty() && list.back() == '\\';
    if (continuing_) list.remove_suffix(1);
    if (!hex_->Feed(list)) {
      continuing_ = false;
      return "the value's data is not \"text\", dword:, hex: or hex(n):";
    }
    // Checked after each line, so a long list is stopped soon after it passes the limit instead of
    // being read to its end.
    if (entry_.value.data.size() > kMaxValueData) {
      continuing_ = false;
      return "the value holds more than " + std::to_string(kMaxValueData >> 20) + " MiB";
    }
    return continuing_ ? "" : Finish();
  }

  std::string Continue(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // A blank continuation line becomes an empty list, which ends the value.
    return HexLine(first == std::string_view::npos ? std::string_view() : text.substr(first));
  }

  std::string Finish() {
    continuing_ = false;
    // Adds the last group, which has no comma after it.
    hex_->Flush();
    return apply_(entry_);
  }

  LineReader reader_;
  const std::string& name_;
  const EntrySink& apply_;
  bool inKey_ = false;
  bool continuing_ = false;
  RegEntry entry_;
  std::optional<HexList> hex_;
};

// The key handles an import works through: the key of the last [key] line
// and its parent, kept so that keys listed one after the other below the
// same parent are not looked up from the root each time.
class ImportKeys {
 public:
  ImportKeys() = default;
  ~ImportKeys() = default;
  ImportKeys(const ImportKeys&) = delete;
  ImportKeys& operator=(const ImportKeys&) = delete;

  HKEY current() const { return current_.get(); }

  // Reset first, so after a failed Open current() no longer names the previous key.
  LONG Open(const KeyPath& path) {
    current_.Reset();
    const size_t slash = path.subKey.rfind('\\');
    const std::string parent =
        path.rootName + "\\" + (slash == std::string::npos ? "" : path.subKey.substr(0, slash));
    const std::string leaf =
        slash == std::string::npos ? path.subKey : path.subKey.substr(slash + 1);
    // The parent handle is reused when the parent path matches case-insensitively: [HKCU\A\B] then
    // [HKCU\A\C] creates only C below the kept HKCU\A.
    if (!parentHandle_ || strcasecmp(parent.c_str(), parentPath_.c_str()) != 0) {
      const LONG result = RegCreateKeyA(
          path.root, slash == std::string::npos ? "" : path.subKey.substr(0, slash).c_str(),
          parentHandle_.Receive());
      if (result != ERROR_SUCCESS) return result;
      parentPath_ = parent;
    }
    return RegCreateKeyA(parentHandle_.get(), leaf.c_str(), current_.Receive());
  }
  // After a deletion, any handle kept may name a deleted key.
  void Forget() {
    current_.Reset();
    parentHandle_.Reset();
  }

 private:
  ScopedKey current_;
  ScopedKey parentHandle_;
  std::string parentPath_;
};

// The file an import reads, or none with the reason in *why. Only a regular
// file is read: a FIFO with no writer, a device or a socket would hold the
// import forever, so it is refused, and opened without waiting to find out.
std::FILE* OpenImport(const std::string& file, std::string* why) {
  constexpr char kNotRegular[] = "It is not a regular file (a FIFO, a device or a socket)";
  // A path that cannot be stat'ed gives the reason from errno; a directory gives the text of
  // EISDIR.
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = std::strerror(EISDIR);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = kNotRegular;
    return nullptr;
  }
  // The name may have been replaced since: what was opened is checked again.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  // The descriptor is checked again, because the name may now lead to something else. A failure of
  // -1 marks "not regular", apart from the positive errno values; the non-blocking flag is needed
  // only while opening and is cleared afterwards.
  int failure = 0;
  if (fstat(fd, &st) != 0) {
    failure = errno;
  } else if (!S_ISREG(st.st_mode)) {
    failure = -1;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    failure = errno;
  }
  std::FILE* in = failure == 0 ? fdopen(fd, "rb") : nullptr;
  if (in == nullptr) {
    // Zero here means fdopen itself failed, so its errno is used.
    if (failure == 0) failure = errno;
    // No stream owns the descriptor, so it is closed here.
    close(fd);
    *why = failure < 0 ? kNotRegular : std::strerror(failure);
  }
  return in;
}

std::string Apply(const RegEntry& entry, RegistryTransaction* transaction, ImportKeys* keys) {
  // Each entry's root is added to the transaction before anything is written below it.
  const LONG included = transaction->Include(entry.key.root);
  if (included != ERROR_SUCCESS)
    return "cannot write the settings store of " + entry.key.rootName + ": " +
           DescribeResult(included);
  switch (entry.kind) {
    case RegEntry::Kind::kKey: {
      const LONG result = keys->Open(entry.key);
      if (result != ERROR_SUCCESS)
        return "cannot create '" + entry.key.Full() + "': " + DescribeResult(result);
      return "";
    }
    case RegEntry::Kind::kDeleteKey: {
      if (entry.key.subKey.empty()) return "a root key cannot be deleted";
      // Dropped before the deletion, so no kept handle is used after its key is gone.
      keys->Forget();
      const LONG result = RegDeleteTreeA(entry.key.root, entry.key.subKey.c_str());
      // A key that is already absent is not an error.
      if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return "cannot delete '" + entry.key.Full() + "': " + DescribeResult(result);
      return "";
    }
    case RegEntry::Kind::kValue: {
      const Value& value = entry.value;
      const LONG result =
          RegSetValueExA(keys->current(), value.name.c_str(), 0, value.type, value.data.data(),
                         static_cast<uint32_t>(value.data.size()));
      if (result != ERROR_SUCCESS) return "cannot set the value: " + DescribeResult(result);
      return "";
    }
    case RegEntry::Kind::kDeleteValue: {
      const LONG result = RegDeleteValueA(keys->current(), entry.value.name.c_str());
      // A value that is already absent is not an error.
      if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return "cannot delete the value: " + DescribeResult(result);
      return "";
    }
  }
  return "";
}

}  // namespace

std::string ParseRegFile(std::FILE* in, const std::string& name, const EntrySink& apply) {
  return Parser(in, name, apply).Run();
}

std::string ImportFile(const std::string& file) {
  std::string why;
  // fclose runs on every return path.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenImport(file, &why), std::fclose);
  if (!in) return "cannot read '" + file + "': " + why;
  RegistryTransaction transaction;
  ImportKeys keys;
  const std::string error = ParseRegFile(
      in.get(), file, [&](const RegEntry& entry) { return Apply(entry, &transaction, &keys); });
  // The kept handles are closed before the transaction is committed or dropped.
  keys.Forget();
  // Returning without Commit keeps none of the writes.
  if (!error.empty()) return error + " (nothing was imported)";
  const LONG committed = transaction.Commit();
  if (committed != ERROR_SUCCESS)
    return "cannot save '" + file + "' in the settings store: " + DescribeResult(committed);
  return "";
}

}  // namespace kovoreg
