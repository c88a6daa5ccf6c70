/*
 * Builds the four-request link object: construction asks the partner entry kOpenDriverLinkEx for a
 * link, and OwnInterface offers IDriverLinkEx only while that link is held. Each request passes
 * the link handle first, then its arguments in order, to the partner entry of the same name
 * through CallEntry, with records passed as pointers that are mapped for the call.
 */
#include "kovocom/driver_link_ex_object.h"

#include "kovocom/driver_bridge.h"

namespace kovocom {

DriverLinkExObject::DriverLinkExObject(IUnknown* outer, ComponentModule* module)
    : ComObject(module), link_(outer != nullptr ? outer : this) {
  link_.link.Open(kOpenDriverLinkEx);
}

platform::IUnknown* DriverLinkExObject::OwnInterface(const platform::IID& iid) {
  return iid == IID_IDriverLinkEx && link_.link.held() ? &link_ : nullptr;
}

HRESULT DriverLinkExObject::Link::Request5(void* record, void* secondRecord) {
  return static_cast<HRESULT>(
      CallEntry(kRequest5, {Value(link.handle()), Pointer(record), Pointer(secondRecord)}));
}

HRESULT DriverLinkExObject::Link::Request4(void* record, DWORD value) {
  return static_cast<HRESULT>(
      CallEntry(kRequest4, {Value(link.handle()), Pointer(record), Value(value)}));
}

HRESULT DriverLinkExObject::Link::Request7(void* record) {
  return static_cast<HRESULT>(CallEntry(kRequest7, {Value(link.handle()), Pointer(record)}));
}

HRESULT DriverLinkExObject::Link::Request6(DWORD value) {
  return static_cast<HRESULT>(CallEntry(kRequest6, {Value(link.handle()), Value(value)}));
}

}  // namespace kovocom
