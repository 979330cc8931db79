#pragma once

#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

/// Class extensions that say what the edits of their class need. A test registers them under
/// class ids of its own.

/// Says it through `IObjectClassInfo2`, as `bypassStore` and `bypassSession` have it.
class DemandingExtension final : public Implements<IClassExtension, IObjectClassInfo2> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* can) override { return Answer(can, bypassStore); }
  HRESULT CanBypassEditSession(VARIANT_BOOL* can) override { return Answer(can, bypassSession); }

  static inline bool bypassStore = true, bypassSession = true;
};

/// From before extensions could speak of edit sessions: each row must be written through its Store.
class StoringExtension final : public Implements<IClassExtension, IObjectClassInfo> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* can) override { return Answer(can, false); }
};

}  // namespace morvath
