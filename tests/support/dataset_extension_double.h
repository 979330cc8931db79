#pragma once

#include <functional>
#include <memory>

#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

/// What a dataset extension of one kind does, where this library has none. An empty function
/// answers as an extension without such datasets or objections would.
struct DatasetExtensionScript {
  qeltDatasetType type = qeltDTAny;
  /// Its datasets of a type inside a feature dataset.
  std::function<HRESULT(qeltDatasetType type, IDatasetName* featureDataset,
                        IEnumDatasetName** names)>
      namesIn;
  std::function<HRESULT(IName* name, VARIANT_BOOL* can)> canDelete;
  /// Whether a dataset that is deleted by its id may go; `reason` goes with a refusal.
  std::function<HRESULT(qeltDatasetType type, int32_t id, BSTR* reason, VARIANT_BOOL* can)>
      canDeleteById;
  std::function<HRESULT(IName* name, VARIANT_BOOL* can)> canRename;
  /// The notice that a feature dataset is gone.
  std::function<HRESULT(IFeatureDataset* dataset)> featureDatasetDeleted;
  /// Makes the extension that it supplies to each feature dataset; it supplies none when empty.
  std::function<HRESULT(IFeatureDatasetExtension** extension)> featureDatasetExtension;
};

/// The list of dataset types that holds only `type`, as an extension of one kind gives it.
IEnumDatasetTypePtr OneDatasetType(qeltDatasetType type);

/// Registers, for as long as it lives, a dataset extension that serves `script->type` as the
/// class `classId`, which should be the class of that kind's extension.
ClassRegistration RegisterDatasetExtension(const GUID& classId,
                                           std::shared_ptr<const DatasetExtensionScript> script);

}  // namespace morvath
