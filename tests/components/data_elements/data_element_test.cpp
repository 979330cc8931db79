/*
 * Checks that data elements come through XML unchanged, that a clone shares no child with its
 * source, and that damaged XML gives an error and no object. One fixture builds a rich feature
 * class element and keeps pointers to its children, so a test can change a child behind the
 * element's back and see who notices. The remaining tests cover the definition classes one by one
 * and the pairing of codes with names in a coded value domain.
 */
#include "morvath/model/data_elements/data_element.h"

#include <gtest/gtest.h>

#include <functional>

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/elements/element_builders.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/domain_descriptions.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/schema/indexes.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

/// A feature class with every kind of child, and handles on those.
class FullDefinition : public testing::Test {
 protected:
  // The work is done here and not in a constructor because the ASSERT macros return from the
  // function, which a constructor does not allow.
  void SetUp() override {
    // The shape field gets its spatial reference before it goes into the field list from which the
    // element is built.
    ASSERT_OK(KivCatalogUtil::AddSpatialRefToItemsTable(shape));
    IDEFeatureClassPtr built;
    // The name ends in a character outside the basic plane, which takes two UTF-16 units, so the
    // way through XML has to keep surrogate pairs together.
    ASSERT_OK(KivCoreUtil::DEFeatureClassFromArgumentList(
        u"\\", u"Pipes \U0001F6B0", MakeFields({MakeOIDField(u"OID"), shape}), nullptr, nullptr,
        qeltFTSimple, u"Shape", u"", &built));
    // This is another interface of the same object, and the casts further down reach that object
    // as well.
    element = IDEKivTable3Ptr(built);
    ASSERT_OK(KivCoreUtil::AddDefaultIndexes(element));

    // Neither 0.1 nor 0.2 is exact in binary, so the XML must carry enough digits to give the same
    // doubles back.
    extent->PutCoords(0.1, 0.2, 3, 4);
    subtype->put_DomainName(u"Size", u"Sizes");
    // The script holds characters that XML has to escape. A bare carriage return would also be
    // lost, because XML parsers turn CR LF into a single line feed.
    rule->put_ScriptExpression(u"if (a < b && c)\r\n\treturn 'x'");
    rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE);
    // The value needs more than 32 bits, so a reader that took it for an int would damage it.
    rule->putref_CheckParameters(MakePropertySet({{u"limit", int64_t{1} << 60}}));
    group->putref_FieldNames(MakeStringArray({u"A", u"B"}));
    membership->put_EnabledFieldName(u"Enabled");
    IDEGeoDatasetPtr(element)->putref_Extent(extent);
    IDEEditorTrackingPtr(element)->put_IsTimeInUTC(VARIANT_FALSE);
    IDataElementPtr(element)->putref_Metadata(metadata);
    // The element keeps the very objects passed in, so a later change through one of the handles
    // is a change to the element. The clone test depends on this.
    element->putref_Subtypes(MakeArray({subtype}));
    element->putref_AttributeRules(MakeArray({rule}));
    element->putref_FieldGroups(MakeArray({group}));
    element->putref_ControllerMemberships(MakeArray({membership}));
    element->putref_ExtensionProperties(properties);
    element->putref_RelationshipClassNames(relationshipClasses);
  }

  // The test framework builds a new fixture for each test, so changes made to these objects in one
  // test do not reach another.
  const IFieldEditPtr shape = MakeField(u"Shape", qeltFieldTypeGeometry);
  const IEnvelopePtr extent = CreateObject<IEnvelope>(kEnvelopeClass);
  const IGPSubtypePtr subtype = CreateObject<IGPSubtype>(kGPSubtypeClass);
  const IGPAttributeRulePtr rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  const IGPFieldGroupPtr group = CreateObject<IGPFieldGroup>(kGPFieldGroupClass);
  const IGPGeometricNetworkMembershipPtr membership =
      CreateObject<IGPGeometricNetworkMembership>(kGPGeometricNetworkMembershipClass);
  const IPropertySetPtr metadata = CreateObject<IPropertySet>(kXmlPropertySetClass);
  // The half in 45000.5 is noon, so the time has to survive along with the day.
  const IPropertySetPtr properties = MakePropertySet({{u"when", Variant::Date(45000.5)}});
  const IStringArrayPtr relationshipClasses = MakeStringArray({u"PipesHaveValves"});
  IDEKivTable3Ptr element;
};

TEST_F(FullDefinition, ComesBackEqualAndACloneSharesNothing) {
  EXPECT_TRUE(AreEqualObjects(ThroughXml(element), element));
  IDEGeoDatasetPtr copy;
  ASSERT_OK(CloneObject(element, &copy));
  // The spatial reference is checked by identity, since an equal but shared object would pass a
  // comparison of contents.
  EXPECT_FALSE(
      IsSameObject(ObjectOf(copy, &IDEGeoDataset::get_SpatialReference),
                   ObjectOf(IDEGeoDatasetPtr(element), &IDEGeoDataset::get_SpatialReference)));

  // Each entry changes one child through the fixture's handle or through a getter of the element,
  // without calling a setter on the element itself.
  const std::function<HRESULT()> changes[] = {
      [&] { return shape->put_AliasName(u"x"); },
      [&] { return extent->PutCoords(0, 0, 1, 1); },
      [&] { return subtype->put_DomainName(u"SIZE", u"Others"); },
      [&] { return rule->put_TriggeringEvent(qeltARTEDelete, VARIANT_TRUE); },
      [&] { return ObjectOf(group, &IGPFieldGroup::get_FieldNames)->Add(u"C"); },
      [&] { return membership->put_ControllerName(u"Net"); },
      [&] { return metadata->SetProperty(u"a/b", Variant(1)); },
      [&] { return properties->RemoveProperty(u"when"); },
      [&] { return relationshipClasses->Add(u"PipesHaveMeters"); },
      [&] {
        // The index goes into the collection that the element hands out, so it is the live
        // collection that changes and not a copy.
        return IIndexesEditPtr(ObjectOf(element, &IDETable::get_Indexes))
            ->AddIndex(MakeIndex(u"ByShape", {shape}));
      },
  };
  // The changes pile up on the element, so every round takes a new clone and a new text before its
  // own change.
  for (int i = 0; const auto& change : changes) {
    IClonePtr clone;
    BString before, after;
    ASSERT_OK(CloneObject(element, &clone));
    ASSERT_OK(ObjectToXml(element, &before));
    ASSERT_OK(change());
    ASSERT_OK(ObjectToXml(clone, &after));
    // The text taken from the element before the change must match that of the clone after it, so
    // the change did not reach the clone.
    EXPECT_EQ(after, before) << i;
    // Shows that the change did reach the element. Without this, a change that had no effect would
    // pass the check above.
    EXPECT_FALSE(AreEqualObjects(clone, element)) << i;
    ++i;
  }
}

TEST_F(FullDefinition, DamagedXmlGivesNoElement) {
  BString whole;
  ASSERT_OK(ObjectToXml(element, &whole));
  // The damages are, in order, a missing end tag, a word that is no boolean, an unknown type, a
  // known type in the wrong place, and a number beyond the 32-bit range.
  const std::pair<TextView, TextView> damages[] = {
      {u"</DEFeatureClass>", u""},
      {u"<HasOID>true", u"<HasOID>yes"},
      {u"typens:Subtype\"", u"typens:Unheard\""},
      {u"typens:Indexes\"", u"typens:Subtype\""},
      {u"<Severity>-1", u"<Severity>99999999999"},
  };
  for (const auto& [from, to] : damages) {
    String xml = whole;
    // Exactly one replacement is required. If the written form changed and the text were no longer
    // found, the loop would otherwise test undamaged XML.
    ASSERT_EQ(xml.Replace(from, to), 1) << String(from);
    IUnknownPtr read;
    EXPECT_TRUE(FAILED(ObjectFromXml(Variant(xml), &read))) << String(to);
    // Failure alone is not enough: a half-read object must not be handed out either.
    EXPECT_FALSE(read);
  }
}

TEST(DataElements, EveryDefinitionIsStoredAsItsOwnClass) {
  for (const GUID& classId :
       {kDEWorkspaceClass, kDEFolderClass, kDEFeatureDatasetClass, kDETableClass, kTableInfoClass,
        kDEFeatureClassClass, kFeatureClassInfoClass, kDERelationshipClassClass,
        kRelationshipClassInfoClass, kDERasterCatalogClass, kRasterCatalogInfoClass,
        kDERasterDatasetClass, kDETopologyClass, kDEGeometricNetworkClass, kDEToolboxClass,
        kGPRangeDomainClass, kGPCodedValueDomainClass, kGPWorkspaceExtensionClass}) {
    const IDEVersionSupportPtr definition(CreateObject<IGPValue>(classId));
    ASSERT_TRUE(definition);
    // Set higher than the version asked about below, so the refusal there shows that the minimum
    // came through the XML.
    definition->put_MinimumVersion(qeltPallyxVersion300);
    const IDEVersionSupportPtr read(ThroughXml(definition));
    EXPECT_TRUE(AreEqualObjects(read, definition));
    // Starts as true, so a call that fails to write its answer makes the test fail.
    VARIANT_BOOL supported = VARIANT_TRUE;
    read->IsSupportedAtVersion(qeltPallyxVersionCatalogDefinitions, &supported);
    EXPECT_FALSE(supported);
  }
}

TEST(DataElements, CodesKeepTheirOrderAndTheirNames) {
  const auto domain = CreateObject<IGPCodedValueDomain>(kGPCodedValueDomainClass);
  // Code 2 comes before code 1 and has an empty name, so both sorting the codes and dropping empty
  // names would be noticed.
  domain->AddCode(Variant(int16_t{2}), u"");
  domain->AddCode(Variant(int16_t{1}), u"one");
  EXPECT_TRUE(SurvivesCopying(domain));

  BString whole;
  ASSERT_OK(ObjectToXml(domain, &whole));
  String xml = whole;
  // Two codes are now left with one name. Reading must fail, because pairing them in order would
  // give the name one to code 2.
  ASSERT_EQ(xml.Replace(u"<CodeName/>", u""), 1);
  IUnknownPtr read;
  EXPECT_TRUE(FAILED(ObjectFromXml(Variant(xml), &read)));
}

}  // namespace
}  // namespace morvath
