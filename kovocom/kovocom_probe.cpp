// kovocom-probe: creates a capture-board object of the registered kovocom
// server as any program would, opens the board it is given and prints what
// the checks answer.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "clipmill_version.h"
#include "kovocom/kovo_component.h"
#include "platform/modules/component_loader.h"
#include "platform/modules/module.h"
#include "platform/storage/profile.h"
#include "platform/usage_error.h"

namespace {

using namespace platform;
using kovocom::FormatRecord;
using kovocom::ICaptureBoard;

// The name that usage errors are reported under.
constexpr char kProgram[] = "kovocom-probe";

constexpr char kUsage[] =
    "usage: kovocom-probe [--] BOARDNAME\n"
    "       kovocom-probe --register [SERVER]\n"
    "       kovocom-probe --unregister [SERVER]\n"
    "       kovocom-probe --help | --version\n"
    "\n"
    "BOARDNAME (such as \"QX62\" or \"QX63 board\") is opened through the registered\n"
    "kovocom server, which must be registered first with --register. SERVER is the\n"
    "server library; by default kovocom.so beside this program, else the one in the\n"
    "suite's library folder (" CLIPMILL_BIN_TO_MODULEDIR
    " from this program's folder).\n"
    "\n"
    "Environment: KOVO_MACHINE_DIR holds the class registration (default /var/lib/kovo);\n"
    "KOVO_WINDOWS_DIR holds SYSTEM.INI, whose [Drivers] VIDC.MJPG entry picks the\n"
    "driver of QX61 and QX63 boards (default /etc/kovo); KOVO_MODULE_PATH is searched\n"
    "for the partner kvthunk.so before the server's own folder.\n"
    "\n"
    "-- ends the options: a BOARDNAME or SERVER after it may begin with '-'.\n"
    "Exit status: 0 opened (or registered), 1 failed, 2 usage error, 3 no driver opened.\n";

// kovocom.so beside the program (the build tree), else in the installed
// suite's library folder.
std::string DefaultServer() {
  namespace fs = std::filesystem;
  char self[4096];
  // readlink writes no terminator, so the path is built from the returned length; on failure a
  // bare name is left to the loader's search.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "kovocom.so";
  const fs::path folder = fs::path(std::string(self, static_cast<size_t>(length))).parent_path();
  std::error_code error;
  // An error while checking counts as absent and falls through to the installed folder.
  if (fs::exists(folder / "kovocom.so", error)) return (folder / "kovocom.so").string();
  // lexically_normal folds the relative steps the folder constant adds.
  return (folder / CLIPMILL_BIN_TO_MODULEDIR / "kovocom.so").lexically_normal().string();
}

// Runs the server's DllRegisterServer or DllUnregisterServer. The library is
// loaded without attaching it (no DllMain): registration writes keys only and
// must work on a machine whose board partner is not installed yet.
int Registration(const char* entry, const std::string& server) {
  HINSTANCE library = LoadLibraryA(server.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "kovocom-probe: cannot load %s: %s\n", server.c_str(),
                 LastLoadError().c_str());
    return 1;
  }
  // One signature serves both entries; a missing entry reports CO_E_ERRORINDLL and exits 1.
  auto proc = GetProcAddressAs<DllRegisterServerProc>(library, entry);
  HRESULT result = proc != nullptr ? proc() : CO_E_ERRORINDLL;
  FreeLibrary(library);
  std::printf("%s %s: 0x%08X\n", entry, server.c_str(), static_cast<unsigned>(result));
  // Any success code, S_FALSE included, gives exit status 0.
  return SUCCEEDED(result) ? 0 : 1;
}

// Any nonzero answer counts as no.
const char* Answer(HRESULT result) {
  return result == 0 ? "yes" : "no";
}

// The probe ran but opened no driver: apart from a usage error (2).
constexpr int kNoDriverOpened = 3;

int Probe(const char* boardName) {
  void* object = nullptr;
  // Created through the class registration as any client would, so an unregistered server shows up
  // as REGDB_E_CLASSNOTREG.
  HRESULT result = CoCreateInstance(kovocom::CLSID_KovoComponent, nullptr, CLSCTX_INPROC_SERVER,
                                    kovocom::IID_ICaptureBoard, &object);
  if (result == E_DLL_INIT_FAILED) {
    // The server refuses to load when it cannot link to its partner.
    std::printf(
        "OpenBoard(\"%s\"): no driver opened: the server refused to load; its partner "
        "kvthunk.so is missing or refused the link (KOVO_MODULE_PATH names the folders "
        "searched before the server's own)\n",
        boardName);
    return kNoDriverOpened;
  }
  // Every other failure exits 1, with a hint to register when the class is not registered.
  if (FAILED(result)) {
    std::fprintf(
        stderr, "kovocom-probe: cannot create the capture-board object: 0x%08X%s\n",
        static_cast<unsigned>(result),
        result == REGDB_E_CLASSNOTREG ? " (not registered: run kovocom-probe --register)" : "");
    return 1;
  }
  auto* board = static_cast<ICaptureBoard*>(object);
  // The checks below run whether or not a driver was opened; only the exit status depends on it.
  const HRESULT opened = board->OpenBoard(boardName);
  std::printf("OpenBoard(\"%s\") = %d: %s\n", boardName, opened,
              opened == 0 ? "driver opened" : "no driver opened");
  std::printf("SYSTEM.INI folder: %s\n", WindowsDirectory().c_str());
  // CheckSupport is called twice per number, once for the printed value and once for its word.
  for (uint32_t number = 0; number < 4; ++number)
    std::printf("CheckSupport(%u) = %d (%s)\n", number, board->CheckSupport(number),
                Answer(board->CheckSupport(number)));
  const FormatRecord formats[] = {
      {0, 720, 240}, {0, 640, 240}, {1, 768, 288}, {1, 640, 288}, {6, 704, 240}};
  // Each format is checked on a copy because CheckFormat may rewrite the width; saving it first
  // keeps the asked width on the line, so the first format prints 720 even after the rewrite to
  // 704.
  for (FormatRecord format : formats) {
    const uint32_t width = format.width;
    const HRESULT usable = board->CheckFormat(&format);
    std::printf("CheckFormat(mode %u, %u x %u) = %d (%s)\n", format.mode, width, format.height,
                usable, Answer(usable));
  }
  // A record of its own for the submission, whose width may be rewritten through CheckFormat.
  FormatRecord format = {0, 720, 240};
  std::printf("SubmitFormat(mode 0, 720 x 240) = 0x%08X\n",
              static_cast<unsigned>(board->SubmitFormat(&format)));
  board->Release();
  // Asks the loader to free the server now that its last object is released.
  CoFreeUnusedLibraries();
  return opened == 0 ? 0 : kNoDriverOpened;
}

}  // namespace

int main(int argc, char** argv) {
  const char* registration = nullptr;  // --register or --unregister
  std::vector<std::string> names;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An argument shorter than two characters, such as a lone '-' or an empty one, is a name, as
    // is everything after '--'.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      names.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::fputs(CLIPMILL_VERSION_LINE("kovocom-probe"), stdout);
      return 0;
    } else if ((arg == "--register" || arg == "--unregister") && registration == nullptr) {
      registration = argv[i];
    } else if (arg == "--register" || arg == "--unregister") {
      return platform::UsageError(kProgram, "--register and --unregister go alone");
    } else {
      return platform::UsageError(kProgram, "unknown option '" + arg + "'");
    }
  }
  // At most one name is taken: SERVER with a registration option, BOARDNAME otherwise; given 'a
  // b', the error names 'b'.
  const size_t most = 1;  // SERVER, or BOARDNAME
  if (names.size() > most)
    return platform::UsageError(kProgram, "unexpected argument '" + names[most] + "'");
  if (registration != nullptr) {
    // Without a SERVER the default path is used.
    const std::string server = names.empty() ? DefaultServer() : names.front();
    return Registration(
        std::strcmp(registration, "--register") == 0 ? "DllRegisterServer" : "DllUnregisterServer",
        server);
  }
  // Without a registration option a BOARDNAME is required.
  if (names.empty()) return platform::UsageError(kProgram, "BOARDNAME missing");
  return Probe(names.front().c_str());
}
