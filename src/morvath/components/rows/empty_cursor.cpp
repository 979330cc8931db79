#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// The answer to a search that is known to find nothing. Like every cursor it lists all fields of
/// its table, and with no rows it does not matter which of them were asked for.
class EmptyCursor final : public Implements<FeatureCursorAdapter, IEmptyCursorInit> {
 public:
  HRESULT Init(ITable* table, TextView) override {
    if (!table) return E_POINTER;
    hasFeatures_ = Supports<IFeatureClass>(table);
    return table->get_Fields(&fields_);
  }

  HRESULT get_Fields(IFields** fields) override {
    RETURN_IF_FAILED(Answer(fields, fields_));
    return fields_ ? S_OK : E_UNEXPECTED;
  }

  HRESULT NextRow(IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    return S_FALSE;
  }

  HRESULT UpdateRow(IRow*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteRow() override { return kErrorCursorInvalidOperation; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return kErrorCursorInvalidOperation; }
  HRESULT Flush() override { return S_OK; }
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kEmptyCursorClass); }

 private:
  bool HasFeatures() const override { return hasFeatures_; }

  IFieldsPtr fields_;
  bool hasFeatures_ = false;
};

const auto kRegistered = RegisterClass<EmptyCursor>(kEmptyCursorClass);

}  // namespace
}  // namespace morvath
