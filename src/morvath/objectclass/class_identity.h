#pragma once

#include <cstdint>

#include "morvath/model/class_ids/rows.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// What a class is called, what kind it is and how its workspace knows it.
struct ClassIdentity {
  String name;
  String aliasName;
  String modelName;
  int32_t objectClassId = -1;  ///< -1 while the table is not registered
  GUID catalogId = {};
  IDataElementPtr catalogDefinition;  ///< null outside the item catalog
  GUID instanceClassId = kObjectClass;

  bool isFeatureClass = false;
  qeltFeatureType featureType = qeltFTNone;
  bool isVirtualTable = false;
  bool holdsRelationshipRows = false;  ///< the table of an attributed relationship class

  bool exists = true;
  bool beingDeleted = false;
};

}  // namespace morvath
