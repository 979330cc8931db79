#pragma once

#include <initializer_list>
#include <tuple>

#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

/// A list of sync datasets, each named with its type, layer id and layer text, and numbered from
/// 100 on.
inline IGPSyncDatasetsPtr SyncDatasetList(
    std::initializer_list<std::tuple<const char16_t*, qeltDatasetType, int32_t, const char16_t*>>
        entries) {
  const auto list = CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass);
  int32_t id = 100;
  for (const auto& [name, type, layer, text] : entries) {
    const auto entry = CreateObject<IGPSyncDataset>(kGPSyncDatasetClass);
    entry->put_DatasetName(name);
    entry->put_DatasetType(type);
    entry->put_LayerID(layer);
    entry->put_LayerText(text);
    entry->put_DatasetID(id++);
    list->Add(entry);
  }
  return list;
}

}  // namespace morvath
