#pragma once

// The headers that the examples of docs/guide.md use, which the build puts in front of them.
//
// An interface and its smart pointer are declared under morvath/model/, in the header of its topic
// (IWorkspaceFactoryPtr in model/workspace/workspace_factory.h, IFeatureClassPtr in
// model/classes/feature_class.h); class ids are in model/class_ids/, error codes in model/errors/,
// and the functions that make everyday objects in core/.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "morvath/components/json/external_serializer.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chained_description.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/classes/validation.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/json/external_serializer.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/storage/sqlite/connection_properties.h"
