// A driver for tests and benchmarks that passes every request on to the
// simulated camera; a derived driver changes what it needs around Forward.
#ifndef APP_TESTS_FORWARDINGDRIVER_H
#define APP_TESTS_FORWARDINGDRIVER_H

#include "QDV47B5API.h"
#include "platform/device.h"

class TForwardingDriver : public platform::DeviceDriver {
 public:
  TForwardingDriver() : camera_(OpenCamera(0)) {}
  ~TForwardingDriver() override { CloseHandle(camera_); }
  TForwardingDriver(const TForwardingDriver&) = delete;
  TForwardingDriver& operator=(const TForwardingDriver&) = delete;

  DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                  DWORD& bytes) override {
    return Forward(code, in, inSize, out, outSize, bytes);
  }

 protected:
  // The camera's answer to the request, as an error code.
  DWORD Forward(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& bytes) {
    return DeviceIoControl(camera_, code, const_cast<void*>(in), inSize, out, outSize, &bytes,
                           nullptr)
               ? ERROR_SUCCESS
               : GetLastError();
  }

 private:
  HANDLE camera_;
};

#endif
