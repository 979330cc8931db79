#pragma once

// Bringing the names inside a copied or exported network in line with the target workspace: the
// names that its diagram templates hold, and the shape-length field of its attributes.

#include <utility>
#include <vector>

#include "morvath/networks/system_table_names.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IBaseNetwork;
struct IDEBaseNetwork;
struct IEnumNameMapping;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// A name to find and the name to put in its place.
struct NameReplacement {
  String find;
  String put;
};

/// Replaces the names in one pass from left to right: at each place the longest name that starts
/// there wins, and text already put in is never looked at again, so names that swap stay swapped
/// and a shorter name never cuts into a longer one. With `followedByDot` a name counts only before
/// a ".". Whether anything was replaced.
bool ReplaceNamesInText(const std::vector<NameReplacement>& replacements, String& text,
                        bool followedByDot);

/// Brings a network that was copied or exported into the workspace in line with its new dataset id
/// and its new names: its domain of sources, its system domains (for a copy of its configuration),
/// its diagram templates and its shape-length attributes; then the network takes its definition
/// again and, for a whole copy, tidies its associations in an edit session of its own. The new
/// network is the first network element among the children of `mappings`, the old one the first
/// in `elements`. S_OK when the mappings hold no network; kErrorDatasetNotFound when the elements
/// hold none. A step that fails ends the call; the steps before it stay done.
HRESULT SwizzleExtensionDatasetSchema(IWorkspace* workspace, IEnumNameMapping* mappings,
                                      TextView firstQualifier, TextView secondQualifier,
                                      int16_t flag, IArray* elements, qeltExportType kind);

/// A copy of the first network element among the children of the mappings' container elements;
/// `network` is left alone for a null list.
void GetSourceDEBaseNetwork(IEnumNameMapping* mappings, IDEBaseNetwork** network);

/// Rewrites the source and system-table names that the network's diagram templates hold, from the
/// old network's (qualified with the source's qualifiers) to the new one's in the target.
HRESULT RewriteDiagramTemplates(IWorkspace* workspace, TextView firstQualifier,
                                TextView secondQualifier, IDEBaseNetwork* oldNetwork,
                                IDEBaseNetwork* newNetwork);

/// Points the network's shape-length attributes at the shape-length field of its first line source.
HRESULT SwizzleShapeLengthNetworkAttributes(IWorkspace* workspace, IBaseNetwork* network,
                                            int16_t flag);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
