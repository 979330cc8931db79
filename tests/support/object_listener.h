#pragma once

// A listener of the objects of a class as they are stored, for the tests that write or refuse
// more while a store is under way.

#include <functional>

#include "morvath/model/editing/class_events.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

/// Runs `onChange`, when given, as an object of the class it listens to is stored.
class ObjectListener final : public Implements<IObjectClassEvents> {
 public:
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject*) override { return S_OK; }
  HRESULT OnChange(IObject* object) override { return onChange ? onChange(object) : S_OK; }

  /// Advises the listener of the object events of `table`, for the table's life.
  HRESULT ListenTo(IUnknown* table) {
    IConnectionPointPtr point;
    RETURN_IF_FAILED(
        IConnectionPointContainerPtr(table)->FindConnectionPoint(IObjectClassEvents::kId, &point));
    uint32_t cookie = 0;
    return point->Advise(static_cast<IObjectClassEvents*>(this), &cookie);
  }

  std::function<HRESULT(IObject*)> onChange;
};

}  // namespace morvath
