// The DirectDraw object of the software display. It connects to the screen
// with a cooperative level and makes the primary surface (one at a time) and
// overlay surfaces. Each surface it makes holds a reference to it, so the
// object lives while its surfaces do; its last Release gives up the
// exclusive hold on the screen. Made only by DirectDrawCreate.
#pragma once

#include "platform/display/direct_draw.h"
#include "platform/display/software_object.h"

namespace platform {

class SoftwareSurface;

class SoftwareDirectDraw final : public SoftwareObject<IDirectDraw, SoftwareDirectDraw> {
 public:
  SoftwareDirectDraw();

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface,
                        IUnknown* outer) override;
  HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;

  // Told by its primary surface when that is freed.
  void PrimaryFreed() { hasPrimary_ = false; }

 private:
  friend class SoftwareObject<IDirectDraw, SoftwareDirectDraw>;
  ~SoftwareDirectDraw();

  HRESULT Make(const DDSURFACEDESC& description, SoftwareSurface** surface);

  bool levelSet_ = false;
  bool hasPrimary_ = false;
};

}  // namespace platform
