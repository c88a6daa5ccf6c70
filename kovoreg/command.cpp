#include "kovoreg/command.h"

#include <strings.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "clipmill_version.h"
#include "kovoreg/key_path.h"
#include "kovoreg/reg_file.h"
#include "kovoreg/values.h"
#include "platform/storage/registry.h"

namespace kovoreg {
namespace {

using namespace platform;

constexpr char kUsage[] =
    "usage: kovoreg query KEY [/v NAME | /ve]\n"
    "       kovoreg add KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD|REG_BINARY] [/d DATA]\n"
    "       kovoreg delete KEY [/v NAME | /ve]\n"
    "       kovoreg export KEY FILE\n"
    "       kovoreg import FILE\n"
    "       kovoreg --version\n"
    "\n"
    "KEY starts with its root: HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM) or\n"
    "HKEY_CLASSES_ROOT (HKCR), e.g. \"HKCU\\Software\\Kovo Computer Products\\Montage\".\n"
    "/ve names the key's default value. REG_DWORD data is decimal or 0x hex, REG_BINARY\n"
    "data hex digits. delete without /v deletes the key with everything below it.\n"
    "The per-user store is in $XDG_CONFIG_HOME/kovo (else ~/.config/kovo), the machine's\n"
    "in $KOVO_MACHINE_DIR (else /var/lib/kovo).\n";

// Where the command's output and messages go.
struct Streams {
  std::FILE* out;
  std::FILE* err;
};

int Fail(const Streams& io, const std::string& message) {
  std::fprintf(io.err, "kovoreg: %s\n", message.c_str());
  return 1;
}

struct Request {
  std::optional<KeyPath> key;
  std::optional<std::string> valueName;  // "" for /ve
  std::optional<uint32_t> type;
  std::optional<std::string> data;
};

std::string ParseRequest(const std::vector<std::string>& args, Request* request) {
  if (args.empty()) return "KEY missing";
  request->key = ParseKeyPath(args[0]);
  if (!request->key) return "'" + args[0] + "' does not start with HKCU, HKLM or HKCR";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if ((arg == "/v" || arg == "-v") && hasValue) {
      request->valueName = args[++i];
    } else if (arg == "/ve" || arg == "-ve") {
      request->valueName = "";
    } else if ((arg == "/t" || arg == "-t") && hasValue) {
      request->type = ParseTypeName(args[++i]);
      if (!request->type) return "unknown type '" + args[i] + "' (REG_SZ, REG_DWORD or REG_BINARY)";
    } else if ((arg == "/d" || arg == "-d") && hasValue) {
      request->data = args[++i];
    } else {
      return "unexpected '" + arg + "'";
    }
  }
  return "";
}

void PrintValue(const Streams& io, const Value& value) {
  std::fprintf(io.out, "    %s    %s    %s\n",
               value.name.empty() ? "(Default)" : value.name.c_str(), TypeName(value.type).c_str(),
               ShowData(value).c_str());
}

int Query(const Streams& io, const Request& request) {
  ScopedKey key;
  LONG result = RegOpenKeyA(request.key->root, request.key->subKey.c_str(), key.Receive());
  if (result != ERROR_SUCCESS) {
    return Fail(io, "cannot open '" + request.key->Full() + "': " + DescribeResult(result));
  }
  std::fprintf(io.out, "%s\n", request.key->Full().c_str());
  if (request.valueName) {
    const auto value = ReadValue(key.get(), *request.valueName, &result);
    if (!value) {
      key.Reset();
      return Fail(io, "value '" + *request.valueName + "' of '" + request.key->Full() +
                          "': " + DescribeResult(result));
    }
    // Shown with its name as stored, whatever case it was asked for in.
    Value shown = *value;
    for (const Value& stored : ReadValues(key.get())) {
      if (strcasecmp(stored.name.c_str(), value->name.c_str()) == 0) shown.name = stored.name;
    }
    key.Reset();
    PrintValue(io, shown);
    return 0;
  }
  for (const Value& value : ReadValues(key.get())) PrintValue(io, value);
  for (const std::string& name : SubKeyNames(key.get())) {
    std::fprintf(io.out, "%s\\%s\n", request.key->Full().c_str(), name.c_str());
  }
  return 0;
}

int Add(const Streams& io, const Request& request) {
  std::optional<std::vector<uint8_t>> data;
  const uint32_t type = request.type.value_or(REG_SZ);
  if (request.valueName || request.data) {
    data = ParseData(type, request.data.value_or(""));
    if (!data)
      return Fail(io,
                  "'" + request.data.value_or("") + "' is not valid " + TypeName(type) + " data");
  }
  ScopedKey key;
  LONG result = RegCreateKeyA(request.key->root, request.key->subKey.c_str(), key.Receive());
  if (result != ERROR_SUCCESS) {
    return Fail(io, "cannot create '" + request.key->Full() + "': " + DescribeResult(result));
  }
  if (data) {
    result = RegSetValueExA(key.get(), request.valueName.value_or("").c_str(), 0, type,
                            data->data(), static_cast<uint32_t>(data->size()));
  }
  key.Reset();
  if (result != ERROR_SUCCESS) return Fail(io, "cannot set the value: " + DescribeResult(result));
  return 0;
}

int Delete(const Streams& io, const Request& request) {
  if (!request.valueName) {
    if (request.key->subKey.empty()) return Fail(io, "a root key cannot be deleted");
    const LONG result = RegDeleteTreeA(request.key->root, request.key->subKey.c_str());
    if (result != ERROR_SUCCESS) {
      return Fail(io, "cannot delete '" + request.key->Full() + "': " + DescribeResult(result));
    }
    return 0;
  }
  LONG result = ERROR_SUCCESS;
  {
    ScopedKey key;
    result = RegOpenKeyA(request.key->root, request.key->subKey.c_str(), key.Receive());
    if (result == ERROR_SUCCESS) result = RegDeleteValueA(key.get(), request.valueName->c_str());
  }
  if (result != ERROR_SUCCESS) {
    return Fail(io, "cannot delete value '" + *request.valueName + "' of '" + request.key->Full() +
                        "': " + DescribeResult(result));
  }
  return 0;
}

}  // namespace

int RunCommand(std::vector<std::string> args, std::FILE* out, std::FILE* err) {
  const Streams io{out, err};
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "/?") {
    std::fputs(kUsage, args.empty() ? err : out);
    return args.empty() ? 1 : 0;
  }
  if (args[0] == "--version") {
    std::fputs(CLIPMILL_VERSION_LINE("kovoreg"), out);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "export") {
    if (args.size() != 2) return Fail(io, "export takes KEY and FILE");
    const std::string error = ExportKey(args[0], args[1]);
    return error.empty() ? 0 : Fail(io, error);
  }
  if (command == "import") {
    if (args.size() != 1) return Fail(io, "import takes FILE");
    const std::string error = ImportFile(args[0]);
    return error.empty() ? 0 : Fail(io, error);
  }
  Request request;
  const std::string error = ParseRequest(args, &request);
  if (!error.empty()) return Fail(io, error);
  if (command == "query") return Query(io, request);
  if (command == "add") return Add(io, request);
  if (command == "delete") return Delete(io, request);
  return Fail(io, "unknown command '" + command + "'; see kovoreg --help");
}

}  // namespace kovoreg
