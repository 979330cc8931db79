#include "morvath/core/fields/field_types.h"

#include "morvath/platform/com/out_params.h"

namespace morvath {

VARTYPE VarTypeOf(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return VT_I2;
    case qeltFieldTypeInteger:
    case qeltFieldTypeOID:
      return VT_I4;
    case qeltFieldTypeBigInteger:
      return VT_I8;
    case qeltFieldTypeSingle:
      return VT_R4;
    case qeltFieldTypeDouble:
      return VT_R8;
    case qeltFieldTypeString:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return VT_BSTR;
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return VT_DATE;
    case qeltFieldTypeGeometry:
    case qeltFieldTypeBlob:
    case qeltFieldTypeRaster:
    case qeltFieldTypeTimestampOffset:
      return VT_UNKNOWN;
    case qeltFieldTypeXML:
      return VT_ARRAY | VT_UI1;
    default:
      return VT_NULL;
  }
}

HRESULT FdaCoreUtil::FieldTypeToVarType(qeltFieldType type, VARTYPE* varType) {
  return Answer(varType, VarTypeOf(type));
}

}  // namespace morvath
