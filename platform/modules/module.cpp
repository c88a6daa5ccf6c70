/*
 * Maps program-known module names to shared-library file names and wraps the dynamic loader behind
 * Windows-style calls. LoadLibraryA maps the name with SharedLibraryName. It then tries each
 * folder of the search-path environment variable, the folder of the module holding `caller`, and
 * finally the loader's own search. Failed loads leave their reason in the per-thread lastError
 * that LastLoadError returns. Handles are dlopen handles, passed straight to dlsym, dlclose and
 * dlinfo.
 */
#include "platform/modules/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// Per thread, so one thread's failed load cannot replace the reason another thread is about to
// read; a successful load leaves the earlier text in place.
thread_local std::string lastError;

std::string FolderOf(const std::string& path) {
  // Everything before the last slash; a name with no slash gives an empty folder, which
  // LoadLibraryA treats as no folder at all.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

HINSTANCE Open(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    lastError = error != nullptr ? error : "cannot load " + path;
  }
  return handle;
}

}  // namespace

std::string SharedLibraryName(const char* moduleName) {
  std::string name = moduleName != nullptr ? moduleName : "";
  if (name.find('/') != std::string::npos) return name;
  // Bytes go through unsigned char so values above 127 never reach tolower as negative numbers;
  // then the last extension is cut, e.g. "ABC.DLL" -> "abc.dll" -> "abc" -> "abc.so".
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".so";
}

HINSTANCE LoadLibraryA(const char* moduleName, const void* caller) {
  if (moduleName == nullptr || *moduleName == '\0') {
    lastError = "no module name";
    return nullptr;
  }
  std::string name = SharedLibraryName(moduleName);
  if (name.find('/') != std::string::npos) return Open(name);

  if (const char* searchPath = std::getenv("KOVO_MODULE_PATH")) {
    std::string_view folders(searchPath);
    while (!folders.empty()) {
      size_t colon = folders.find(':');
      std::string folder(folders.substr(0, colon));
      folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
      if (folder.empty()) continue;
      std::string path = folder + "/" + name;
      // A copy already loaded from this folder is taken without looking at the file system;
      // RTLD_NOLOAD still counts one more load on it.
      if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) return handle;
      // Only an existing file ends the search here, so a folder without the library falls through
      // to the next one.
      if (access(path.c_str(), F_OK) == 0) return Open(path);
    }
  }
  Dl_info info;
  if (caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr) {
    std::string folder = FolderOf(info.dli_fname);
    if (!folder.empty()) {
      std::string path = folder + "/" + name;
      if (access(path.c_str(), F_OK) == 0) return Open(path);
    }
  }
  // A bare file name lets dlopen apply its own search, starting with this library's run path.
  return Open(name);
}

void* GetProcAddress(HINSTANCE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

bool FreeLibrary(HINSTANCE module) {
  return module != nullptr && dlclose(module) == 0;
}

std::string GetModuleFileNameA(HINSTANCE module) {
  if (module == nullptr) return {};
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
    return {};
  std::string path = map->l_name;
  if (path.empty() || path[0] == '/') return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string absolute = resolved;
  std::free(resolved);
  return absolute;
}

HINSTANCE ModuleContaining(const void* address) {
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr)
    return nullptr;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

std::string LastLoadError() {
  return lastError;
}

}  // namespace platform
