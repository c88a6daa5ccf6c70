/*
 * Builds the placeholder object. Its interface part forwards queries and reference counting to the
 * outer unknown when aggregated, and otherwise to the object itself.
 */
#include "kovocom/placeholder_object.h"

#include "kovocom/driver_bridge.h"

namespace kovocom {

PlaceholderObject::PlaceholderObject(IUnknown* outer, ComponentModule* module)
    : ComObject(module), placeholder_(outer != nullptr ? outer : this) {
  placeholder_.link.Open(kOpenPlaceholderLink);
}

platform::IUnknown* PlaceholderObject::OwnInterface(const platform::IID& iid) {
  // Both conditions must hold, so a failed link hides the interface.
  return iid == IID_IPlaceholder && placeholder_.link.held() ? &placeholder_ : nullptr;
}

HRESULT PlaceholderObject::Placeholder::Reserved6(DWORD* out) {
  if (out != nullptr) *out = 0;
  return 1;
}

}  // namespace kovocom
