// The exported entry points of the kovocom server library.
#include <new>

#include "kovocom/component_factory.h"
#include "kovocom/component_module.h"
#include "kovocom/driver_bridge.h"
#include "kovocom/kovo_component.h"
#include "kovocom/registration.h"
#include "platform/last_error.h"
#include "platform/modules/thunk.h"
#include "platform/storage/user_name.h"

// C names with default visibility, so the loader finds these entry points by plain name.
#define KOVOCOM_EXPORT extern "C" __attribute__((visibility("default")))

using namespace platform;

namespace {

constexpr DWORD kUserNameSize = 256;

}  // namespace

KOVOCOM_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
  // Every reason goes through the thunk connection first; a failed connection refuses the load
  // outright.
  if (ThunkConnect32(thk_ThunkData32, "thk_ThunkData16", "KVTHUNK.DLL", "KOVOCOM.DLL", instance,
                     reason) == FALSE) {
    return FALSE;
  }
  switch (reason) {
    case DLL_PROCESS_DETACH:
      // Exchange hands back the module it replaces, so the detach deletes the current one and
      // leaves none.
      delete kovocom::ComponentModule::Exchange(nullptr);
      return TRUE;
    case DLL_PROCESS_ATTACH: {
      char userName[kUserNameSize];
      DWORD size = kUserNameSize;
      // Only a user-name lookup that is not implemented fails the attach; any other failure is
      // ignored.
      if (GetUserNameA(userName, &size) == FALSE && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
        return FALSE;
      // A repeated attach keeps the existing module.
      if (kovocom::ComponentModule::Current() != nullptr) return TRUE;  // attached already
      auto* module = new (std::nothrow) kovocom::ComponentModule(instance);
      if (module == nullptr) return FALSE;
      kovocom::ComponentModule::Exchange(module);
      return TRUE;
    }
    default:
      return TRUE;
  }
}

KOVOCOM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (clsid != kovocom::CLSID_KovoComponent) return CLASS_E_CLASSNOTAVAILABLE;
  kovocom::ComponentModule* module = kovocom::ComponentModule::Current();
  if (module == nullptr) return E_UNEXPECTED;  // DllMain has not attached the library
  return kovocom::ComponentFactory::Create(module, iid, out);
}

KOVOCOM_EXPORT HRESULT DllCanUnloadNow() {
  const kovocom::ComponentModule* module = kovocom::ComponentModule::Current();
  // With no module the library holds nothing and may unload.
  return module == nullptr || module->CanUnload() ? S_OK : S_FALSE;
}

KOVOCOM_EXPORT HRESULT DllRegisterServer() {
  const kovocom::ComponentModule* module = kovocom::ComponentModule::Current();
  // Without an attach, as when the library is loaded only for registration, a null instance is
  // passed on; the result of registering is not checked.
  kovocom::RegisterServer(
      kovocom::ServerLibraryPath(module != nullptr ? module->instance() : nullptr));
  return S_OK;
}

KOVOCOM_EXPORT HRESULT DllUnregisterServer() {
  kovocom::UnregisterServer();
  return S_OK;
}
