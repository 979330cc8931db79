#pragma once

#include "morvath/core/names/name_maps.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Makes the field names of one dBASE table differ, in any case, from each other and from the
/// names of the fields that a shapefile adds.
class FieldNameRepairer {
 public:
  /// `name`, or the first of its variations that is still free.
  String Claim(String name);

 private:
  NameSet taken_ = {u"OID", u"FID", u"SHAPE"};
};

}  // namespace morvath
