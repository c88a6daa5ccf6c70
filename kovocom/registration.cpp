/*
 * Writes and removes the server's registry keys under HKEY_CLASSES_ROOT. These are a versioned and
 * a version-independent ProgID, each naming the class identifier, and the class key with its
 * ProgIDs, library path and threading model. The class identifier's text comes from
 * StringFromGUID2, narrowed to ANSI. Registering overwrites default values, so running it twice
 * leaves the same keys.
 */
#include "kovocom/registration.h"

#include <cstdint>

#include "kovocom/kovo_component.h"
#include "platform/modules/module.h"
#include "platform/storage/registry.h"

namespace kovocom {
namespace {

constexpr char kVersionedProgId[] = "KovoCOM1.01";
constexpr char kProgId[] = "KovoCOM";
constexpr char kDescription[] = "KovoCOM - KovoComponent Dll";

// The class identifier's text, as StringFromGUID2 writes it, in ANSI.
std::string ClassIdText() {
  platform::OLECHAR wide[128];
  // StringFromGUID2's count includes the terminating null, so the loop below stops one character
  // short of it.
  const int length = platform::StringFromGUID2(CLSID_KovoComponent, wide, 128);
  std::string text;
  for (int i = 0; i + 1 < length; ++i) text += static_cast<char>(wide[i]);  // all ASCII
  return text;
}

// Creates `path` and sets its default value to `value`; failures are ignored.
void WriteKey(const std::string& path, const std::string& value) {
  platform::ScopedKey key;
  if (platform::RegCreateKeyExA(platform::HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr,
                                platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS,
                                nullptr, key.Receive(), nullptr) != platform::ERROR_SUCCESS) {
    // With no key there is nothing to set; the caller goes on to its next key regardless.
    return;
  }
  // The size counts the terminating null that REG_SZ data carries, so "Both" is stored as 5 bytes.
  platform::RegSetValueExA(key.get(), nullptr, 0, platform::REG_SZ,
                           reinterpret_cast<const uint8_t*>(value.c_str()),
                           static_cast<uint32_t>(value.size() + 1));
}

}  // namespace

void RegisterServer(const std::string& libraryPath) {
  const std::string classId = ClassIdText();
  const std::string classKey = "CLSID\\" + classId;
  WriteKey(kVersionedProgId, kDescription);
  WriteKey(std::string(kVersionedProgId) + "\\CLSID", classId);
  WriteKey(kProgId, kDescription);
  WriteKey(std::string(kProgId) + "\\CurVer", kVersionedProgId);
  WriteKey(std::string(kProgId) + "\\CLSID", classId);
  WriteKey(classKey, kDescription);
  WriteKey(classKey + "\\ProgID", kVersionedProgId);
  WriteKey(classKey + "\\VersionIndependentProgID", kProgId);
  WriteKey(classKey + "\\InprocServer32", libraryPath);
  // A subkey with a default value, not a named value of InprocServer32.
  WriteKey(classKey + "\\InprocServer32\\ThreadingModel", "Both");
}

void UnregisterServer() {
  const std::string classKey = "CLSID\\" + ClassIdText();
  // Children come before their parents because a key that still has subkeys is not deleted. That
  // is also why the class key survives when a foreign key sits below it.
  const std::string keys[] = {
      std::string(kProgId) + "\\CurVer",
      std::string(kProgId) + "\\CLSID",
      kProgId,
      std::string(kVersionedProgId) + "\\CLSID",
      kVersionedProgId,
      classKey + "\\ProgID",
      classKey + "\\VersionIndependentProgID",
      classKey + "\\InprocServer32\\ThreadingModel",
      classKey + "\\InprocServer32",
      classKey,
  };
  // Results are ignored, so keys that are already absent are passed over and the rest are still
  // deleted.
  for (const std::string& key : keys)
    platform::RegDeleteKeyA(platform::HKEY_CLASSES_ROOT, key.c_str());
}

std::string ServerLibraryPath(platform::HINSTANCE instance) {
  // With a module handle, the path is simply that module's file name.
  if (instance != nullptr) return platform::GetModuleFileNameA(instance);
  // Without one, the module holding this very function is found by address, and its handle is
  // released with FreeLibrary once the name has been read.
  platform::HINSTANCE self =
      platform::ModuleContaining(reinterpret_cast<const void*>(&ServerLibraryPath));
  std::string path = platform::GetModuleFileNameA(self);
  platform::FreeLibrary(self);
  return path;
}

}  // namespace kovocom
