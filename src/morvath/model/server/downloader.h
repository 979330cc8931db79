#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Supplied by a host as kDownloaderClass; without one, nothing is downloaded.
struct IDownloader : IUnknown {
  static constexpr GUID kId = "{735C47EF-76C8-4F1A-A5CA-3037FB81CE8F}"_guid;

  virtual HRESULT get_TimeoutSeconds(int32_t* seconds) = 0;
  virtual HRESULT put_TimeoutSeconds(int32_t seconds) = 0;
  /// Copies what `url` names into the file `path`, which it creates.
  virtual HRESULT DownloadToFile(TextView url, TextView path) = 0;
};
using IDownloaderPtr = ComPtr<IDownloader>;

}  // namespace morvath
