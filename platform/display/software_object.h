// SoftwareObject: the IUnknown part the software display objects share. The
// object starts with one reference and frees itself at its last Release;
// QueryInterface hands out IUnknown only.
//
// Derived is the final class (it names this base its friend when its
// destructor is private, as the display objects' are).
#pragma once

#include "platform/display/direct_draw.h"

namespace platform {

template <typename Interface, typename Derived>
class SoftwareObject : public Interface {
 public:
  SoftwareObject(const SoftwareObject&) = delete;
  SoftwareObject& operator=(const SoftwareObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid != IID_IUnknown) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<IUnknown*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  SoftwareObject() = default;
  ~SoftwareObject() = default;

 private:
  ULONG references_ = 1;
};

}  // namespace platform
