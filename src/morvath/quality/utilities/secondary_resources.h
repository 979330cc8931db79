#pragma once

// The other datasets that an imported data-quality rule compares its class with, as the target
// workspace knows them.

#include <vector>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ICatalogItem;
struct ICatalogSearch;
struct IFeatureClass;
struct IPropertySet;
struct ISpatialReference;
struct IWorkspace;

namespace VettorUtilities {

/// Finds a dataset of the item type by the name a rule gives, or else by the name as the workspace
/// qualifies it: with the database prefix in an enterprise database, with the connected database
/// and user in a mobile one, and without qualifiers in any other. `found` receives the name that
/// matched. kErrorItemNotFound when neither does.
HRESULT FindCatalogItem(IWorkspace* workspace, const GUID& itemType, TextView name,
                        ICatalogItem** item, String& found);

/// Whether a spatial reference is projected, and the name of its datum. E_FAIL for one that is
/// neither projected nor geographic.
HRESULT CoordinateSystemKindOf(ISpatialReference* reference, bool& projected, String& datum);

/// Whether the item's definition is a table with a global-id field.
bool ItemHasGlobalID(ICatalogItem* item);

/// Whether the classes that a relationship class relates, and the relationship class itself when
/// it is attributed, have global-id fields. True for an item that is no relationship class.
bool RelationshipClassItemsHaveGlobalID(ICatalogSearch* catalog, ICatalogItem* item);

/// Proves that each feature class that "featurestocompare" names exists in the workspace, has a
/// global-id field, one of the allowed shapes (any, when none are given) and a coordinate system
/// of the primary's kind on its datum, and writes the names as the catalog knows them back into
/// the parameters. kErrorFieldsUnavailable, logged with its name, for one without a global id;
/// E_FAIL for any other refusal, which leaves the parameters as they were.
HRESULT VerifySecondaryResourceOnImport(IWorkspace* workspace, IPropertySet* parameters,
                                        IFeatureClass* primary,
                                        const std::vector<qeltGeometryType>& allowedTypes);

}  // namespace VettorUtilities
}  // namespace morvath
