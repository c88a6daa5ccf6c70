// PartnerLink: one handle the partner hands out (a driver link, an open
// driver), taken from one entry and given back to its closing entry when the
// link is closed or destroyed. The handle is 0 while none is held.
#pragma once

#include <initializer_list>

#include "kovocom/driver_bridge.h"

namespace kovocom {

class PartnerLink {
 public:
  explicit PartnerLink(KvthunkEntry closeEntry) : closeEntry_(closeEntry) {}
  ~PartnerLink() { Close(); }
  PartnerLink(const PartnerLink&) = delete;
  PartnerLink& operator=(const PartnerLink&) = delete;

  // Takes a handle from `openEntry` called with `arguments` (a handle still
  // held is given back first); true when the partner gave one.
  bool Open(KvthunkEntry openEntry, std::initializer_list<EntryArgument> arguments = {}) {
    Close();
    handle_ = CallEntry(openEntry, arguments);
    return handle_ != 0;
  }
  // Gives the handle back, if one is held.
  void Close() {
    if (handle_ == 0) return;
    CallEntry(closeEntry_, {Value(handle_)});
    handle_ = 0;
  }

  platform::DWORD handle() const { return handle_; }
  bool held() const { return handle_ != 0; }

 private:
  KvthunkEntry closeEntry_;
  platform::DWORD handle_ = 0;
};

}  // namespace kovocom
