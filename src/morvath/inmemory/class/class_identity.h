#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// What a class in memory is called and what kind of rows it makes.
struct InMemoryClassIdentity {
  String name;
  String browseName;  ///< persisted as the class's second name; the name stands in when empty
  String aliasName;   ///< the name stands in when empty
  GUID rowClassId{};  ///< the class of the row objects handed out
  qeltFeatureType featureType = qeltFTSimple;
};

}  // namespace morvath
