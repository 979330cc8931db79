/*
 * Feeds short XML strings to ReadMetadataXml and compares the definition, its networks and their
 * event tables with expected values: defaults, lenient parsing, copies and refused input. Read
 * parses a whole document, NetworkOf wraps one network element in the outer elements the reader
 * needs, and EventTableOf wraps one event table in such a network, so a case spells out only the
 * attributes it is about. The last two move their record out of the parsed definition, so it
 * outlives the document it came from. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath::VettorLocationReferencing {
namespace {

VettorLrs Read(TextView xml) {
  // Each call parses into a new definition, so whatever the text does not set still shows what the
  // reader leaves for a missing value.
  VettorLrs lrs;
  VettorLrs::ReadMetadataXml(lrs, String(xml));
  return lrs;
}

/// The one network of a document that holds only it.
std::unique_ptr<VettorLrsNetwork> NetworkOf(TextView networkElement) {
  // The name of the root element is free, as other tests use AnyName and LrsMetadata, but Networks
  // must stand directly below it: under an unknown element it is skipped.
  VettorLrs lrs = Read(u"<Lrs><Networks>" + String(networkElement) + u"</Networks></Lrs>");
  // The ASSERT_ macros return void and cannot be used in a function with a result, so a wrong
  // count is only recorded here. The next line keeps front() from being called on an empty list.
  EXPECT_EQ(lrs.Networks.size(), 1u);
  return lrs.Networks.empty() ? nullptr : std::move(lrs.Networks.front());
}

/// The one event table of a network that holds only it.
std::unique_ptr<VettorLrsEventTable> EventTableOf(TextView attributes) {
  // The argument lands inside the tag as it stands, so it must be well-formed attribute text; a
  // stray quote would make the whole document unreadable.
  auto network = NetworkOf(u"<Network><EventTables><EventTable " + String(attributes) +
                           u"/></EventTables></Network>");
  EXPECT_EQ(network->EventTables.size(), 1u);
  return std::move(network->EventTables.front());
}

TEST(LrsMetadata, ADefinitionStartsWithItsDefaults) {
  const VettorLrs lrs = Read(u"<AnyName/>");
  EXPECT_EQ(lrs.LrsId, GUID{});
  EXPECT_TRUE(lrs.Name.empty());
  EXPECT_FALSE(lrs.ConflictPreventionEnabled);
  EXPECT_TRUE(lrs.UseLocalStore);
  EXPECT_TRUE(lrs.Networks.empty());
  EXPECT_EQ(lrs.ObjectId, -1);
  EXPECT_EQ(lrs.FieldNames.CalibrationPoint.Measure, u"Measure");
  EXPECT_EQ(lrs.FieldNames.Redline.ActivityType, u"ActivityType");
  EXPECT_EQ(lrs.FieldNames.CenterlineSequence.CenterlineId, u"CenterlineId");

  // This network is constructed and never parsed. The difference matters for GapCalibrationOffset:
  // it is 0.0 here, but NaN once a network element without that attribute has been read.
  const VettorLrsNetwork network;
  EXPECT_EQ(network.NetworkId, -1);
  EXPECT_EQ(network.DerivedFromNetwork, -1);
  EXPECT_EQ(network.UnitsOfMeasure, 5);
  EXPECT_EQ(network.MeasuresDisplayPrecision, 3);
  EXPECT_TRUE(network.PromptPriorityWhenEditing);
  EXPECT_EQ(network.GapCalibrationOffset, 0.0);
}

TEST(LrsMetadata, ReadsTheDocumentElementAndItsFieldNames) {
  const GUID id = NewGuid();
  // Mid(1, 36) keeps the 32 digits and 4 hyphens of the GUID without what encloses them.
  // ReadsEventTables passes the uncut text, so the two tests together hold the reader to both
  // forms.
  const VettorLrs lrs = Read(u"<LrsMetadata LrsId='" + GuidToText(id).Mid(1, 36) +
                             u"' Name='Roads' Description='d' SchemaVersion='4' "
                             u"CenterlineFCName='owner.Centerline' "
                             u"CenterlineSequenceTableName='owner.CenterlineSequence' "
                             u"CalibrationPointFCName='Calibration' RedlineFCName='Redline' "
                             u"ConflictPreventionEnabled='true' DefaultVersionName='sde.DEFAULT' "
                             u"AllowLockTransfer='TRUE'>"
                             u"<FieldNames><CalibrationPoint Measure='M'/>"
                             u"<Centerline RoadwayId='RID'/><Unknown ObjectId='x'/></FieldNames>"
                             u"<Unknown><Networks><Network/></Networks></Unknown>"
                             u"</LrsMetadata>");
  EXPECT_EQ(lrs.LrsId, id);
  EXPECT_EQ(lrs.Name, u"Roads");
  EXPECT_EQ(lrs.SchemaVersion, u"4");
  EXPECT_EQ(lrs.CenterlineSequenceTableName, u"owner.CenterlineSequence");
  EXPECT_TRUE(lrs.ConflictPreventionEnabled);
  EXPECT_FALSE(lrs.AllowLockTransfer);  // only "true" counts
  EXPECT_EQ(lrs.DefaultVersionName, u"sde.DEFAULT");
  // A group that is present takes every attribute, so those it lacks are emptied.
  EXPECT_EQ(lrs.FieldNames.CalibrationPoint.Measure, u"M");
  EXPECT_EQ(lrs.FieldNames.CalibrationPoint.ObjectId, u"");
  EXPECT_EQ(lrs.FieldNames.CalibrationPoint.RouteId, u"");
  // The attribute is called RoadwayId while the member is CenterlineId. The reader maps one to the
  // other, so neither name can be changed to match without breaking the read.
  EXPECT_EQ(lrs.FieldNames.Centerline.CenterlineId, u"RID");
  // A group that is absent keeps its defaults.
  EXPECT_EQ(lrs.FieldNames.Redline.RouteId, u"RouteId");
  EXPECT_EQ(lrs.FieldNames.CenterlineSequence.FromDate, u"FromDate");
  // An unknown element is skipped with all below it.
  EXPECT_TRUE(lrs.Networks.empty());
}

TEST(LrsMetadata, ReadsNetworkValuesLeniently) {
  // Numbers are read from their leading part: ' 12x' skips the blank, takes 12 and stops at x,
  // while 'abc' has no digits and leaves -1. Calibration words must match in letter case, so
  // 'addingincrement' falls back to SteppingIncrement.
  const struct {
    const char16_t* attributes;
    int32_t networkId;
    // True where NaN is expected, which a missing offset and an unreadable one such as 'x' both
    // give.
    bool nanOffset;
    VettorLrsGapCalibration calibration;
  } cases[] = {
      {u"", -1, true, VettorLrsGapCalibration::SteppingIncrement},
      {u"NetworkId='abc'", -1, true, VettorLrsGapCalibration::SteppingIncrement},
      {u"NetworkId=' 12x' GapCalibrationOffset='2.5'", 12, false,
       VettorLrsGapCalibration::SteppingIncrement},
      {u"GapCalibration='addingincrement'", -1, true, VettorLrsGapCalibration::SteppingIncrement},
      {u"GapCalibration='AddingIncrement'", -1, true, VettorLrsGapCalibration::AddingIncrement},
      {u"GapCalibration='AddingEuclideanDistance' GapCalibrationOffset='x'", -1, true,
       VettorLrsGapCalibration::AddingEuclideanDistance},
  };
  for (const auto& [attributes, networkId, nanOffset, calibration] : cases) {
    const auto network = NetworkOf(u"<Network " + String(attributes) + u"/>");
    EXPECT_EQ(network->NetworkId, networkId) << ToUtf8(attributes);
    // NaN compares unequal even to itself, so the table holds a flag tested through isnan instead
    // of an expected number.
    EXPECT_EQ(std::isnan(network->GapCalibrationOffset), nanOffset) << ToUtf8(attributes);
    EXPECT_EQ(network->GapCalibration, calibration) << ToUtf8(attributes);
  }
  EXPECT_EQ(NetworkOf(u"<Network GapCalibrationOffset='2.5'/>")->GapCalibrationOffset, 2.5);
}

TEST(LrsMetadata, ReadsTheUnitsOfANetworkAsANumber) {
  EXPECT_EQ(NetworkOf(u"<Network><UnitsOfMeasure>9</UnitsOfMeasure></Network>")->UnitsOfMeasure, 9);
  EXPECT_EQ(
      NetworkOf(u"<Network><UnitsOfMeasure>qeltMeters</UnitsOfMeasure></Network>")->UnitsOfMeasure,
      5);
  // Repeated elements are read in turn, and the unreadable x in the middle does not keep the later
  // 10 from taking effect.
  EXPECT_EQ(NetworkOf(u"<Network><UnitsOfMeasure>3</UnitsOfMeasure>"
                      u"<UnitsOfMeasure>x</UnitsOfMeasure><UnitsOfMeasure>10</UnitsOfMeasure>"
                      u"</Network>")
                ->UnitsOfMeasure,
            10);
}

TEST(LrsMetadata, GeneratesRouteIdsOnlyForPlainNetworksWithRouteNames) {
  // A route name field alone switches generation on. A line id field, a line name field, a
  // generated route name or a derived network each switch it off again, but an explicit
  // AutoGenerateRouteId='true' wins over the line id field.
  const struct {
    const char16_t* attributes;
    bool generated;
  } cases[] = {
      {u"RouteNameFieldName='RN'", true},
      {u"RouteNameFieldName='RN' LineIdFieldName='L'", false},
      {u"RouteNameFieldName='RN' LineIdFieldName='L' AutoGenerateRouteId='true'", true},
      {u"RouteNameFieldName='RN' AutoGenerateRouteName='true'", false},
      {u"RouteNameFieldName='RN' IsDerived='true'", false},
      {u"RouteNameFieldName='RN' LineNameFieldName='LN'", false},
      {u"", false},
  };
  for (const auto& [attributes, generated] : cases) {
    EXPECT_EQ(NetworkOf(u"<Network " + String(attributes) + u"/>")->AutoGenerateRouteId, generated)
        << ToUtf8(attributes);
  }
}

TEST(LrsMetadata, ReadsTheRecordsOfANetworkInDocumentOrder) {
  // The two RouteFieldNames elements feed one list, and Other is passed over, so County, Number
  // and Suffix get the indexes 0, 1 and 2.
  const auto network = NetworkOf(
      u"<Network NetworkId='1' Name='Main' PersistedFeatureClassName='owner.Routes' "
      u"PersistedFeatureClassRouteIdFieldName='RouteId' LineIdFieldName='LineId' "
      u"LineOrderFieldName='LineOrder'>"
      u"<RouteFieldNames><NetworkFieldName Name='County' IsFixedLength='false' "
      u"PaddingPlace='Left'/><Other/><NetworkFieldName Name='Number' PaddingPlace='left'/>"
      u"</RouteFieldNames>"
      u"<RouteFieldNames><NetworkFieldName Name='Suffix' PaddingPlace='LeftAndRight'/>"
      u"</RouteFieldNames>"
      u"<RoutePriorityRules><RoutePriorityRule TableName='T' FieldName='F' "
      u"RelationalOperator='Lesser' OrderType='Numeric'/>"
      u"<RoutePriorityRule RelationalOperator='lesser' OrderType='x'/></RoutePriorityRules>"
      u"<EventTables><EventTable Name='A'/><EventTable Name='A'/></EventTables>"
      u"<Extra><EventTables><EventTable Name='hidden'/></EventTables></Extra>"
      u"</Network>");
  EXPECT_EQ(network->Name, u"Main");
  ASSERT_EQ(network->RouteFieldNames.size(), 3u);
  EXPECT_EQ(network->RouteFieldNames[0]->Name, u"County");
  EXPECT_FALSE(network->RouteFieldNames[0]->IsFixedLength);
  EXPECT_EQ(network->RouteFieldNames[0]->PaddingPlace, VettorLrsPaddingPlace::Left);
  // Unlike the flags that are false when missing, IsFixedLength is true unless the document says
  // otherwise.
  EXPECT_TRUE(network->RouteFieldNames[1]->IsFixedLength);
  // The lower-case 'left' is not recognised and gives None, without an error.
  EXPECT_EQ(network->RouteFieldNames[1]->PaddingPlace, VettorLrsPaddingPlace::None);
  EXPECT_EQ(network->RouteFieldNames[2]->PaddingPlace, VettorLrsPaddingPlace::LeftAndRight);
  ASSERT_EQ(network->RoutePriorityRules.size(), 2u);
  EXPECT_EQ(network->RoutePriorityRules[0]->RelationalOperator,
            VettorLrsRelationalOperator::Lesser);
  EXPECT_EQ(network->RoutePriorityRules[0]->OrderType, VettorLrsOrderType::Numeric);
  // Unknown words fall back to a fixed value here too: 'lesser' becomes Greater, the opposite of
  // Lesser, and 'x' becomes Alphanumeric.
  EXPECT_EQ(network->RoutePriorityRules[1]->RelationalOperator,
            VettorLrsRelationalOperator::Greater);
  EXPECT_EQ(network->RoutePriorityRules[1]->OrderType, VettorLrsOrderType::Alphanumeric);
  // The table named hidden is not counted, because EventTables is read only directly below its
  // network and not inside Extra.
  EXPECT_EQ(network->EventTables.size(), 2u);  // the same name twice gives two records
  EXPECT_TRUE(network->IsLineNetwork());       // with three route id parts
}

TEST(LrsMetadata, ReadsEventTables) {
  const GUID id = NewGuid();
  const auto table = EventTableOf(
      u"EventId='" + GuidToText(id) +
      u"' Name='Pavement' FeatureClassName='db.owner.Pavement' IsPointEvent='true' "
      u"IsLocal='1' RouteIdFieldName='RID' ToRouteIdFieldName='TRID' "
      u"FromMeasureFieldName='FM' ToMeasureFieldName='TM' ReferentOffsetUnits='QELTFEET' "
      u"StationUnitOfMeasure='Feet' StoreReferentLocationWithEventRecords='true'");
  EXPECT_EQ(table->EventId, id);
  EXPECT_EQ(table->FeatureClassName, u"db.owner.Pavement");
  EXPECT_TRUE(table->IsPointEvent);
  EXPECT_FALSE(table->IsLocal);
  EXPECT_EQ(table->ToRouteIdFieldName, u"TRID");
  // A unit word is turned into a number here, whereas the UnitsOfMeasure element of a network
  // takes digits and stays at 5 for a word.
  EXPECT_EQ(table->ReferentOffsetUnits, 3);
  EXPECT_EQ(table->StationUnitOfMeasure, 0);
  EXPECT_TRUE(table->StoreReferentLocationWithEventRecords);
  EXPECT_TRUE(table->LocalTableName.empty());

  // Letter case does not matter for these words, but blanks do: the one after STATION is part of
  // the word that is matched, and without it the result is NoOffset.
  const struct {
    const char16_t* word;
    VettorLrsReferenceOffsetType type;
  } offsets[] = {
      {u"gpsoffset", VettorLrsReferenceOffsetType::GpsOffset},
      {u"OffsetFromEvent", VettorLrsReferenceOffsetType::OffsetFromEvent},
      {u"OFFSETFROMPOINTFC", VettorLrsReferenceOffsetType::OffsetFromPointFc},
      {u"STATION ", VettorLrsReferenceOffsetType::Station},
      {u"STATION", VettorLrsReferenceOffsetType::NoOffset},
      {u"", VettorLrsReferenceOffsetType::NoOffset},
  };
  for (const auto& [word, type] : offsets) {
    EXPECT_EQ(EventTableOf(u"ReferenceOffsetType='" + String(word) + u"'")->ReferenceOffsetType,
              type)
        << ToUtf8(word);
  }
  // Flags are stricter than the offset words above: neither upper case nor 1 counts as true.
  EXPECT_FALSE(EventTableOf(u"IsPointEvent='TRUE'")->IsPointEvent);
  EXPECT_FALSE(EventTableOf(u"IsPointEvent='1'")->IsPointEvent);
}

TEST(LrsMetadata, ACopiedDefinitionChangesApartFromItsOriginal) {
  VettorLrs original = Read(
      u"<Lrs Name='Roads'><Networks><Network NetworkId='3'><EventTables>"
      u"<EventTable FeatureClassName='Pavement'/></EventTables></Network></Networks></Lrs>");
  // Values is filled by hand, so that the copy has a third kind of owned data to duplicate besides
  // networks and event tables.
  original.Values = std::make_unique<std::vector<Variant>>(std::vector<Variant>{Variant(1.5)});

  // Networks holds unique_ptr elements, which cannot be copied, so copying a definition has to
  // clone the records at each level. The changes below touch a network, a table inside it and a
  // value; one that was still shared would show up in the original.
  VettorLrs copy = original;
  ASSERT_EQ(copy.Networks.size(), 1u);
  EXPECT_NE(copy.Networks[0].get(), original.Networks[0].get());
  copy.Networks[0]->EventTables[0]->LocalTableName = u"Pavement_1";
  copy.Networks[0]->NetworkId = 4;
  (*copy.Values)[0] = Variant(2.5);
  EXPECT_EQ(original.Networks[0]->EventTables[0]->LocalTableName, u"");
  EXPECT_EQ(original.Networks[0]->NetworkId, 3);
  EXPECT_EQ((*original.Values)[0].AsDouble(), 1.5);
  EXPECT_EQ(copy.Name, u"Roads");
}

TEST(LrsMetadata, RefusesTextThatIsNoXml) {
  VettorLrs lrs;
  lrs.Name = u"kept";
  // Empty text is no error: the call returns normally and leaves the definition as it was.
  VettorLrs::ReadMetadataXml(lrs, u"");
  EXPECT_EQ(lrs.Name, u"kept");
  // An element left open, no element at all, tags that do not match, and a declaration without a
  // root element.
  for (const char16_t* text : {u"<Lrs>", u"not xml", u"<a></b>", u"<?xml version='1.0'?>"}) {
    EXPECT_THROW(VettorLrs::ReadMetadataXml(lrs, text), HRESULT) << ToUtf8(text);
  }
}

/// A network whose units and an unknown child each hold elements nested `levels` deep.
String DeepDocument(int32_t levels) {
  // With levels = 2 the units read <a><a>7</a></a> and the unknown element holds <b><b></b></b>.
  // The 7 sits at the innermost level, so it is found only if the text of nested elements counts,
  // and the second nest has to be skipped to its end.
  String deep = u"<Lrs><Networks><Network><UnitsOfMeasure>";
  for (int32_t level = 0; level < levels; ++level) deep += u"<a>";
  deep += u"7";
  for (int32_t level = 0; level < levels; ++level) deep += u"</a>";
  deep += u"</UnitsOfMeasure><Unknown>";
  for (int32_t level = 0; level < levels; ++level) deep += u"<b>";
  for (int32_t level = 0; level < levels; ++level) deep += u"</b>";
  return deep + u"</Unknown></Network></Networks></Lrs>";
}

TEST(LrsMetadata, ReadsNestedDocumentsAndRefusesTooDeepOnes) {
  VettorLrs lrs;
  VettorLrs::ReadMetadataXml(lrs, DeepDocument(40));
  ASSERT_EQ(lrs.Networks.size(), 1u);
  EXPECT_EQ(lrs.Networks[0]->UnitsOfMeasure, 7);
  // Depth must end in an HRESULT and not in an exhausted stack. The limit itself is not fixed by
  // this test; it only has to lie between the two depths used.
  EXPECT_THROW(VettorLrs::ReadMetadataXml(lrs, DeepDocument(100000)), HRESULT);
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
