#pragma once

// Where a host collects the messages of a long operation.

#include "morvath/model/enums/server_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// A host's log.
struct ILog : IUnknown {
  static constexpr GUID kId = "{44F1FE1D-CCC4-4A5F-977A-233C25A45625}"_guid;

  /// The meaning of the two numbers is the host's.
  virtual HRESULT AddMessage(int32_t type, int32_t code, TextView message) = 0;
  virtual HRESULT AddTimedMessage(qeltJobMessageType type, TextView phase, int32_t code,
                                  double elapsedMinutes, TextView message) = 0;
};
using ILogPtr = ComPtr<ILog>;

enum qeltGPMessageType : int32_t {
  qeltGPMessageTypeInformative = 0,
  qeltGPMessageTypeWarning = 50,
  qeltGPMessageTypeError = 100,
  qeltGPMessageTypeEmpty = 101,
  qeltGPMessageTypeAbort = 200,
};

/// A message of a geoprocessing tool.
struct IGPMessage : IUnknown {
  static constexpr GUID kId = "{31E51FB8-13F2-410D-8F7D-257A2186C4F8}"_guid;

  virtual HRESULT get_Type(qeltGPMessageType* type) = 0;
  virtual HRESULT put_Type(qeltGPMessageType type) = 0;
  virtual HRESULT get_ErrorCode(int32_t* code) = 0;
  virtual HRESULT put_ErrorCode(int32_t code) = 0;
  virtual HRESULT get_Description(BSTR* description) = 0;
  virtual HRESULT put_Description(TextView description) = 0;
};
using IGPMessagePtr = ComPtr<IGPMessage>;

/// A tool's list of messages. Supplied by the host.
struct IGPMessages : IUnknown {
  static constexpr GUID kId = "{955D0666-6C04-4021-BC4E-C588D93930CA}"_guid;

  virtual HRESULT Add(IGPMessage* message) = 0;
};
using IGPMessagesPtr = ComPtr<IGPMessages>;

/// Holds the texts of a host's numbered messages.
struct IGPMessageManager : IUnknown {
  static constexpr GUID kId = "{50571EA2-FA29-4D29-9B0D-1C239E9AC091}"_guid;

  virtual HRESULT AddMessage(qeltGPMessageType type, int32_t id, TextView argument,
                             IGPMessages* messages) = 0;
};
using IGPMessageManagerPtr = ComPtr<IGPMessageManager>;

}  // namespace morvath
