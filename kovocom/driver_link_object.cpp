/*
 * Builds the two-request link object: it opens a partner link via kOpenDriverLink at construction,
 * offers IDriverLink only while it is held, and forwards the handle, then each request's argument,
 * through CallEntry.
 */
#include "kovocom/driver_link_object.h"

#include "kovocom/driver_bridge.h"

namespace kovocom {

DriverLinkObject::DriverLinkObject(IUnknown* outer, ComponentModule* module)
    : ComObject(module), link_(outer != nullptr ? outer : this) {
  link_.link.Open(kOpenDriverLink);
}

platform::IUnknown* DriverLinkObject::OwnInterface(const platform::IID& iid) {
  return iid == IID_IDriverLink && link_.link.held() ? &link_ : nullptr;
}

HRESULT DriverLinkObject::Link::Request7(void* record) {
  return static_cast<HRESULT>(CallEntry(kRequest7, {Value(link.handle()), Pointer(record)}));
}

HRESULT DriverLinkObject::Link::Request6(DWORD value) {
  return static_cast<HRESULT>(CallEntry(kRequest6, {Value(link.handle()), Value(value)}));
}

}  // namespace kovocom
