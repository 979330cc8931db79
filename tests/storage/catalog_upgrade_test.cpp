// Upgrading an item catalog of an early release, step by step, to the newest.
//
// A catalog of 2.4.-2 is made from a new one by taking back, in plain SQL, what each step changes:
// the columns that later releases added, the names and parents of item types, the physical names,
// documents in their early form, definitions in UTF-8 with the namespace of 9.4, and the names of
// the relationship classes and topologies that the classes' definitions list.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/catalog_upgrader.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/release.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/catalog/upgrades/prerelease_steps.h"
#include "morvath/workspace/catalog/upgrades/release_30_steps.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Ids stand in the tables as text, so an id passes through here both on its way into a statement
// and where a query's answer is compared with it. In a statement the result still needs Quoted
// around it.
std::string Text(const GUID& id) { return ToUtf8(GuidToText(id)); }

/// The SQL literal of a text.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // An apostrophe is doubled, which is how SQL writes one inside a literal: a'b becomes 'a''b'.
  // Without that, a definition or document with an apostrophe would end the literal early.
  for (const char each : text) quoted += each == '\'' ? std::string("''") : std::string(1, each);
  return quoted + "'";
}

// Splits at line feeds. An empty text gives no lines, and a line feed at the end gives no empty
// last line, but an empty line in the middle is kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    // With no further line feed, end is npos and the length becomes huge, which substr cuts down
    // to the rest of the text.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Neither namespace contains the other, so one can be replaced or searched for without matching
// the other by accident.
constexpr char kNamespace10[] = "http://morvath.invalid/schemas/kiv/10.0";
constexpr char kNamespace94[] = "http://morvath.invalid/schemas/kiv/9.4";

// Replaces each occurrence from left to right. The text to find must not be empty, since an empty
// one matches at every position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again: "&" turns into "&amp;" once and stays so.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// ---- The catalog

IFeatureClassPtr CreateClass(const TempWorkspace& workspace, TextView name, qeltGeometryType type) {
  IFeatureClassPtr made;
  // PIN is the key that ParcelOwners later relates parcels by. The shape field's name and the
  // geometry type come back in ExpectUpgraded as DatasetInfo1 and DatasetSubtype2.
  Must(workspace.Features()->CreateFeatureClass(
      name,
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"PIN", qeltFieldTypeString),
                  MakeGeometryField(u"Shape", type, MakeSpatialReference(3857))}),
      MakeUID(kFeatureClass), nullptr, qeltFTSimple, u"Shape", {}, &made));
  return made;
}

// Looks the item up by type and name together. The lookup must succeed, so a test that asks for an
// item the catalog lacks ends here and not at a later null.
ICatalogItemPtr ItemNamed(IWorkspace* workspace, const GUID& type, TextView name) {
  ICatalogSearchPtr search;
  Must(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  Must(search->GetItemByName(type, name, &item));
  return item;
}

// Reads the definition out of the item. A change made to the result is stored with
// WriteDefinition, as FillCatalog does for Owners.
IDEKivTablePtr DefinitionOf(IWorkspace* workspace, const GUID& type, TextView name) {
  IDEKivTablePtr definition;
  Must(KivCatalogUtil::ReadDefinition(ItemNamed(workspace, type, name), &definition));
  return definition;
}

/// A topology item over the class, put into the catalog by hand as storage that has topologies
/// would.
void AddTopology(IWorkspace* workspace, TextView name, int32_t topologyId, TextView member) {
  const auto definition = CreateObject<IDataElement>(kDETopologyClass);
  Must(definition->put_Name(name));
  // The upgrade takes this id from the definition and writes it to the item's DatasetSubtype1, so
  // the id given here is what ExpectUpgraded finds in that column.
  Must(IDETopologyImplPtr(definition)->put_TopologyID(topologyId));
  const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
  item->put_Type(kTopologyItemType);
  item->put_Name(name);
  Must(item->putref_Definition(definition));
  ICatalogEditPtr catalog;
  Must(KivCatalogUtil::GetCatalog(workspace, &catalog));
  ICatalogItemPtr stored;
  // The link below needs the UUID of the item as the catalog stored it, so the stored item is kept
  // and not the one handed in.
  Must(catalog->AddItem(item, GUID_NULL, &stored));

  // The topology is the origin and the feature class the destination. This relationship is all
  // that ties the two together here: the class's own definition gets no membership, and adding one
  // is the work of the step to 3.0.0.
  const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
  link->put_Type(kFeatureClassInTopologyRelationship);
  link->put_OriginID(ValueOf(stored, &ICatalogItem::get_UUID));
  link->put_DestinationID(
      ValueOf(ItemNamed(workspace, kFeatureClassItemType, member), &ICatalogItem::get_UUID));
  ICatalogItemRelationshipPtr linked;
  Must(catalog->AddRelationship(link, &linked));
}

/// Two feature classes, one of them in a topology, two tables, and a simple and an attributed
/// relationship class.
void FillCatalog(const TempWorkspace& workspace) {
  // The order of creation matters. ExpectUpgraded lists the items by ObjectID and expects Parcels,
  // Roads, Owners, Notes, ParcelOwners, RoadOwners and Parcels_Topology in this order, after the
  // root item.
  const IFeatureClassPtr parcels = CreateClass(workspace, u"Parcels", qeltGeometryPolygon);
  CreateClass(workspace, u"Roads", qeltGeometryPolyline);
  const ITablePtr owners = workspace.CreateTable(
      u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"PARCEL_PIN", qeltFieldTypeString)},
      kObjectClass);
  workspace.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  IRelationshipClassPtr parcelOwners;
  // A one-to-many class without attributes, which the upgrade describes with the subtypes 2 and 0.
  // RoadOwners below is many-to-many and attributed, and gets 3 and 1, so the two classes differ
  // in both columns.
  Must(workspace.Features()->CreateRelationshipClass(
      u"ParcelOwners", IObjectClassPtr(parcels), IObjectClassPtr(owners), u"owned by", u"owns",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"PIN", u"", u"PARCEL_PIN", u"", &parcelOwners));
  MakeAttributedClass(workspace, u"RoadOwners", u"Roads", u"Owners", qeltRelCardinalityManyToMany,
                      {u"OBJECTID", u"OBJECTID", u"ROAD_ID", u"OWNER_ID"});
  AddTopology(workspace, u"Parcels_Topology", 7, u"Parcels");

  // Documentation of 3.0, which the upgrade leaves as it is.
  ICatalogMetadataPtr metadata;
  Must(KivCatalogUtil::GetCatalog(workspace, &metadata));
  // Notes is the item whose documentation must come through the upgrade byte for byte.
  // TakeBackTo24minus2 rewrites only the documentation of Parcels and Roads and leaves this one
  // alone.
  Must(metadata->WriteMetadata(kTableItemType, u"Notes", MakePropertySet({{u"title", u"Notes"}})));

  // The classes' definitions list no relationship class, but one in other letter case.
  const IDEKivTablePtr ownersDefinition = DefinitionOf(workspace, kTableItemType, u"Owners");
  const auto names = CreateObject<IStringArray>(kStringArrayClass);
  // The one listed name differs from ParcelOwners only in letter case. A step that compared names
  // exactly would add ParcelOwners as a second entry; the tests expect "parcelowners" to stay and
  // only RoadOwners to be added.
  names->Add(u"parcelowners");
  Must(ownersDefinition->putref_RelationshipClassNames(names));
  Must(KivCatalogUtil::WriteDefinition(workspace, ItemNamed(workspace, kTableItemType, u"Owners"),
                                       ownersDefinition));
}

/// FillCatalog, in a catalog that then says it is of that release.
void FillCatalogOfRelease(const TempWorkspace& workspace, int32_t major, int32_t minor,
                          int32_t bugfix) {
  FillCatalog(workspace);
  // Only the release is changed. Columns, types and definitions stay as a new catalog has them, so
  // a single step meets work that is already done unless the test takes some of it back itself.
  Must(KivCatalogUtil::UpdateReleaseInfo(workspace, major, minor, bugfix));
}

/// Documentation as releases before 3.0 wrote it: the document as an object.
std::string EarlyDocumentation(const std::string& document) {
  // The ampersand is escaped first, in the innermost call. Escaped last, it would also change the
  // entities just made, and "<" would end as "&amp;lt;" instead of "&lt;".
  return std::string(
             "<XmlPropertySet xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xmlns:typens=\"") +
         kNamespace94 + "\" xsi:type=\"typens:XmlPropertySet\"><XmlDoc>" +
         Replaced(Replaced(Replaced(document, "&", "&amp;"), "<", "&lt;"), ">", "&gt;") +
         "</XmlDoc></XmlPropertySet>";
}

// Both documents serve as input and as expected result: they go in wrapped by EarlyDocumentation,
// Parcels also with a document type in front, and must come out of the upgrade as exactly these
// texts.
constexpr char kParcelsDocument[] = "<metadata><title>Parcels</title></metadata>";
constexpr char kRoadsDocument[] = "<metadata><title>Roads</title></metadata>";

/// Each definition as UTF-8 in the namespace of 9.4.
void WriteDefinitionsAs94(const TempWorkspace& workspace) {
  // Definitions are read as hexadecimal digits, because a blob of UTF-16 holds zero bytes that
  // would not pass as plain text. Items without a definition are left out.
  for (const std::string& line :
       Lines(workspace.PlainSql("SELECT ObjectID, hex(Definition) FROM KIV_Items WHERE "
                                "Definition IS NOT NULL"))) {
    // A line has the form "12|3C003F00": the ObjectID, a bar, then the digits. The ObjectID in
    // front of the bar picks the row to write back.
    const size_t bar = line.find('|');
    std::u16string text;
    // Four digits make one UTF-16 unit. A definition of no bytes gives an empty text.
    for (size_t at = bar + 1; at + 4 <= line.size(); at += 4) {
      const auto byte = [&](size_t offset) {
        return static_cast<char16_t>(std::stoi(line.substr(at + offset, 2), nullptr, 16));
      };
      // The low byte comes first: the digits "3C00" give 0x3C and 0x00, which join to 0x003C, the
      // character "<".
      text += static_cast<char16_t>(byte(0) | byte(2) << 8);
    }
    // The cast keeps the value a blob. Without it SQLite would be handed a text value, and the
    // column would hold another storage class than a catalog's blob.
    workspace.PlainSql("UPDATE KIV_Items SET Definition = CAST(" +
                       Quoted(Replaced(ToUtf8(text), kNamespace10, kNamespace94)) +
                       " AS BLOB) WHERE ObjectID = " + line.substr(0, bar));
  }
}

/// Takes back what the upgrade steps change, so that the file holds a catalog of 2.4.-2.
void TakeBackTo24minus2(TempWorkspace& workspace) {
  // The release is written through the workspace while it is still open. The remaining changes are
  // plain SQL on the closed file, and the workspace is opened again only when all of them are in
  // place.
  Must(KivCatalogUtil::UpdateReleaseInfo(workspace, 2, 4, -2));
  workspace.Close();
  WriteDefinitionsAs94(workspace);
  // These types all go back under Dataset. Four of them must end under Abstract Table, while the
  // mosaic dataset must end under a parent of its own, so ExpectUpgraded checks it apart from the
  // others.
  const std::string tableLike =
      "(" + Quoted(Text(kTableItemType)) + "," + Quoted(Text(kFeatureClassItemType)) + "," +
      Quoted(Text(kRasterCatalogItemType)) + "," + Quoted(Text(kRasterDatasetItemType)) + "," +
      Quoted(Text(kMosaicDatasetItemType)) + ")";
  // The values are chosen so that leftovers show. Names starting with 'Early' are searched for
  // afterwards, lower-case physical names must turn to upper case, and the ItemInfo of Notes holds
  // the old namespace twice because only the first may be replaced. ObjectID is appended to
  // 'Early' so that the renamed relationship types still have different names.
  workspace.PlainSql(
      "DELETE FROM KIV_ItemTypes WHERE UUID = " + Quoted(Text(kAbstractTableItemType)) + ";" +
      "UPDATE KIV_ItemTypes SET ParentTypeID = " + Quoted(Text(kDatasetItemType)) +
      " WHERE UUID IN " + tableLike + ";" +
      "UPDATE KIV_ItemTypes SET Name = 'Raster Mosaic' WHERE UUID = " +
      Quoted(Text(kMosaicDatasetItemType)) + ";" +
      "UPDATE KIV_ItemTypes SET Name = 'Cadastral Fabric' WHERE UUID = " +
      Quoted(Text(kCadastralFabricItemType)) + ";" +
      "UPDATE KIV_ItemRelationshipTypes SET Name = 'Early' || ObjectID, BackwardLabel = NULL "
      "WHERE UUID IN (" +
      Quoted(Text(kReplicaDatasetInReplicaRelationship)) + "," +
      Quoted(Text(kFeatureClassInParcelFabricRelationship)) + "," +
      Quoted(Text(kTableInParcelFabricRelationship)) + ");" +
      "UPDATE KIV_Items SET PhysicalName = lower(Name);" +
      "ALTER TABLE KIV_Items DROP COLUMN DatasetSubtype1;" +
      "ALTER TABLE KIV_Items DROP COLUMN DatasetSubtype2;" +
      "ALTER TABLE KIV_Items DROP COLUMN DatasetInfo1;" +
      "ALTER TABLE KIV_Items DROP COLUMN DatasetInfo2;" +
      "UPDATE KIV_Items SET Documentation = CAST(" +
      Quoted(EarlyDocumentation(std::string("<!DOCTYPE metadata SYSTEM \"metadata.dtd\">") +
                                kParcelsDocument)) +
      " AS BLOB) WHERE Name = 'Parcels';" + "UPDATE KIV_Items SET Documentation = CAST(" +
      Quoted(EarlyDocumentation(kRoadsDocument)) + " AS BLOB) WHERE Name = 'Roads';" +
      "UPDATE KIV_Items SET ItemInfo = CAST(" +
      Quoted(std::string("<Info xmlns=\"") + kNamespace94 + "\"><Was>" + kNamespace94 +
             "</Was></Info>") +
      " AS BLOB) WHERE Name = 'Notes';" + "UPDATE KIV_ItemRelationships SET Attributes = CAST(" +
      Quoted(std::string("<Attributes xmlns=\"") + kNamespace94 + "\"/>") +
      " AS BLOB) WHERE Type = " + Quoted(Text(kFeatureClassInTopologyRelationship)) + ";");
  workspace.Reopen();
}

// ---- What a test sees of the file and the release

/// Every table of the file with its columns, and all of their rows.
std::string Snapshot(const TempWorkspace& workspace) {
  // Starts with the schema, so that an added column or table makes two snapshots differ even if no
  // row does. The tests compare snapshots to show that a step changed nothing or was rolled back
  // whole.
  std::string all = workspace.PlainSql(
      "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
  // Tables with $shapes_ in their names add no rows to the snapshot, though their definitions are
  // part of the schema text above.
  for (const std::string& table : Lines(workspace.PlainSql(
           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
           "AND name NOT LIKE '%$shapes_%' ORDER BY name"))) {
    // Builds the expression that prints a row. For columns a and b it is quote("a") || '|' ||
    // quote("b"). The quote function turns NULL into the word NULL and a blob into its digits;
    // without it, one NULL would make the whole joined row NULL.
    const std::string columns = workspace.PlainSql(
        "SELECT group_concat('quote(\"' || name || '\")', ' || ''|'' || ') FROM "
        "pragma_table_info('" +
        table + "')");
    // Rows are sorted by rowid, so equal content gives equal text whatever order a query would
    // otherwise return.
    all += "\n" + table + ":\n" +
           workspace.PlainSql("SELECT " + columns + " FROM \"" + table + "\" ORDER BY rowid");
  }
  return all;
}

// Gives the release as "major.minor.bugfix", with a sign where the bugfix is negative, as in
// "2.4.-2".
std::string ReleaseOf(IWorkspace* workspace) {
  // The release is queried anew before it is read, so that the answer follows a step, or a
  // rollback, that has changed it in the file since.
  IVornastReleaseImplPtr(workspace)->RequeryReleaseInfo();
  const IVornastReleasePtr release(workspace);
  return std::to_string(ValueOf(release, &IVornastRelease::get_MajorVersion)) + "." +
         std::to_string(ValueOf(release, &IVornastRelease::get_MinorVersion)) + "." +
         std::to_string(ValueOf(release, &IVornastRelease::get_BugfixVersion));
}

// Names come in the order in which the definition lists them, and the tests compare that order
// too: a name that a step adds is expected behind those already there.
std::vector<std::string> RelationshipClassNamesOf(IWorkspace* workspace, const GUID& type,
                                                  TextView name) {
  IStringArrayPtr names;
  Must(DefinitionOf(workspace, type, name)->get_RelationshipClassNames(&names));
  std::vector<std::string> texts;
  Must(ForEachIndex(ValueOf(names, &IStringArray::get_Count), [&](int32_t index) -> HRESULT {
    BString text;
    // A failed read ends the loop with its error, which Must then catches, so a list cut short
    // cannot pass for a complete one.
    RETURN_IF_FAILED(names->get_Element(index, &text));
    texts.push_back(ToUtf8(text.View()));
    return S_OK;
  }));
  return texts;
}

/// The controllers of the class's topology memberships.
std::vector<std::string> TopologiesOf(IWorkspace* workspace, TextView name) {
  // A class that is in the same topology twice gives its name twice, which is how the tests see a
  // membership that was added again.
  IArrayPtr memberships;
  Must(DefinitionOf(workspace, kFeatureClassItemType, name)
           ->get_ControllerMemberships(&memberships));
  std::vector<std::string> topologies;
  Must(ForEachElement<IGPTopologyMembership>(memberships, [&](IGPTopologyMembership* member) {
    topologies.push_back(ToUtf8(TextOf(member, &IGPTopologyMembership::get_ControllerName)));
  }));
  return topologies;
}

/// What the whole upgrade leaves in the file and its catalog.
void ExpectUpgraded(const TempWorkspace& workspace) {
  // The checks follow what TakeBackTo24minus2 took back, so a change there needs its counterpart
  // here. They read the file with plain SQL where they can, and go through the catalog for
  // memberships, listed names and documentation.
  const std::string abstractTable = Quoted(Text(kAbstractTableItemType));
  EXPECT_EQ(workspace.PlainSql("SELECT Name, ParentTypeID FROM KIV_ItemTypes WHERE UUID = " +
                               abstractTable),
            "Abstract Table|" + Text(kDatasetItemType));
  // Mosaic Dataset is missing from this list on purpose of the step: it is table-like in the early
  // catalog but gets its own parent, which the next query checks.
  EXPECT_EQ(workspace.PlainSql("SELECT Name FROM KIV_ItemTypes WHERE ParentTypeID = " +
                               abstractTable + " ORDER BY Name"),
            "Feature Class\nRaster Catalog\nRaster Dataset\nTable");
  // The two types differ in what changes. The mosaic dataset gets a new name and a new parent,
  // while the cadastral fabric gets only its new name and stays under Dataset.
  EXPECT_EQ(workspace.PlainSql("SELECT Name, ParentTypeID FROM KIV_ItemTypes WHERE UUID IN (" +
                               Quoted(Text(kMosaicDatasetItemType)) + "," +
                               Quoted(Text(kCadastralFabricItemType)) + ") ORDER BY Name"),
            "Mosaic Dataset|" + Text(kMosaicParentItemType) + "\nParcel Fabric|" +
                Text(kDatasetItemType));
  // A type that kept its 'Early' name would appear as an extra line and fail the comparison. The
  // replica type gets its name back but no backward label; the two parcel fabric types get both.
  EXPECT_EQ(workspace.PlainSql("SELECT Name, BackwardLabel FROM KIV_ItemRelationshipTypes WHERE "
                               "Name LIKE 'Replica%' OR Name LIKE '%InParcelFabric' OR Name "
                               "LIKE 'Early%' ORDER BY ObjectID"),
            "ReplicaDatasetInReplica|NULL\n"
            "FeatureClassInParcelFabric|Participates In Parcel Fabric\n"
            "TableInParcelFabric|Participates In Parcel Fabric");

  // Subtypes: feature type and geometry type, cardinality and whether attributed, topology id.
  EXPECT_EQ(workspace.PlainSql("SELECT Name, PhysicalName, DatasetSubtype1, DatasetSubtype2, "
                               "DatasetInfo1 FROM KIV_Items WHERE Name IS NOT NULL ORDER BY "
                               "ObjectID"),
            "Workspace|WORKSPACE|NULL|NULL|NULL\n"
            "Parcels|PARCELS|1|4|Shape\n"
            "Roads|ROADS|1|3|Shape\n"
            "Owners|OWNERS|NULL|NULL|NULL\n"
            "Notes|NOTES|NULL|NULL|NULL\n"
            "ParcelOwners|PARCELOWNERS|2|0|NULL\n"
            "RoadOwners|ROADOWNERS|3|1|NULL\n"
            "Parcels_Topology|PARCELS_TOPOLOGY|7|NULL|NULL");

  // Documents are UTF-8 text, without their document type; namespaces are 10.0, the first only.
  EXPECT_EQ(workspace.PlainSql("SELECT CAST(Documentation AS TEXT) FROM KIV_Items WHERE Name IN "
                               "('Parcels', 'Roads') ORDER BY Name"),
            std::string(kParcelsDocument) + "\n" + kRoadsDocument);
  // The element's text holds the old namespace too and must keep it, which shows that the
  // replacement stops after the first occurrence.
  EXPECT_EQ(
      workspace.PlainSql("SELECT CAST(ItemInfo AS TEXT) FROM KIV_Items WHERE Name = 'Notes'"),
      std::string("<Info xmlns=\"") + kNamespace10 + "\"><Was>" + kNamespace94 + "</Was></Info>");
  // The first column is a comparison and the second a position, so "1|0" means that the new
  // namespace occurs and the old one does not.
  EXPECT_EQ(
      workspace.PlainSql("SELECT instr(CAST(Definition AS TEXT), '" + std::string(kNamespace10) +
                         "') > 0, instr(CAST(Definition AS "
                         "TEXT), '" +
                         kNamespace94 + "') FROM KIV_Items WHERE Name = 'Notes'"),
      "1|0");
  // The query has no condition on the relationship, so the single line also shows that no other
  // relationship was given attributes.
  EXPECT_EQ(workspace.PlainSql("SELECT CAST(Attributes AS TEXT) FROM KIV_ItemRelationships WHERE "
                               "Attributes IS NOT NULL"),
            std::string("<Attributes xmlns=\"") + kNamespace10 + "\"/>");

  // Memberships, and the relationship classes that each class lists.
  EXPECT_EQ(TopologiesOf(workspace, u"Parcels"), std::vector<std::string>{"Parcels_Topology"});
  EXPECT_EQ(RelationshipClassNamesOf(workspace, kFeatureClassItemType, u"Parcels"),
            std::vector<std::string>{"ParcelOwners"});
  // Here "parcelowners" stands for ParcelOwners, found without regard to letter case, and only
  // RoadOwners was missing.
  EXPECT_EQ(RelationshipClassNamesOf(workspace, kTableItemType, u"Owners"),
            (std::vector<std::string>{"parcelowners", "RoadOwners"}));

  // The catalog serves its datasets as before.
  IPropertySetPtr documentation;
  ICatalogMetadataPtr metadata;
  Must(KivCatalogUtil::GetCatalog(workspace, &metadata));
  // Read through the catalog, the rewritten document must still yield its title as a property.
  // Notes, which the upgrade leaves alone, is read in the same way below.
  Must(metadata->ReadMetadata(kFeatureClassItemType, u"Parcels", &documentation));
  EXPECT_EQ(TextOf(PropertyOf(documentation, u"title")), u"Parcels");
  Must(metadata->ReadMetadata(kTableItemType, u"Notes", &documentation));
  EXPECT_EQ(TextOf(PropertyOf(documentation, u"title")), u"Notes");
  IFeatureClassPtr parcels;
  EXPECT_OK(workspace.Features()->OpenFeatureClass(u"Parcels", &parcels));
}

// ---- Doubles

/// A connection to the file into which failures can be injected, and that may pose as an
/// enterprise database.
class TestConnection : public sqlite::SqliteWorkspace {
 public:
  HRESULT ExecuteSQL(TextView statement) override {
    // A statement fails if it contains the text anywhere, and it is not run at all. The empty
    // default must be tested for, because an empty text is found in every statement.
    if (!failingStatement.empty() && ToUtf8(statement).find(failingStatement) != std::string::npos)
      return E_ABORT;
    return SqliteWorkspace::ExecuteSQL(statement);
  }

  /// Counts the transactions that are started while none is open.
  HRESULT StartTransaction() override {
    // Nested starts are passed on without being counted, so the count stands for outermost
    // transactions. In a whole upgrade each step opens one, and the count is then the number of
    // the step.
    if (!FlagOf(this, &SqliteWorkspace::get_InTransaction)) {
      ++started;
      // The hook runs before the transaction opens, when the file still holds exactly what the
      // earlier transactions left.
      if (beforeStart) beforeStart(started);
    }
    return SqliteWorkspace::StartTransaction();
  }

  HRESULT CommitTransaction() override {
    // The refused commit does not reach the base class, so the transaction stays open and the step
    // has to roll it back itself.
    return started == refusedCommit ? E_ACCESSDENIED : SqliteWorkspace::CommitTransaction();
  }

  HRESULT OpenTable(TextView name, ITable** table) override {
    if (hidesItemsOnce && EqualsNoCase(name, u"KIV_Items")) {
      // Cleared before the failure is returned, so that later opens of the table work. A test can
      // also read the flag to learn whether the step tried to open the table.
      hidesItemsOnce = false;
      return kErrorTableNotFound;
    }
    return SqliteWorkspace::OpenTable(name, table);
  }

  HRESULT get_Type(qeltWorkspaceType* type) override {
    // Only the answer about the type changes; statements and tables still go to the SQLite file.
    return isEnterprise ? Answer(type, qeltRemoteDatabaseWorkspace)
                        : SqliteWorkspace::get_Type(type);
  }

  std::string failingStatement;
  // Starts at 0 and is raised before the hook sees it, so the first transaction has the number 1.
  // It is not reset between calls on one connection.
  int32_t started = 0;
  // The default of -1 matches no count, so no commit is refused until a test sets it.
  int32_t refusedCommit = -1;  ///< The count of started transactions whose commit is refused.
  std::function<void(int32_t)> beforeStart;
  bool isEnterprise = false;
  /// The next open of the table of items fails as in a database that lacks the table.
  bool hidesItemsOnce = false;
};

// The tests close the workspace before they connect, and look at the file through PlainSql while
// this connection does the work.
ComPtr<TestConnection> ConnectTo(const TempWorkspace& file) {
  return ConnectWith<TestConnection>(file);
}

/// Hands back each failure as it is given, and notes it.
class NotingUpgrader final : public Implements<ICatalogUpgraderImpl> {
 public:
  HRESULT ReportFailure(HRESULT failure, TextView) override {
    // Noted before the answer is chosen, so the list holds the failure itself even when the
    // upgrader answers S_OK.
    reported.push_back(failure);
    return answersSuccess ? S_OK : failure;
  }

  std::vector<HRESULT> reported;
  bool answersSuccess = false;
};

// ---- The whole upgrade

TEST(CatalogUpgrade, BringsACatalogOf24minus2StepByStepTo300) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalog(workspace);
  TakeBackTo24minus2(workspace);
  EXPECT_EQ(ReleaseOf(workspace), "2.4.-2");
  const char* const notesDocumentation =
      "SELECT hex(Documentation) FROM KIV_Items WHERE Name = 'Notes'";
  // Kept as digits, so that the comparison after the upgrade is one of bytes and not of the text
  // they stand for.
  const std::string notesBefore = workspace.PlainSql(notesDocumentation);
  EXPECT_TRUE(FlagOf(IVornastReleasePtr(workspace.Get()), &IVornastRelease::get_CanUpgrade));

  ASSERT_OK(IVornastReleasePtr(workspace.Get())->Upgrade());
  EXPECT_EQ(ReleaseOf(workspace), "3.0.0");
  EXPECT_FALSE(FlagOf(IVornastReleasePtr(workspace.Get()), &IVornastRelease::get_CanUpgrade));
  ExpectUpgraded(workspace);
  EXPECT_EQ(workspace.PlainSql(notesDocumentation), notesBefore);
  // The second round of checks reads through a newly opened workspace, so the results must come
  // from the file and not from anything the upgrading workspace still held.
  workspace.Reopen();
  ExpectUpgraded(workspace);

  // Once there, the upgrade does nothing more.
  const std::string upgraded = Snapshot(workspace);
  // An upgrade with nothing left to do is a success, not an error, although CanUpgrade is already
  // false.
  ASSERT_OK(IVornastReleasePtr(workspace.Get())->Upgrade());
  EXPECT_EQ(Snapshot(workspace), upgraded);
}

TEST(CatalogUpgrade, AnEmptyCatalogTakesOnlyTheChangesOfItsTables) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  TakeBackTo24minus2(workspace);
  ASSERT_OK(IVornastReleasePtr(workspace.Get())->Upgrade());
  EXPECT_EQ(ReleaseOf(workspace), "3.0.0");
  // The root item is the only named one. Its physical name is still rewritten, and it gets neither
  // subtype nor shape field.
  EXPECT_EQ(workspace.PlainSql("SELECT Name, PhysicalName, DatasetSubtype1, DatasetInfo1 FROM "
                               "KIV_Items WHERE Name IS NOT NULL"),
            "Workspace|WORKSPACE|NULL|NULL");
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM KIV_ItemTypes WHERE Name = 'Abstract Table'"),
            "1");
}

// Inside a transaction of the caller's, a step leaves committing and rolling back to the caller.
TEST(CatalogUpgrade, AStepInTheCallersTransactionIsTheCallers) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalog(workspace);
  TakeBackTo24minus2(workspace);
  workspace.Close();
  const std::string before = Snapshot(workspace);
  const auto connection = ConnectTo(workspace);
  const auto upgrader = MakeObject<NotingUpgrader>();
  ASSERT_OK(connection->StartTransaction());
  ASSERT_OK(KivCoreUtil::Upgrade24minus2to24minus3(connection, upgrader));
  // The second step has to see the release that the first one wrote, although nothing has been
  // committed yet. It can, because both run on the same connection.
  ASSERT_OK(KivCoreUtil::Upgrade24minus3to24minus4(connection, upgrader));
  // A step that committed on its own would have closed the caller's transaction here.
  EXPECT_TRUE(FlagOf(ITransactionsPtr(connection), &ITransactions::get_InTransaction));
  EXPECT_EQ(ReleaseOf(connection), "2.4.-4");
  // One abort takes back both steps, the added columns among them, since SQLite's changes to
  // tables belong to the transaction as well.
  ASSERT_OK(connection->AbortTransaction());
  EXPECT_EQ(ReleaseOf(connection), "2.4.-2");
  EXPECT_EQ(Snapshot(workspace), before);
}

TEST(CatalogUpgrade, OlderTablesAreNotUpgraded) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  EXPECT_FALSE(FlagOf(IVornastReleasePtr(workspace.Get()), &IVornastRelease::get_CanUpgrade));
  // Asking first is not required: the upgrade itself refuses tables of this form. Which error it
  // gives is left open.
  EXPECT_FALSE(SUCCEEDED(IVornastReleasePtr(workspace.Get())->Upgrade()));
}

// A step whose work fails is taken back whole: the file is as the step found it, the release is
// the step's first, and the same upgrade goes on from there once nothing fails.
TEST(CatalogUpgrade, AStepThatFailsIsRolledBackWhole) {
  const struct {
    const char* release;    ///< The release that the failing step starts from.
    const char* statement;  ///< A statement of the step that fails; or else its commit fails.
    HRESULT failure;
  } cases[] = {
      {"2.4.-2", "PhysicalName", E_ABORT},  // the last statement, after the type was made
      {"2.4.-3", nullptr, E_ACCESSDENIED},  // after the columns were added and the items written
      {"2.4.-4", "TableInParcelFabric", E_ABORT}, {"2.4.-5", nullptr, E_ACCESSDENIED},
      {"3.0.-1", nullptr, E_ACCESSDENIED},
  };
  // The cases are in the order of the steps, so the number of a case is also the number of the
  // transaction its step opens. Case 2 fails in the second transaction, after the step from 2.4.-2
  // has been committed.
  for (int32_t step = 1; const auto& [release, statement, failure] : cases) {
    SCOPED_TRACE(release);
    TempWorkspace workspace(SchemaForm::kCatalog);
    FillCatalog(workspace);
    TakeBackTo24minus2(workspace);
    workspace.Close();

    std::string before;
    {
      // The inner block ends the connection before the workspace opens the file again.
      const auto connection = ConnectTo(workspace);
      connection->beforeStart = [&](int32_t started) {
        // Taken when the failing step is about to start, so the snapshot includes what the earlier
        // steps committed. The repeated upgrade below goes on counting, for case 2 from 3, and so
        // does not overwrite it.
        if (started == step) before = Snapshot(workspace);
      };
      if (statement) {
        connection->failingStatement = statement;
      } else {
        connection->refusedCommit = step;
      }
      EXPECT_EQ(IVornastReleasePtr(connection)->Upgrade(), failure);
      // The earlier steps stay done: the release is the one the failing step started from, not the
      // 2.4.-2 of the whole upgrade.
      EXPECT_EQ(ReleaseOf(connection), release);
      EXPECT_FALSE(FlagOf(ITransactionsPtr(connection), &ITransactions::get_InTransaction));
      // Shows that the hook did run for this step, so the comparison that follows has a real
      // snapshot to compare with.
      ASSERT_FALSE(before.empty());
      EXPECT_EQ(Snapshot(workspace), before);

      connection->failingStatement.clear();
      connection->refusedCommit = -1;
      // Runs on the same connection, so the failure must not have left it in a state that blocks
      // another try.
      ASSERT_OK(IVornastReleasePtr(connection)->Upgrade());
      EXPECT_EQ(ReleaseOf(connection), "3.0.0");
    }
    workspace.Reopen();
    ExpectUpgraded(workspace);
    ++step;
  }
}

// ---- Single steps

TEST(CatalogUpgradeSteps, AStepAtOrPastItsReleaseTouchesNothing) {
  using Step = HRESULT (*)(IWorkspace*, ICatalogUpgraderImpl*);
  // The step from 3.0.-1 to 3.0.0 is not among these, because it does its work again even in a
  // catalog of 3.0.0; other tests here rely on that.
  const Step steps[] = {
      KivCoreUtil::Upgrade24minus2to24minus3, KivCoreUtil::Upgrade24minus3to24minus4,
      KivCoreUtil::Upgrade24minus4to24minus5, KivCoreUtil::Upgrade24minus5to30minus1};
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalog(workspace);
  workspace.Close();
  const std::string before = Snapshot(workspace);
  const auto connection = ConnectTo(workspace);
  const auto upgrader = MakeObject<NotingUpgrader>();
  for (const Step step : steps) EXPECT_EQ(step(connection, upgrader), S_OK);
  // The release is checked before a transaction is opened, so a step that does not apply does not
  // even begin one.
  EXPECT_EQ(connection->started, 0);
  EXPECT_EQ(Snapshot(workspace), before);
  EXPECT_EQ(KivCoreUtil::Upgrade24minus2to24minus3(nullptr, upgrader), E_POINTER);
  EXPECT_EQ(KivCoreUtil::Upgrade24minus2to24minus3(connection, nullptr), E_POINTER);
}

TEST(CatalogUpgradeSteps, RepeatedWorkIsDoneOnce) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalog(workspace);
  const auto upgrader = MakeObject<NotingUpgrader>();

  // An "Abstract Table" type that exists is kept, and the table-like types still become its.
  Must(KivCatalogUtil::UpdateReleaseInfo(workspace, 2, 4, -2));
  workspace.Reopen();
  // Only the Table type is moved back, while the Abstract Table type stays. The step must
  // therefore find the existing type and still repair the parent.
  workspace.PlainSql("UPDATE KIV_ItemTypes SET ParentTypeID = " + Quoted(Text(kDatasetItemType)) +
                     " WHERE UUID = " + Quoted(Text(kTableItemType)));
  ASSERT_OK(KivCoreUtil::Upgrade24minus2to24minus3(workspace, upgrader));
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM KIV_ItemTypes WHERE Name = 'Abstract Table'"),
            "1");
  EXPECT_EQ(workspace.PlainSql("SELECT ParentTypeID FROM KIV_ItemTypes WHERE UUID = " +
                               Quoted(Text(kTableItemType))),
            Text(kAbstractTableItemType));

  // Subtype columns that exist are not added again, and their values are made anew.
  IVornastReleaseImplPtr(workspace.Get())->RequeryReleaseInfo();
  // Emptied so that the values checked below can only come from the step, and not from when the
  // classes were created.
  workspace.PlainSql("UPDATE KIV_Items SET DatasetSubtype1 = NULL, DatasetSubtype2 = NULL");
  ASSERT_OK(KivCoreUtil::Upgrade24minus3to24minus4(workspace, upgrader));
  EXPECT_EQ(workspace.PlainSql("SELECT DatasetSubtype1, DatasetSubtype2 FROM KIV_Items WHERE "
                               "Name IN ('Parcels', 'Roads') ORDER BY Name"),
            "1|4\n1|3");

  // Memberships and listed names already there are not added twice.
  for (int32_t run = 0; run < 2; ++run) {
    // The first run adds the membership and the missing name; the second finds both in place and
    // must leave them single.
    ASSERT_OK(KivCoreUtil::Upgrade30minus1to300(workspace, upgrader));
  }
  EXPECT_EQ(TopologiesOf(workspace, u"Parcels"), std::vector<std::string>{"Parcels_Topology"});
  EXPECT_EQ(RelationshipClassNamesOf(workspace, kTableItemType, u"Owners"),
            (std::vector<std::string>{"parcelowners", "RoadOwners"}));
  EXPECT_TRUE(upgrader->reported.empty());
}

// A class already in a topology keeps its one membership, and its item takes the topology's name.
// Without a table of items to add them to, the subtype columns are not added, and the items are
// still stored.
TEST(CatalogUpgradeSteps, ATableOfItemsThatIsMissingTakesNoColumns) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalogOfRelease(workspace, 2, 4, -3);
  workspace.Close();
  workspace.PlainSql(
      "ALTER TABLE KIV_Items DROP COLUMN DatasetSubtype1;"
      "ALTER TABLE KIV_Items DROP COLUMN DatasetSubtype2;");
  const auto connection = ConnectTo(workspace);
  // The columns are really gone from the file, and the step's first look for the table fails, so
  // it has nothing to add them to.
  connection->hidesItemsOnce = true;
  const auto upgrader = MakeObject<NotingUpgrader>();
  ASSERT_OK(KivCoreUtil::Upgrade24minus3to24minus4(connection, upgrader));
  EXPECT_EQ(ReleaseOf(connection), "2.4.-4");
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM pragma_table_info('KIV_Items') WHERE name "
                               "LIKE 'DatasetSubtype%'"),
            "0");
  // Shows that the step did try to open the table; otherwise the missing columns would prove
  // nothing.
  EXPECT_FALSE(connection->hidesItemsOnce);
  EXPECT_TRUE(upgrader->reported.empty());
}

TEST(CatalogUpgradeSteps, AClassAlreadyInATopologyIsNamedForIt) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalog(workspace);
  ASSERT_OK(KivCoreUtil::Upgrade30minus1to300(workspace, MakeObject<NotingUpgrader>()));
  // The first run adds the membership to the class's definition but leaves DatasetInfo2 empty.
  EXPECT_EQ(workspace.PlainSql("SELECT DatasetInfo2 FROM KIV_Items WHERE Name = 'Parcels'"),
            "NULL");
  // This run finds the membership already there, and that is the case in which the item takes the
  // topology's name.
  ASSERT_OK(KivCoreUtil::Upgrade30minus1to300(workspace, MakeObject<NotingUpgrader>()));
  EXPECT_EQ(workspace.PlainSql("SELECT DatasetInfo2 FROM KIV_Items WHERE Name = 'Parcels'"),
            "Parcels_Topology");
}

TEST(CatalogUpgradeSteps, AFeatureClassTypeInOtherLetterCaseTakesItsShapeField) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalogOfRelease(workspace, 2, 4, -5);
  workspace.Reopen();
  // The id in Type keeps its meaning in lower case, so the step must compare it as an id or
  // without regard to case. An exact comparison of texts would pass over Roads and leave
  // DatasetInfo1 empty.
  workspace.PlainSql(
      "UPDATE KIV_Items SET DatasetInfo1 = NULL, Type = lower(Type) WHERE Name = "
      "'Roads'");
  ASSERT_OK(KivCoreUtil::Upgrade24minus5to30minus1(workspace, MakeObject<NotingUpgrader>()));
  EXPECT_EQ(workspace.PlainSql("SELECT DatasetInfo1 FROM KIV_Items WHERE Name = 'Roads'"), "Shape");
}

// A failure goes to the upgrader, and ends the step even when the upgrader answers a success.
TEST(CatalogUpgradeSteps, AFailureEndsTheStepWhateverTheUpgraderAnswers) {
  for (const bool answersSuccess : {false, true}) {
    TempWorkspace workspace(SchemaForm::kCatalog);
    FillCatalogOfRelease(workspace, 2, 4, -3);
    workspace.Reopen();
    // The definition breaks off inside its first tag, so it cannot be read as XML. The emptied
    // subtype shows afterwards whether the step wrote anything for Roads.
    workspace.PlainSql(
        "UPDATE KIV_Items SET Definition = CAST('<unreadable' AS BLOB), "
        "DatasetSubtype1 = NULL WHERE Name = 'Roads'");
    const auto upgrader = MakeObject<NotingUpgrader>();
    upgrader->answersSuccess = answersSuccess;
    EXPECT_EQ(KivCoreUtil::Upgrade24minus3to24minus4(workspace, upgrader),
              kErrorItemDefinitionUnreadable);
    // One entry means that the failure was reported once and that the step did not go on to report
    // others, even when the answer was S_OK.
    EXPECT_EQ(upgrader->reported, std::vector<HRESULT>{kErrorItemDefinitionUnreadable});
    EXPECT_EQ(ReleaseOf(workspace), "2.4.-3");
    // Parcels has its 1 from when it was created, and Roads keeps the NULL set above.
    EXPECT_EQ(workspace.PlainSql("SELECT DatasetSubtype1 FROM KIV_Items WHERE Name IN "
                                 "('Parcels', 'Roads') ORDER BY Name"),
              "1\nNULL");
  }
}

// Which failed statements go to the upgrader: all but the first two of the step to 2.4.-5, which
// come back as they are. Each ends its step at the release it started from.
TEST(CatalogUpgradeSteps, OnlyTheFailuresThatTheStepsReportGoToTheUpgrader) {
  using Step = HRESULT (*)(IWorkspace*, ICatalogUpgraderImpl*);
  const struct {
    const char* release;
    Step step;
    // Matched as part of a statement. With its apostrophes, 'Parcel Fabric' fits only the whole
    // SQL literal and not the longer label 'Participates In Parcel Fabric'.
    const char* statement;
    bool isReported;
  } cases[] = {
      {"2.4.-2", KivCoreUtil::Upgrade24minus2to24minus3, "Mosaic Dataset", true},
      {"2.4.-4", KivCoreUtil::Upgrade24minus4to24minus5, "'Parcel Fabric'", false},
      {"2.4.-4", KivCoreUtil::Upgrade24minus4to24minus5, "FeatureClassInParcelFabric", false},
      {"2.4.-4", KivCoreUtil::Upgrade24minus4to24minus5, "TableInParcelFabric", true},
      {"3.0.0", KivCoreUtil::Upgrade30minus1to300, "ReplicaDatasetInReplica", true},
  };
  for (const auto& [release, step, statement, isReported] : cases) {
    SCOPED_TRACE(statement);
    TempWorkspace workspace(SchemaForm::kCatalog);
    const std::string start = release;
    // Takes what follows the last point, sign included: "2.4.-2" gives -2 and "3.0.0" gives 0.
    // Major and minor are read below as single digits at the positions 0 and 2.
    const int32_t bugfix = std::stoi(start.substr(start.rfind('.') + 1));
    FillCatalogOfRelease(workspace, start[0] - '0', start[2] - '0', bugfix);
    workspace.Close();
    const auto connection = ConnectTo(workspace);
    connection->failingStatement = statement;
    const auto upgrader = MakeObject<NotingUpgrader>();
    // The step returns the statement's own error in both kinds of case; they differ only in
    // whether the upgrader hears of it.
    EXPECT_EQ(step(connection, upgrader), E_ABORT);
    EXPECT_EQ(upgrader->reported,
              isReported ? std::vector<HRESULT>{E_ABORT} : std::vector<HRESULT>{});
    EXPECT_EQ(ReleaseOf(connection), release);
  }
}

// On an enterprise database the last step upgrades the replicas and marks the root item, once.
TEST(CatalogUpgradeSteps, TheReplicaMarkIsSetOnceAndOnlyOnAnEnterpriseDatabase) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  FillCatalog(workspace);
  workspace.Close();
  const auto connection = ConnectTo(workspace);
  const auto upgrader = MakeObject<NotingUpgrader>();
  const std::string before = Snapshot(workspace);
  // On a database that is not an enterprise one the step succeeds without changing the file.
  ASSERT_OK(KivCoreUtil::Upgrade300to3001(connection, upgrader));
  EXPECT_EQ(Snapshot(workspace), before);

  connection->isEnterprise = true;
  ASSERT_OK(KivCoreUtil::Upgrade300to3001(connection, upgrader));
  EXPECT_EQ(workspace.PlainSql("SELECT DatasetSubtype1 FROM KIV_Items WHERE Name = 'Workspace'"),
            "1");
  const std::string marked = Snapshot(workspace);
  // The count is compared with its earlier value and not with 0, because the run that set the mark
  // opened a transaction. An equal count shows that a marked catalog is recognized before another
  // one is started.
  const int32_t started = connection->started;
  ASSERT_OK(KivCoreUtil::Upgrade300to3001(connection, upgrader));
  EXPECT_EQ(connection->started, started);
  EXPECT_EQ(Snapshot(workspace), marked);
  EXPECT_TRUE(upgrader->reported.empty());
}

}  // namespace
}  // namespace morvath
