/*
 * Declares the member names and fixed texts of the JSON forms in one place, so that the code that
 * writes a member and the code that reads it back share one constant. The constants are static
 * members without initialisers, so each one that is used needs exactly one definition outside the
 * class, and no object of the class is needed to reach them. Changing a text changes the written
 * format and the accepted input together.
 */
#pragma once

#include "morvath/platform/com/bstring.h"

namespace morvath {

/// The keys of the JSON forms of record sets, fields, domains and assets. Two texts cross their
/// names: `gRecordsName` is "addresses" and `gAddressesName` is "records".
class JSONVornastNames {
 public:
  // Key of the nested reference in a geometry definition, both when it is read and when it is
  // written.
  static const BString gSpatialRefName;
  static const BString gSpatialRefName2;
  // In a geometry definition this member is always written, as JSON null when the type has no text
  // there.
  static const BString gGeometryTypeName;
  static const BString gFieldAliasesName;
  static const BString gFieldsName;
  static const BString gFieldName;
  static const BString gFieldType;
  static const BString gFieldAlias;
  // Written only for string, date, GUID, global id and XML fields by the property set writer;
  // other types go without it.
  static const BString gFieldLength;
  static const BString gFieldEditable;
  static const BString gFieldNullable;
  static const BString gDatumTransformation;
  static const BString gDisplayFieldName;
  static const BString gAttributesName;
  static const BString gCentroid;
  static const BString gErrorName;
  static const BString gErrorCodeName;
  static const BString gErrorMessageName;
  static const BString gErrorDetailsName;
  static const BString gGeometryName;
  static const BString gFeaturesName;
  static const BString gRecordsName;
  static const BString gAddressesName;
  static const BString gExceededTransferLimitName;
  static const BString gQeltFieldTypeSmallInteger;
  static const BString gQeltFieldTypeInteger;
  static const BString gQeltFieldTypeBigInteger;
  static const BString gQeltFieldTypeSingle;
  static const BString gQeltFieldTypeDouble;
  static const BString gQeltFieldTypeString;
  static const BString gQeltFieldTypeDate;
  static const BString gQeltFieldTypeDateOnly;
  static const BString gQeltFieldTypeTimeOnly;
  static const BString gQeltFieldTypeTimestampOffset;
  static const BString gQeltFieldTypeOID;
  static const BString gQeltFieldTypeGeometry;
  static const BString gQeltFieldTypeBlob;
  static const BString gQeltFieldTypeRaster;
  static const BString gQeltFieldTypeGUID;
  static const BString gQeltFieldTypeGlobalID;
  static const BString gQeltFieldTypeXML;
  static const BString gEmpty;
  static const BString gFeatureName;
  static const BString gId;
  static const BString gLayerId;
  static const BString gProperties;
  // Used at two levels: for the name of the domain itself and, inside each entry of the coded
  // values, for the name of that code.
  static const BString gDomainName;
  static const BString gDomainDescription;
  // Its value selects the kind of domain; the lenient reader compares it, letter case aside, with
  // gDomainRange and gDomainCV.
  static const BString gDomainType;
  // Has two roles: the type value of a range domain, and the key of the array that holds its
  // minimum and maximum, in that order.
  static const BString gDomainRange;
  static const BString gDomainCode;
  // This is a value of the type member, while gDomainCVs, one letter longer, is the key of the
  // array of codes. Swapping them makes the lenient reader miss the domain or its codes.
  static const BString gDomainCV;
  static const BString gDomainCVs;
  static const BString gHasZ;
  static const BString gHasM;
  // Sits in a field's object and holds the definition's own members, such as gAvgNumPoints, gHasZ
  // and gHasM, one level down.
  static const BString gGeometryDef;
  // The geometry definition code uses -1 here for a count that is not known.
  static const BString gAvgNumPoints;
  static const BString gDomain;
  static const BString gMergePolicy;
  static const BString gSplitPolicy;
  static const BString gSpatialRel;
  static const BString gAddResults;
  static const BString gAdds;
  static const BString gAlias;
  static const BString gAsset;
  static const BString gAssetData;
  static const BString gAssetHash;
  static const BString gAssetHashAlgorithm;
  static const BString gAssetHashes;
  static const BString gAssetMapFieldRoles;
  static const BString gAssetMapFields;
  static const BString gAssetMappings;
  static const BString gAssetMaps;
  static const BString gAssetName;
  static const BString gAssets;
  static const BString gAssetsURL;
  static const BString gAssetType;
  static const BString gAssetTypeField;
  static const BString gAssetUploadId;
  static const BString gAssetURL;
  static const BString gComplexity;
  static const BString gContentType;
  static const BString gConversionStatus;
  static const BString gDescription;
  static const BString gEditFormats;
  static const BString gFlags;
  static const BString gFormatOf3DObjects;
  static const BString gGlobalID;
  static const BString gInfoFor3D;
  static const BString gJson;
  static const BString gLength;
  static const BString gName;
  static const BString gParentFeatureField;
  static const BString gParentGlobalId;
  static const BString gQueryFormats;
  static const BString gRetentionPeriod;
  static const BString gRelationships;
  static const BString gRetentionPeriodUnits;
  static const BString gRole;
  static const BString gSeqNo;
  static const BString gSize;
  static const BString gSourceHash;
  static const BString gSourceHashField;
  static const BString gSupportedFormats;
  static const BString gTables;
  static const BString gTargetFormat;
  static const BString gTransformFieldRoles;
  static const BString gTransportType;
  static const BString gUpdateResults;
  static const BString gUpdates;
  static const BString gUploadResults;
};

}  // namespace morvath
