#pragma once

// A class's rows of KIV_FieldInfo, KIV_DefaultValues and KIV_Subtypes. Field names are matched
// without regard to case.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IFields;
struct IWorkspace;

namespace KivCoreUtil {

HRESULT DeleteDefaultValue(IWorkspace* workspace, int32_t classId, TextView fieldName,
                           int32_t subtypeCode);
/// Those of every subtype.
HRESULT DeleteDefaultValues(IWorkspace* workspace, int32_t classId, TextView fieldName);

// All the rows of a class.
HRESULT DeleteMetadataForDefaultValues(IWorkspace* workspace, int32_t classId);
HRESULT DeleteMetadataForSubtypes(IWorkspace* workspace, int32_t classId);
HRESULT DeleteMetadataForFieldInfo(IWorkspace* workspace, int32_t classId);

/// The rows that the fields of a new class need.
HRESULT WriteFieldInfoRecords(IWorkspace* workspace, int32_t classId, IFields* fields);

/// Appends each field that has a domain to `fieldNames`, and to `positions` where that domain
/// stands in `domainNames`, which holds each name once whatever its case.
HRESULT GetDomainsFromFieldInfo(IWorkspace* workspace, int32_t classId, StringArray& domainNames,
                                StringArray& fieldNames, BaseArray<int32_t>& positions);
/// Appends a field to such lists, and its domain unless `domainNames` holds it in some case.
void AddFieldDomain(TextView fieldName, TextView domainName, StringArray& domainNames,
                    StringArray& fieldNames, BaseArray<int32_t>& positions);
/// Gives the listed fields their domains, from such lists.
HRESULT UpdateFieldInfoDomains(IWorkspace* workspace, int32_t classId,
                               const StringArray& domainNames, const StringArray& fieldNames,
                               const BaseArray<int32_t>& positions);

/// S_FALSE when another field of the class has the model name.
HRESULT IsFieldModelNameUnique(IWorkspace* workspace, int32_t classId, TextView fieldName,
                               TextView modelName);

}  // namespace KivCoreUtil

}  // namespace morvath
