// Export: the tree below a key written as a registry file, one value a line.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "kovoreg/reg_file.h"
#include "platform/ending_signals.h"
#include "platform/storage/output_file.h"

namespace kovoreg {
namespace {

using namespace platform;

// Hex lists are wrapped before this column, as registry editors do.
constexpr size_t kHexColumns = 76;

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

std::string HexDigits(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", v);
  return text;
}

// True for a REG_SZ value that is one text with its terminating zero.
bool IsPlainText(const Value& value) {
  return value.type == REG_SZ && !value.data.empty() && value.data.back() == 0 &&
         std::memchr(value.data.data(), 0, value.data.size() - 1) == nullptr;
}

// The file an export writes. It keeps the reason of its first failure, taken
// from the call that failed.
class ExportOutput {
 public:
  // `signals`: an ending signal makes the next Put fail (borrowed).
  ExportOutput(std::FILE* file, platform::EndingSignals* signals)
      : file_(file), signals_(signals) {}
  ~ExportOutput() {
    if (file_ != nullptr) Close();
  }
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  // Appends `text`; false once anything failed.
  bool Put(std::string_view text) {
    if (error_ != 0) return false;
    if (signals_->TakeArrival()) {
      stopped_ = true;
      error_ = EINTR;
      return false;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  // Writes out what is buffered and closes the file; false when that or an
  // earlier write failed.
  bool Close() {
    errno = 0;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    return error_ == 0;
  }
  // The errno value of the first failure, else 0.
  int error() const { return error_; }
  // True when an ending signal stopped the export.
  bool stopped() const { return stopped_; }

 private:
  std::FILE* file_;
  platform::EndingSignals* signals_;
  bool stopped_ = false;
  int error_ = 0;
};

// Writes one value; false (with *error) when import would not read it back.
bool WriteValue(const Value& value, const std::string& keyPath, ExportOutput& out,
                std::string* error) {
  if (value.data.size() > kMaxValueData) {
    *error = "value '" + value.name + "' of '" + keyPath + "' holds more than " +
             std::to_string(kMaxValueData >> 20) + " MiB, more than an import reads";
    return false;
  }
  std::string line = value.name.empty() ? "@" : Quote(value.name);
  line += '=';
  if (IsPlainText(value)) {
    const std::string text = Quote(
        std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
    if (line.size() + text.size() <= kMaxLine) {
      line += text;
      line += "\r\n";
      return out.Put(line);
    }
  }
  if (line.size() + 16 > kMaxLine) {
    *error = "a value name of '" + keyPath + "' is longer than an import reads";
    return false;
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    const uint32_t v = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                       static_cast<uint32_t>(value.data[3]) << 24;
    char text[24];
    std::snprintf(text, sizeof text, "dword:%08x\r\n", v);
    line += text;
    return out.Put(line);
  }
  line += value.type == REG_BINARY ? "hex:" : "hex(" + HexDigits(value.type) + "):";
  for (size_t i = 0; i < value.data.size(); ++i) {
    char piece[4];
    std::snprintf(piece, sizeof piece, i + 1 < value.data.size() ? "%02x," : "%02x", value.data[i]);
    if (line.size() + 3 > kHexColumns) {
      line += "\\\r\n";
      if (!out.Put(line)) return false;
      line = "  ";
    }
    line += piece;
  }
  line += "\r\n";
  return out.Put(line);
}

// Writes the tree below `top` without recursion: one frame per level of the
// key being written, the path shared by all of them.
std::string WriteTree(HKEY top, const std::string& topPath, ExportOutput& out) {
  struct Frame {
    ScopedKey owned;  // none for `top`, which the caller owns
    HKEY key;
    size_t pathLength;
    std::vector<std::string> children;
    size_t next = 0;
  };
  std::string path = topPath;
  std::vector<Frame> frames;
  std::string error;
  const auto enter = [&](ScopedKey owned, HKEY key) {
    Frame frame{std::move(owned), key, path.size(), SubKeyNames(key)};
    const std::vector<Value> values = ReadValues(key);
    if (frames.empty() || !values.empty() || frame.children.empty()) {
      if (path.size() + 2 > kMaxLine) {
        error = "a key below '" + topPath + "' is nested deeper than an import reads";
        return false;
      }
      const std::string line = "[" + path + "]\r\n";
      if (!out.Put(line)) return false;
      for (const Value& value : values) {
        if (!WriteValue(value, path, out, &error)) return false;
      }
      if (!out.Put("\r\n")) return false;
    }
    frames.push_back(std::move(frame));
    return true;
  };
  bool ok = enter(ScopedKey(), top);
  while (ok && !frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == frame.children.size()) {
      frames.pop_back();
      continue;
    }
    const std::string& name = frame.children[frame.next++];
    ScopedKey child;
    if (RegOpenKeyA(frame.key, name.c_str(), child.Receive()) != ERROR_SUCCESS) continue;
    path.resize(frame.pathLength);
    path += '\\';
    path += name;
    const HKEY childKey = child.get();
    if (!enter(std::move(child), childKey)) ok = false;
  }
  if (!ok && error.empty()) error = "write failed";
  return error;
}

}  // namespace

std::string ExportKey(const std::string& keyText, const std::string& file,
                      const std::string& shownName) {
  const std::string shown = shownName.empty() ? "'" + file + "'" : shownName;
  const std::optional<KeyPath> path = ParseKeyPath(keyText);
  if (!path) return "'" + keyText + "' does not start with HKCU, HKLM or HKCR";
  // One snapshot of the store, read without a transaction per call.
  RegistryTransaction snapshot(RegistryTransaction::Mode::kRead);
  snapshot.Include(path->root);
  ScopedKey key;
  const LONG opened = RegOpenKeyA(path->root, path->subKey.c_str(), key.Receive());
  if (opened != ERROR_SUCCESS)
    return "cannot open '" + path->Full() + "': " + DescribeResult(opened);
  // Written as every output of the suite is: beside FILE and renamed into
  // place when complete (a link's target replaced, the link kept), straight
  // into a FIFO or a device, through the descriptor that /dev/stdout and the
  // like name. Ctrl-C, SIGTERM and SIGHUP stop the export after the current
  // line and leave nothing behind.
  platform::EndingSignals signals;
  platform::OutputFile destination(file);
  std::FILE* out = destination.CreateStream();
  if (out == nullptr) {
    key.Reset();
    return "cannot write " + shown + ": " + std::strerror(destination.error());
  }
  ExportOutput output(out, &signals);
  std::string error;
  if (!output.Put(std::string(kRegFileHeader) + "\r\n\r\n")) error = "write failed";
  if (error.empty()) error = WriteTree(key.get(), path->Full(), output);
  key.Reset();
  if (!output.Close() && error.empty()) error = "write failed";
  int cause = output.error();
  if (error.empty() && !destination.Commit()) {
    cause = destination.error();
    error = "write failed";
  }
  if (output.stopped()) {
    destination.Discard();
    // Ends as the signal would have ended it, now that nothing is left.
    std::signal(signals.first(), SIG_DFL);
    std::raise(signals.first());
  }
  if (error == "write failed")
    return "cannot write " + shown + ": " + std::strerror(cause != 0 ? cause : EIO);
  return error;
}

}  // namespace kovoreg
