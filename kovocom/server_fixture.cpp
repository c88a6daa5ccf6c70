/*
 * Gives each test a fresh folder holding its settings store and a Windows folder, then registers
 * the server there by loading it once and calling DllRegisterServer. The partner library is loaded
 * lazily into a file-level handle that outlives each test. Partner and PartnerBlock reach into it
 * by exported name. TearDown frees every component library and compares the selector count with
 * the baseline taken at the end of SetUp.
 */
#include "kovocom/server_fixture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "fixture/test_support.h"
#include "platform/modules/module.h"
#include "platform/modules/selector_table.h"

namespace kovocom {

namespace fs = std::filesystem;

namespace {

platform::HINSTANCE partnerLibrary = nullptr;

platform::HINSTANCE PartnerLibrary() {
  // Loaded on first use and kept, so the recorder persists across tests until UnloadPartner.
  if (partnerLibrary == nullptr) partnerLibrary = platform::LoadLibraryA(RECORDING_PARTNER);
  return partnerLibrary;
}

}  // namespace

RecordingPartner& ServerTest::Partner() {
  auto recorder =
      platform::GetProcAddressAs<RecordingPartner* (*)()>(PartnerLibrary(), "KvthunkRecorder");
  return *recorder();
}

platform::ThunkData16& ServerTest::PartnerBlock() {
  return *static_cast<platform::ThunkData16*>(
      platform::GetProcAddress(PartnerLibrary(), "thk_ThunkData16"));
}

void ServerTest::UnloadPartner() {
  platform::FreeLibrary(partnerLibrary);
  partnerLibrary = nullptr;
}

void ServerTest::SetUp() {
  dir_ = fixture::FreshTestFolder("kovocom");
  fs::create_directories(dir_ / "windows");
  fixture::UsePrivateSettingsStore(dir_);
  setenv("KOVO_WINDOWS_DIR", (dir_ / "windows").c_str(), 1);
  // Points the server's partner search at the folder that holds the recording partner.
  setenv("KOVO_MODULE_PATH", fs::path(RECORDING_PARTNER).parent_path().c_str(), 1);
  ASSERT_NE(PartnerLibrary(), nullptr) << platform::LastLoadError();
  Partner().Reset();

  platform::HINSTANCE server = platform::CoLoadLibrary(KOVOCOM_LIBRARY);
  ASSERT_NE(server, nullptr) << platform::LastLoadError();
  auto registerServer =
      platform::GetProcAddressAs<platform::DllRegisterServerProc>(server, "DllRegisterServer");
  ASSERT_NE(registerServer, nullptr);
  EXPECT_EQ(registerServer(), platform::S_OK);
  EXPECT_TRUE(platform::CoFreeLibrary(server));
  // Reset again after registration, so anything registration caused is not seen by the test.
  Partner().Reset();
  // Taken after the server was unloaded, so TearDown expects the count to return to this baseline.
  selectorsBefore_ = platform::SelectorsInUse();
}

void ServerTest::TearDown() {
  platform::CoFreeAllLibraries();
  EXPECT_FALSE(ServerLoaded());
  EXPECT_EQ(platform::SelectorsInUse(), selectorsBefore_);
}

bool ServerTest::ServerLoaded() {
  // RTLD_NOLOAD only finds a library that is already loaded, and the extra reference it takes is
  // dropped at once.
  void* handle = dlopen(KOVOCOM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

HRESULT ServerTest::CanUnloadNow() {
  void* handle = dlopen(KOVOCOM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return platform::S_OK;
  auto canUnloadNow =
      platform::GetProcAddressAs<platform::DllCanUnloadNowProc>(handle, "DllCanUnloadNow");
  HRESULT result = canUnloadNow();
  dlclose(handle);
  return result;
}

void ServerTest::WriteSystemIni(const std::string& text) {
  std::ofstream(dir_ / "windows" / "SYSTEM.INI") << text;
}

}  // namespace kovocom
