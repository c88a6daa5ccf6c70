/*
 * Runs the kovoreg command line. The first argument picks a command; the rest are sorted into
 * names and reg-style switches, checked for that command, then carried out on the registry. export
 * and import hand their names straight to the reg-file helpers, while query, add and delete first
 * turn KEY and the switches into a Request. Results end as an exit status: 0 when done, 1 with a
 * message on err, or a usage error through platform::UsageError.
 */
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
#include "platform/usage_error.h"

namespace kovoreg {
namespace {

using namespace platform;

constexpr char kProgram[] = "kovoreg";

constexpr char kUsage[] =
    "usage: kovoreg query KEY [/v NAME | /ve]\n"
    "       kovoreg add KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD|REG_BINARY] [/d DATA]\n"
    "       kovoreg delete KEY [/v NAME | /ve]\n"
    "       kovoreg export KEY FILE\n"
    "       kovoreg import FILE\n"
    "       kovoreg --help | --version\n"
    "\n"
    "KEY starts with its root: HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM) or\n"
    "HKEY_CLASSES_ROOT (HKCR), e.g. \"HKCU\\Software\\Kovo Computer Products\\Montage\".\n"
    "/ve names the key's default value. REG_DWORD data is decimal or 0x hex, REG_BINARY\n"
    "data hex digits. delete without /v deletes the key with everything below it.\n"
    "export writes FILE - to standard output. -- ends the switches: a KEY or FILE\n"
    "after it may begin with '-'.\n"
    "The per-user store is in $XDG_CONFIG_HOME/kovo (else ~/.config/kovo), the machine's\n"
    "in $KOVO_MACHINE_DIR (else /var/lib/kovo).\n"
    "Exit status: 0 done, 1 failed (a line says why), 2 usage error.\n";

// Where the command's output and messages go.
struct Streams {
  std::FILE* out;
  std::FILE* err;
};

// Prints "kovoreg: message" on err and gives exit status 1.
int Fail(const Streams& io, const std::string& message) {
  std::fprintf(io.err, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

int UsageError(const Streams& io, const std::string& message) {
  return platform::UsageError(kProgram, message, io.err);
}

// What follows the command word: its names (KEY, FILE) in order and its
// switches, as typed.
struct Arguments {
  std::vector<std::string> names;
  std::optional<std::string> valueName;  // "" for /ve
  std::optional<std::string> typeName;
  std::optional<std::string> data;
  bool help = false;
  // Lets export and import reject value switches they do not take.
  bool anySwitch = false;  // /v, /ve, /t or /d
};

// Sorts `args` into names and switches. A switch is one of the reg-style
// switches (also with '-'), --help, -h or /?; "--" ends them. Any other
// argument beginning with '-' (but "-" itself) is a usage error; one beginning
// with '/' is a name (a path). Empty on success, else the usage error.
std::string ParseArguments(const std::vector<std::string>& args, Arguments* parsed) {
  bool switchesEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Whether a following argument exists; a switch that takes a value then skips past it with
    // ++i.
    const bool hasValue = i + 1 < args.size();
    // Empty arguments, a lone "-" and anything not starting with '-' or '/' are names, and after
    // "--" everything is a name, e.g. "-- -x" makes -x a name.
    if (switchesEnded || arg.empty() || arg == "-" || (arg[0] != '-' && arg[0] != '/')) {
      parsed->names.push_back(arg);
    } else if (arg == "--") {
      switchesEnded = true;
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      parsed->help = true;
    } else if (arg == "/v" || arg == "-v") {
      if (!hasValue) return arg + " needs NAME";
      // The value is taken unparsed, so it may itself begin with '-' or '/', e.g. "/v -x" names
      // the value -x.
      parsed->valueName = args[++i];
      parsed->anySwitch = true;
    } else if (arg == "/ve" || arg == "-ve") {
      // /v and /ve set the same field, so whichever comes later wins.
      parsed->valueName = "";
      parsed->anySwitch = true;
    } else if (arg == "/t" || arg == "-t") {
      if (!hasValue) return arg + " needs REG_SZ, REG_DWORD or REG_BINARY";
      parsed->typeName = args[++i];
      parsed->anySwitch = true;
    } else if (arg == "/d" || arg == "-d") {
      if (!hasValue) return arg + " needs DATA";
      parsed->data = args[++i];
      parsed->anySwitch = true;
    } else if (arg[0] == '-') {
      return "unknown option '" + arg + "'";
    } else {
      parsed->names.push_back(arg);
    }
  }
  return "";
}

// Empty when `arguments` hold exactly the names `wanted` lists (such as
// "KEY and FILE"), else the usage error.
std::string CheckNames(const std::string& command, const Arguments& arguments, size_t count,
                       const std::string& wanted) {
  // Too few names reports what is wanted; too many reports the first surplus, e.g. "query A B"
  // gives "unexpected argument 'B'".
  if (arguments.names.size() < count) return command + " needs " + wanted;
  if (arguments.names.size() > count) return "unexpected argument '" + arguments.names[count] + "'";
  return "";
}

struct Request {
  std::optional<KeyPath> key;
  std::optional<std::string> valueName;  // "" for /ve
  std::optional<uint32_t> type;
  std::optional<std::string> data;
};

// The request of query, add or delete: its KEY and switches, checked.
// Empty on success, else the error text.
std::string MakeRequest(const Arguments& arguments, Request* request) {
  // CheckNames has already required exactly one name, so front exists.
  const std::string& keyText = arguments.names.front();
  request->key = ParseKeyPath(keyText);
  if (!request->key) return "'" + keyText + "' does not start with HKCU, HKLM or HKCR";
  request->valueName = arguments.valueName;
  request->data = arguments.data;
  // A type is checked only when given; Add falls back to REG_SZ.
  if (arguments.typeName) {
    request->type = ParseTypeName(*arguments.typeName);
    if (!request->type)
      return "unknown type '" + *arguments.typeName + "' (REG_SZ, REG_DWORD or REG_BINARY)";
  }
  return "";
}

void PrintValue(const Streams& io, const Value& value) {
  // An empty name is the default value and prints as (Default).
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
    // ReadValue leaves its failure code in result, which the message then describes.
    const auto value = ReadValue(key.get(), *request.valueName, &result);
    if (!value) {
      key.Reset();
      return Fail(io, "value '" + *request.valueName + "' of '" + request.key->Full() +
                          "': " + DescribeResult(result));
    }
    // Shown with its name as stored, whatever case it was asked for in.
    Value shown = *value;
    // Scans all stored values for a case-insensitive match, e.g. asked for "path" with "Path"
    // stored, the line shows Path.
    for (const Value& stored : ReadValues(key.get())) {
      if (strcasecmp(stored.name.c_str(), value->name.c_str()) == 0) shown.name = stored.name;
    }
    key.Reset();
    PrintValue(io, shown);
    return 0;
  }
  // Without /v or /ve, every value is printed, then each subkey as a full-path line.
  for (const Value& value : ReadValues(key.get())) PrintValue(io, value);
  for (const std::string& name : SubKeyNames(key.get())) {
    std::fprintf(io.out, "%s\\%s\n", request.key->Full().c_str(), name.c_str());
  }
  return 0;
}

int Add(const Streams& io, const Request& request) {
  std::optional<std::vector<uint8_t>> data;
  const uint32_t type = request.type.value_or(REG_SZ);
  // Data is parsed whenever a value name or data is given, so add with only KEY just creates the
  // key, and /d without /v sets the default value.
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
  // When no value is set, result still holds RegCreateKeyA's success, so the check below passes.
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
    // An empty subKey means KEY named only a root such as HKCU, which is refused before anything
    // is deleted.
    if (request.key->subKey.empty()) return Fail(io, "a root key cannot be deleted");
    // RegDeleteTreeA removes the key together with all its subkeys and values.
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
    // The value is deleted only if the key opened, and either failure reaches the same message.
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
  if (args.empty()) return UsageError(io, "no command given");
  // Help and version are recognised here only as the first argument; a later help switch is found
  // by ParseArguments.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?") {
    std::fputs(kUsage, out);
    return 0;
  }
  if (args[0] == "--version") {
    std::fputs(CLIPMILL_VERSION_LINE("kovoreg"), out);
    return 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  const bool known = command == "query" || command == "add" || command == "delete" ||
                     command == "export" || command == "import";
  if (!known) {
    // A first word starting with '-' is reported as an option, e.g. -x gives "unknown option
    // '-x'"; anything else is reported as a command.
    return UsageError(
        io, (!command.empty() && command[0] == '-' ? "unknown option '" : "unknown command '") +
                command + "'");
  }
  Arguments arguments;
  std::string usage = ParseArguments(args, &arguments);
  // Help wins only when parsing succeeded, so a bad switch elsewhere still reports its usage
  // error.
  if (usage.empty() && arguments.help) {
    std::fputs(kUsage, out);
    return 0;
  }
  const bool transfer = command == "export" || command == "import";
  // Each check runs only if the previous one passed, so at most one usage error is reported.
  if (usage.empty() && transfer && arguments.anySwitch)
    usage = command + " takes no /v, /ve, /t or /d";
  if (usage.empty()) {
    usage = command == "export"   ? CheckNames(command, arguments, 2, "KEY and FILE")
            : command == "import" ? CheckNames(command, arguments, 1, "FILE")
                                  : CheckNames(command, arguments, 1, "KEY");
  }
  if (!usage.empty()) return UsageError(io, usage);

  if (command == "export") {
    const std::string& file = arguments.names[1];
    std::string error;
    // For "-", out is flushed first so that text already buffered there comes before the exported
    // file.
    if (file == "-") {
      // Written through the descriptor of `out`, as /dev/stdout would be.
      std::fflush(out);
      error = ExportKey(arguments.names[0], "/dev/fd/" + std::to_string(fileno(out)),
                        "standard output");
    } else {
      error = ExportKey(arguments.names[0], file);
    }
    return error.empty() ? 0 : Fail(io, error);
  }
  if (command == "import") {
    const std::string error = ImportFile(arguments.names[0]);
    return error.empty() ? 0 : Fail(io, error);
  }
  Request request;
  const std::string error = MakeRequest(arguments, &request);
  if (!error.empty()) return Fail(io, error);
  if (command == "query") return Query(io, request);
  if (command == "add") return Add(io, request);
  // Only delete remains, since the command was already checked to be one of the five.
  return Delete(io, request);
}

}  // namespace kovoreg
