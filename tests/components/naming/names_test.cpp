/*
 * Checks name objects, which stand for workspaces and datasets, along with the mappings between
 * names and the parser of qualified names. ServerName and Named build the objects, and several
 * tests then send them through a copy, a stream or XML and compare what comes back. Equality has
 * to go by content, since two calls of ServerName give separate objects that are expected to be
 * equal. The same workspace name also serves the test of opening, where it leads to a known
 * failure.
 */
#include <gtest/gtest.h>
#include <vector>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

// The ProgID belongs to no registered factory, so opening a dataset name that leads here ends with
// CO_E_CLASSSTRING. The property values hold a semicolon and a double quote, characters that would
// break a connection string written without quoting.
IWorkspaceName2Ptr ServerName() {
  const auto name = CreateObject<IWorkspaceName2>(kWorkspaceNameClass);
  name->put_WorkspaceFactoryProgID(u"Absent.Factory");
  name->putref_ConnectionProperties(
      MakePropertySet({{u"SERVER", u"a;b"}, {u"PASSWORD", u"se\"c;ret"}}));
  return name;
}

IDatasetNamePtr Named(const GUID& classId, TextView text) {
  const auto name = CreateObject<IDatasetName>(classId);
  name->put_Name(text);
  return name;
}

TEST(WorkspaceName, NeverWritesItsPasswordInTheClear) {
  const IWorkspaceName2Ptr name = ServerName();
  EXPECT_TRUE(SurvivesCopying(name));

  const String text = TextOf(name, &IWorkspaceName2::get_ConnectionString);
  BString xml;
  ASSERT_OK(ObjectToXml(name, &xml));
  const auto blob = NewBlob();
  ASSERT_OK(SaveObject(blob, name));
  String stream;
  for (const uint8_t byte : BlobBytes(blob)) {
    // Dropping the zero bytes turns UTF-16 text within the stream into searchable characters: 61
    // 00 3B 00 62 00 becomes a;b.
    if (byte) stream += byte;
  }
  // The search is for c;ret, the tail of the password after its quote, because a form that doubles
  // or escapes the quote would hide the whole password from a search but not this tail. Finding
  // a;b shows that the properties were written at all, so an empty form cannot pass.
  for (const String& form : {text, String(xml), stream}) {
    EXPECT_TRUE(Contains(form, u"a;b") && !Contains(form, u"c;ret")) << form;
  }

  // The properties are cleared first so that the ones compared come from the parsed text and not
  // from ServerName. The semicolon added at the end must be accepted.
  const IWorkspaceName2Ptr parsed = ServerName();
  parsed->putref_ConnectionProperties(nullptr);
  ASSERT_OK(parsed->put_ConnectionString(text + u";"));
  EXPECT_TRUE(AreEqualObjects(name, parsed));
}

TEST(DatasetName, AnswersOnlyTheInterfacesOfItsKind) {
  const IDatasetNamePtr table = Named(kTableNameClass, u"x"),
                        topology = Named(kTopologyNameClass, u"x");
  EXPECT_TRUE(Supports<IObjectClassName>(table));
  EXPECT_FALSE(Supports<IFeatureClassName>(table) || Supports<IFeatureDatasetMemberName>(table));
  EXPECT_TRUE(Supports<ITopologyName>(topology) && Supports<IFeatureDatasetMemberName>(topology));
  // Both are named x, so the difference in kind alone has to make them unequal.
  EXPECT_FALSE(AreEqualObjects(table, topology));
  // A table name cannot serve as the feature dataset of a topology, so it is refused.
  EXPECT_EQ(ITopologyNamePtr(topology)->putref_FeatureDatasetName(table), E_INVALIDARG);
}

TEST(DatasetName, TakesItsWorkspaceFromItsFeatureDatasetAndKeepsItsDetails) {
  const IDatasetNamePtr parent = Named(kFeatureDatasetNameClass, u"Water");
  // The workspace is given to the parent alone; the feature class name has to reach it through its
  // feature dataset, even after a trip through a stream.
  parent->putref_WorkspaceName(ServerName());
  const IDatasetNamePtr pipes = Named(kFeatureClassNameClass, u"Pipes");
  IFeatureClassNamePtr(pipes)->putref_FeatureDatasetName(parent);
  IFeatureClassNamePtr(pipes)->put_ShapeType(qeltGeometryPolyline);
  // Controllers of two types are added so that the listing by type has one to leave out: asked for
  // trace networks, it must give Flow and not Rules.
  IDatasetNameControllersPtr(pipes)->AddControllerName(Named(kTopologyNameClass, u"Rules"));
  IDatasetNameControllersPtr(pipes)->AddControllerName(Named(kTraceNetworkNameClass, u"Flow"));
  EXPECT_TRUE(SurvivesCopying(pipes));

  const IDatasetNamePtr read(ThroughStream(pipes));
  EXPECT_TRUE(AreEqualObjects(ObjectOf(read, &IDatasetName::get_WorkspaceName), ServerName()));
  EXPECT_EQ(ValueOf(IFeatureClassNamePtr(read), &IFeatureClassName::get_ShapeType),
            qeltGeometryPolyline);
  IEnumDatasetNamePtr controllers;
  ASSERT_OK(
      IDatasetNameControllersPtr(read)->get_ControllerNames(qeltDTTraceNetwork, &controllers));
  String listed;
  ForEach(controllers, [&](IDatasetName* name) { listed += NameOf(name); });
  EXPECT_EQ(listed, String(u"Flow"));

  IUnknownPtr opened;
  // The first name gets as far as its workspace's ProgID, which resolves to no class. The second
  // has no workspace to ask, which is a different error.
  EXPECT_EQ(INamePtr(read)->Open(&opened), CO_E_CLASSSTRING);
  EXPECT_EQ(INamePtr(Named(kTableNameClass, u"Lost"))->Open(&opened), E_UNEXPECTED);
}

// A kind registered with the class id or type of another could still be read back as a working
// name, so both values are compared after the stream and after the XML.
TEST(DatasetName, EveryKindComesBackAsItself) {
  const GUID kinds[] = {kTableNameClass,
                        kFeatureClassNameClass,
                        kFeatureDatasetNameClass,
                        kRelationshipClassNameClass,
                        kGeometricNetworkNameClass,
                        kTopologyNameClass,
                        kRasterDatasetNameClass,
                        kRasterBandNameClass,
                        kRasterCatalogNameClass,
                        kMosaicDatasetNameClass,
                        kTinNameClass,
                        kCadDrawingNameClass,
                        kToolboxNameClass,
                        kToolNameClass,
                        kNetworkDatasetNameClass,
                        kCadastralFabricNameClass,
                        kUtilityNetworkNameClass,
                        kParcelDatasetNameClass,
                        kLocationReferencingNameClass,
                        kTraceNetworkNameClass,
                        kExtension20NameClass,
                        kExtension21NameClass,
                        kExtension24NameClass,
                        kExtension30NameClass,
                        kExtension35NameClass};
  for (const GUID& kind : kinds) {
    // The name has accented letters and a character beyond U+FFFF, stored in UTF-16 as the pair
    // D83C DF0D, so a form that narrows or splits characters would not give it back.
    const IDatasetNamePtr name = Named(kind, u"Ünïcode \U0001F30D");
    ASSERT_TRUE(name) << ToUtf8(GuidToText(kind));
    name->putref_WorkspaceName(ServerName());
    name->put_Category(u"c");
    EXPECT_TRUE(SurvivesCopying(name)) << ToUtf8(GuidToText(kind));
    for (const auto through : {ThroughStream, ThroughXml}) {
      const IDatasetNamePtr read(through(name));
      EXPECT_EQ(ValueOf(read, &IDatasetName::get_Type), ValueOf(name, &IDatasetName::get_Type));
      EXPECT_EQ(TextOf(read, &IDatasetName::get_Category), String(u"c"));
      GUID classId = GUID_NULL;
      EXPECT_OK(IPersistStreamPtr(read)->GetClassID(&classId));
      EXPECT_EQ(classId, kind);
    }
  }
}

TEST(NameMappings, AreFoundAmongChildrenAndCanBeRemovedDuringAWalk) {
  // Returns the mapping so that the caller can attach children to it. The target is the source
  // with 2 appended, which tells mappings apart once found.
  const auto add = [](IEnumNameMapping* list, TextView source) {
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(Named(kTableNameClass, source));
    mapping->put_TargetName(source + u"2");
    EXPECT_OK(IEnumNameEditPtr(list)->Add(mapping));
    return mapping;
  };
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto children = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  add(list, u"a");
  // The children are attached while still empty and filled afterwards, so the mapping has to hold
  // the list itself and not a snapshot of it.
  add(list, u"b")->putref_Children(children);
  add(children, u"c");

  INameMappingPtr found;
  // The search descends into children and ignores case: C matches c, which lies under b.
  EXPECT_EQ(list->FindNameMapping(u"C", &found), S_OK);
  EXPECT_EQ(TextOf(found, &INameMapping::get_TargetName), String(u"c2"));
  // Removing the current mapping must not make the walk skip the next one. In a walk by plain
  // index, removing a would shift b to index 0 while the walk went on to index 1, and b would
  // still be found below.
  EXPECT_OK(
      ForEach(list, [&](INameMapping* each) { return IEnumNameEditPtr(list)->Remove(each); }));
  EXPECT_EQ(list->FindNameMapping(u"b", &found), S_FALSE);
}

TEST(DatasetNameParser, StripsQualifiersOutsideQuotes) {
  // The cut is at the last dot outside quotes or brackets, and these stay in the result. For the
  // third name, a cut at the very last dot would give d" instead of "c.d".
  const std::pair<TextView, TextView> cases[] = {{u"db.owner.t", u"t"},
                                                 {u"t", u"t"},
                                                 {u"\"a.b\".\"c.d\"", u"\"c.d\""},
                                                 {u"o.[x.y]", u"[x.y]"}};
  for (const auto& [name, expected] : cases) {
    BString bare;
    EXPECT_OK(
        CreateObject<IDatasetNameParser>(kServerNameParserClass)->GetUnqualifiedName(name, &bare));
    EXPECT_EQ(bare, expected);
  }
}

}  // namespace
}  // namespace morvath
