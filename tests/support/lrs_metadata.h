#pragma once

// The table in which a workspace keeps its linear-referencing systems, with their metadata XML.

#include <string>

#include "morvath/core/fields/field_makers.h"
#include "morvath/platform/com/guid_text.h"
#include "support/temp_workspace.h"

namespace morvath {

/// Creates the workspace's "Lrs_Metadata" table and stores in it one system: its id, its name and
/// `networks`, the XML of its networks, inside metadata that names the system's centerline tables.
inline void AddLrsSystem(TempWorkspace& workspace, const GUID& id, TextView name,
                         TextView networks) {
  const ITablePtr metadata = workspace.CreateTable(
      u"Lrs_Metadata",
      {MakeOIDField(u"OBJECTID"), MakeField(u"LrsId", qeltFieldTypeString),
       MakeField(u"Name", qeltFieldTypeString), MakeField(u"Description", qeltFieldTypeString),
       MakeField(u"Metadata", qeltFieldTypeBlob)});
  const std::string xml =
      ToUtf8(u"<LrsMetadata LrsId='" + GuidToText(id) + u"' Name='" + String(name) +
             u"' CenterlineFCName='Centerline' CenterlineSequenceTableName='CenterlineSequence'>"
             u"<Networks>" +
             String(networks) + u"</Networks></LrsMetadata>");
  InsertRow(
      metadata,
      {{u"LrsId", GuidToText(id)},
       {u"Name", String(name)},
       {u"Metadata", Variant::Bytes({reinterpret_cast<const uint8_t*>(xml.data()), xml.size()})}});
}

}  // namespace morvath
