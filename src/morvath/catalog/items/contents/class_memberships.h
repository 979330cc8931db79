#pragma once

// The networks, topologies and parcel datasets that control a class, as its definition lists them.

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/enums/dataset_types.h"

namespace morvath {

struct IClass;
struct IStringArray;
struct IWorkspace;

namespace KivCatalogUtil {

/// The first membership of a kind in a class's definition; null when there is none.
template <class Membership>
ComPtr<Membership> MembershipOf(IUnknown* definition) {
  ComPtr<Membership> first;
  ForEachElement<Membership>(
      ObjectOf(IDEKivTablePtr(definition), &IDEKivTable::get_ControllerMemberships),
      [&](Membership* membership) {
        first = membership;
        return kStopLoop;
      });
  return first;
}

/// The first network of any kind that the class is in; `networkName` may be null. For a class that
/// is in none the type is qeltDTAny, and one that the catalog doesn't know gives S_FALSE.
HRESULT ClassInNetwork(IWorkspace* workspace, TextView className, VARIANT_BOOL* inNetwork,
                       BSTR* networkName, qeltDatasetType* networkType);

// S_FALSE when the class is in no parcel dataset.
HRESULT ClassParcelDatasetMembership(IWorkspace* workspace, TextView className,
                                     IGPParcelDatasetMembership** membership);
HRESULT ClassParcelDatasetMembership(IClass* openClass, IGPParcelDatasetMembership** membership);

/// kErrorItemDefinitionInvalid when the class is in no topology.
HRESULT GetTopologyNameEx(IWorkspace* workspace, TextView featureClassName, BSTR* topologyName);

/// The tables, and then the feature classes, of a utility network. E_INVALIDARG for other types.
HRESULT GetClassNamesInControllerDataset(IWorkspace* workspace, qeltDatasetType type,
                                         TextView networkName, bool tablesOnly,
                                         IStringArray** names);

}  // namespace KivCatalogUtil
}  // namespace morvath
