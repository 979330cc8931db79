// Reading a system's metadata XML into its definition. Reading is lenient: an unknown element is
// skipped with all below it, a missing attribute leaves a documented value, and a value that does
// not read falls back. Only a failure of the document object model stops it.

#include <memory>
#include <utility>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/definition/xml_values.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/xml/xml_document.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::VettorLocationReferencing {
namespace {

using namespace VettorXMLUtils;

// Declared without a body, so a template argument that is not a pointer to member has no
// RecordType and stops the build.
template <class Member>
struct MemberTraits;
// Takes a pointer-to-member type apart: &Lrs::Name has the type String VettorLrs::*, so Record is
// VettorLrs and Value is String.
template <class Record, class Value>
struct MemberTraits<Value Record::*> {
  using RecordType = Record;
};
// Lets a reader be named by its member alone. Text<&Lrs::Name> thereby takes a VettorLrs&, which
// is the signature that Attribute<VettorLrs> stores, and a member of another record put into that
// table does not compile.
template <auto Member>
using RecordOf = typename MemberTraits<decltype(Member)>::RecordType;

/// One attribute of an element and how it becomes its member.
template <class Record>
struct Attribute {
  const char16_t* name;
  // A plain function pointer, which keeps the tables constexpr. A reader therefore carries no
  // state of its own and works only on the record, element and name it is handed.
  void (*read)(Record& record, IXMLDOMElement* element, const String& name);
};

// The table drives the reading: each entry looks up its own attribute by name. The order of the
// attributes in the XML does not matter, and an attribute without an entry is never looked at.
template <class Record, size_t count>
void ReadAttributes(Record& record, IXMLDOMElement* element,
                    const Attribute<Record> (&attributes)[count]) {
  // The literal becomes a temporary String for the length of the call, so a reader must not keep a
  // reference to the name.
  for (const auto& [name, read] : attributes) read(record, element, name);
}

// The kinds of values. A text that is absent empties its member; a flag or an integer that is
// absent or does not read leaves it; a GUID, a double and a unit word have values of their own
// for that.

template <auto Member>
void Text(RecordOf<Member>& record, IXMLDOMElement* element, const String& name) {
  // Assigned without a look at the old value, so a default name held by the record does not
  // survive an element that lacks the attribute.
  record.*Member = GetAttributeValue(element, name);
}

template <auto Member>
void Flag(RecordOf<Member>& record, IXMLDOMElement* element, const String& name) {
  // The member's present value is the fallback, so the initializers in the record are the
  // defaults: IsFixedLength stays true and IsNullAllowed stays false when the element says
  // nothing.
  record.*Member = GetBoolAttributeValue(element, name, record.*Member);
}

template <auto Member>
void Integer(RecordOf<Member>& record, IXMLDOMElement* element, const String& name) {
  // An absent attribute arrives here as empty text and falls back like an unreadable one:
  // MeasuresDisplayPrecision stays 3 and DerivedFromNetwork stays -1.
  record.*Member = ParseIntValue(GetAttributeValue(element, name), record.*Member);
}

template <auto Member>
void Real(RecordOf<Member>& record, IXMLDOMElement* element, const String& name) {
  // No fallback is passed, so the initializer is lost: GapCalibrationOffset goes from 0.0 to NaN
  // when the attribute is missing. Code that uses it has to test for NaN, since ordinary
  // comparisons with it are false.
  record.*Member = ParseDoubleValue(GetAttributeValue(element, name));
}

template <auto Member>
void Guid(RecordOf<Member>& record, IXMLDOMElement* element, const String& name) {
  // The member's earlier value is not consulted; what an absent or unreadable id becomes is
  // decided by the parser alone.
  record.*Member = ParseGuidValue(GetAttributeValue(element, name));
}

template <auto Member>
void UnitWord(RecordOf<Member>& record, IXMLDOMElement* element, const String& name) {
  // Expects a word, not a number: "qeltFeet" gives 3, while the text "3" matches no word and gives
  // 0. The network's UnitsOfMeasure element works the other way round.
  record.*Member = ParseUnitsName(GetAttributeValue(element, name));
}

// Pairs a spelling with its enum value. Lists of these are namespace-scope constants, which is
// what lets ExactWord take one by reference as a template argument.
template <class Enum>
struct Word {
  const char16_t* text;
  Enum value;
};

/// A word of the list, compared exactly; any other text leaves the member as it is.
template <auto Member, const auto& words>
void ExactWord(RecordOf<Member>& record, IXMLDOMElement* element, const String& name) {
  const String text = GetAttributeValue(element, name);
  for (const auto& [word, value] : words) {
    // Case counts: "Left" sets PaddingPlace to Left, but "left" matches nothing and the None from
    // the record stays. The loop runs on after a match, which is harmless while the words of a
    // list differ.
    if (text == word) record.*Member = value;
  }
}

// These spellings are the format of the metadata; changing one makes existing text fall back to
// SteppingIncrement without an error.
constexpr Word<VettorLrsGapCalibration> kGapCalibrationWords[] = {
    {u"SteppingIncrement", VettorLrsGapCalibration::SteppingIncrement},
    {u"AddingIncrement", VettorLrsGapCalibration::AddingIncrement},
    {u"AddingEuclideanDistance", VettorLrsGapCalibration::AddingEuclideanDistance},
};

constexpr Word<VettorLrsPaddingPlace> kPaddingPlaceWords[] = {
    {u"None", VettorLrsPaddingPlace::None},
    {u"Left", VettorLrsPaddingPlace::Left},
    {u"LeftAndRight", VettorLrsPaddingPlace::LeftAndRight},
    {u"Right", VettorLrsPaddingPlace::Right},
};

// The enum has no zero value, so the record's initializer, Greater, is what an absent or unknown
// word leaves.
constexpr Word<VettorLrsRelationalOperator> kRelationalOperatorWords[] = {
    {u"Greater", VettorLrsRelationalOperator::Greater},
    {u"Lesser", VettorLrsRelationalOperator::Lesser},
};

constexpr Word<VettorLrsOrderType> kOrderTypeWords[] = {
    {u"Alphanumeric", VettorLrsOrderType::Alphanumeric},
    {u"Numeric", VettorLrsOrderType::Numeric},
};

/// Compared without regard to case; the metadata writes the station kind with a trailing blank.
constexpr Word<VettorLrsReferenceOffsetType> kReferenceOffsetWords[] = {
    {u"NOOFFSET", VettorLrsReferenceOffsetType::NoOffset},
    {u"GPSOFFSET", VettorLrsReferenceOffsetType::GpsOffset},
    {u"OFFSETFROMEVENT", VettorLrsReferenceOffsetType::OffsetFromEvent},
    {u"OFFSETFROMPOINTFC", VettorLrsReferenceOffsetType::OffsetFromPointFc},
    {u"STATION ", VettorLrsReferenceOffsetType::Station},
};

/// An empty or unknown word is no offset.
void ReferenceOffset(VettorLrsEventTable& table, IXMLDOMElement* element, const String& name) {
  const String text = GetAttributeValue(element, name);
  // Set before the search, so that an unmatched word gives NoOffset even when the table already
  // held another kind. ExactWord would keep the old one.
  table.ReferenceOffsetType = VettorLrsReferenceOffsetType::NoOffset;
  for (const auto& [word, value] : kReferenceOffsetWords) {
    // The blank at the end of "STATION " takes part in the comparison, so trimming the text
    // beforehand would turn stations into NoOffset.
    if (EqualsNoCase(text, word)) table.ReferenceOffsetType = value;
  }
}

using Lrs = VettorLrs;
// Covers the attributes of the root element only; networks and field names come from child
// elements.
constexpr Attribute<Lrs> kLrsAttributes[] = {
    {u"LrsId", Guid<&Lrs::LrsId>},
    {u"Name", Text<&Lrs::Name>},
    {u"Description", Text<&Lrs::Description>},
    {u"SchemaVersion", Text<&Lrs::SchemaVersion>},
    {u"CenterlineFCName", Text<&Lrs::CenterlineFCName>},
    {u"CenterlineSequenceTableName", Text<&Lrs::CenterlineSequenceTableName>},
    {u"CalibrationPointFCName", Text<&Lrs::CalibrationPointFCName>},
    {u"RedlineFCName", Text<&Lrs::RedlineFCName>},
    {u"ConflictPreventionEnabled", Flag<&Lrs::ConflictPreventionEnabled>},
    {u"DefaultVersionName", Text<&Lrs::DefaultVersionName>},
    {u"AllowLockTransfer", Flag<&Lrs::AllowLockTransfer>},
};

using Sequence = VettorLrsCenterlineSequenceFieldNames;
// The attribute "RoadwayId" fills CenterlineId. The two names differ on purpose of the format, so
// neither can be renamed to match the other without losing the value. The values are names of
// table columns, not ids.
constexpr Attribute<Sequence> kSequenceAttributes[] = {
    {u"ObjectId", Text<&Sequence::ObjectId>},   {u"RoadwayId", Text<&Sequence::CenterlineId>},
    {u"NetworkId", Text<&Sequence::NetworkId>}, {u"RouteId", Text<&Sequence::RouteId>},
    {u"FromDate", Text<&Sequence::FromDate>},   {u"ToDate", Text<&Sequence::ToDate>},
};

using Calibration = VettorLrsCalibrationPointFieldNames;
constexpr Attribute<Calibration> kCalibrationAttributes[] = {
    {u"ObjectId", Text<&Calibration::ObjectId>},   {u"Measure", Text<&Calibration::Measure>},
    {u"FromDate", Text<&Calibration::FromDate>},   {u"ToDate", Text<&Calibration::ToDate>},
    {u"NetworkId", Text<&Calibration::NetworkId>}, {u"RouteId", Text<&Calibration::RouteId>},
};

using Centerline = VettorLrsCenterlineFieldNames;
constexpr Attribute<Centerline> kCenterlineAttributes[] = {
    {u"ObjectId", Text<&Centerline::ObjectId>},
    {u"RoadwayId", Text<&Centerline::CenterlineId>},
};

using Redline = VettorLrsRedlineFieldNames;
constexpr Attribute<Redline> kRedlineAttributes[] = {
    {u"ObjectId", Text<&Redline::ObjectId>},
    {u"FromMeasure", Text<&Redline::FromMeasure>},
    {u"ToMeasure", Text<&Redline::ToMeasure>},
    {u"RouteId", Text<&Redline::RouteId>},
    {u"RouteName", Text<&Redline::RouteName>},
    {u"EffectiveDate", Text<&Redline::EffectiveDate>},
    {u"ActivityType", Text<&Redline::ActivityType>},
    {u"NetworkId", Text<&Redline::NetworkId>},
};

using Network = VettorLrsNetwork;
// UnitsOfMeasure has no entry because it is the text of a child element, read in ReadChildElement.
constexpr Attribute<Network> kNetworkAttributes[] = {
    {u"NetworkId", Integer<&Network::NetworkId>},
    {u"Name", Text<&Network::Name>},
    {u"FieldSeparator", Text<&Network::FieldSeparator>},
    {u"IgnoreEmptyRoutes", Flag<&Network::IgnoreEmptyRoutes>},
    {u"PersistedFeatureClassName", Text<&Network::PersistedFeatureClassName>},
    {u"PersistedFeatureClassRouteIdFieldName",
     Text<&Network::PersistedFeatureClassRouteIdFieldName>},
    {u"FromDateFieldName", Text<&Network::FromDateFieldName>},
    {u"ToDateFieldName", Text<&Network::ToDateFieldName>},
    {u"PromptPriorityWhenEditing", Flag<&Network::PromptPriorityWhenEditing>},
    {u"GapCalibrationOffset", Real<&Network::GapCalibrationOffset>},
    {u"MeasuresDisplayPrecision", Integer<&Network::MeasuresDisplayPrecision>},
    {u"UpdateRouteLengthInCartoRealignment", Flag<&Network::UpdateRouteLengthInCartoRealignment>},
    {u"IsDerived", Flag<&Network::IsDerived>},
    {u"DerivedFromNetwork", Integer<&Network::DerivedFromNetwork>},
    {u"RouteNameFieldName", Text<&Network::RouteNameFieldName>},
    {u"LineIdFieldName", Text<&Network::LineIdFieldName>},
    {u"LineNameFieldName", Text<&Network::LineNameFieldName>},
    {u"LineOrderFieldName", Text<&Network::LineOrderFieldName>},
    {u"AutoGenerateRouteId", Flag<&Network::AutoGenerateRouteId>},
    {u"AutoGenerateRouteName", Flag<&Network::AutoGenerateRouteName>},
    {u"GapCalibration", ExactWord<&Network::GapCalibration, kGapCalibrationWords>},
};

using FieldName = VettorLrsNetworkFieldName;
// LookupTableXml is itself XML, but it is stored as text and not parsed here.
constexpr Attribute<FieldName> kFieldNameAttributes[] = {
    {u"Name", Text<&FieldName::Name>},
    {u"IsFixedLength", Flag<&FieldName::IsFixedLength>},
    {u"IsPaddingEnabled", Flag<&FieldName::IsPaddingEnabled>},
    {u"IsPadNullValues", Flag<&FieldName::IsPadNullValues>},
    {u"IsNullAllowed", Flag<&FieldName::IsNullAllowed>},
    {u"AllowAnyLookupValue", Flag<&FieldName::AllowAnyLookupValue>},
    {u"LookupTableXml", Text<&FieldName::LookupTableXml>},
    {u"LookupTableName", Text<&FieldName::LookupTableName>},
    {u"LookupKeyField", Text<&FieldName::LookupKeyField>},
    {u"LookupDisplayField", Text<&FieldName::LookupDisplayField>},
    {u"PaddingPlace", ExactWord<&FieldName::PaddingPlace, kPaddingPlaceWords>},
};

using PriorityRule = VettorLrsRoutePriorityRule;
constexpr Attribute<PriorityRule> kPriorityRuleAttributes[] = {
    {u"TableName", Text<&PriorityRule::TableName>},
    {u"FieldName", Text<&PriorityRule::FieldName>},
    {u"RelationalOperator", ExactWord<&PriorityRule::RelationalOperator, kRelationalOperatorWords>},
    {u"OrderType", ExactWord<&PriorityRule::OrderType, kOrderTypeWords>},
};

using EventTable = VettorLrsEventTable;
// LocalTableName has no entry: it names the staged copy and is filled when the definition is bound
// to the local store, not from the metadata.
constexpr Attribute<EventTable> kEventTableAttributes[] = {
    {u"EventId", Guid<&EventTable::EventId>},
    {u"Name", Text<&EventTable::Name>},
    {u"TableName", Text<&EventTable::TableName>},
    {u"FeatureClassName", Text<&EventTable::FeatureClassName>},
    {u"IsLocal", Flag<&EventTable::IsLocal>},
    {u"IsPointEvent", Flag<&EventTable::IsPointEvent>},
    {u"ReferenceOffsetType", ReferenceOffset},
    {u"TableNameXml", Text<&EventTable::TableNameXml>},
    {u"ObjectIdFieldName", Text<&EventTable::ObjectIdFieldName>},
    {u"EventIdFieldName", Text<&EventTable::EventIdFieldName>},
    {u"RouteIdFieldName", Text<&EventTable::RouteIdFieldName>},
    {u"RouteNameFieldName", Text<&EventTable::RouteNameFieldName>},
    {u"ToRouteIdFieldName", Text<&EventTable::ToRouteIdFieldName>},
    {u"ToRouteNameFieldName", Text<&EventTable::ToRouteNameFieldName>},
    {u"FromDateFieldName", Text<&EventTable::FromDateFieldName>},
    {u"ToDateFieldName", Text<&EventTable::ToDateFieldName>},
    {u"FromMeasureFieldName", Text<&EventTable::FromMeasureFieldName>},
    {u"ToMeasureFieldName", Text<&EventTable::ToMeasureFieldName>},
    {u"LocErrorFieldName", Text<&EventTable::LocErrorFieldName>},
    {u"StoreFieldsFromDerivedNetworkWithEventRecords",
     Flag<&EventTable::StoreFieldsFromDerivedNetworkWithEventRecords>},
    {u"DerivedRouteIdFieldName", Text<&EventTable::DerivedRouteIdFieldName>},
    {u"DerivedRouteNameFieldName", Text<&EventTable::DerivedRouteNameFieldName>},
    {u"DerivedFromMeasureFieldName", Text<&EventTable::DerivedFromMeasureFieldName>},
    {u"DerivedToMeasureFieldName", Text<&EventTable::DerivedToMeasureFieldName>},
    {u"StoreReferentLocationWithEventRecords",
     Flag<&EventTable::StoreReferentLocationWithEventRecords>},
    {u"ReferentOffsetUnits", UnitWord<&EventTable::ReferentOffsetUnits>},
    {u"FromReferentMethodFieldName", Text<&EventTable::FromReferentMethodFieldName>},
    {u"FromReferentLocationFieldName", Text<&EventTable::FromReferentLocationFieldName>},
    {u"FromReferentOffsetFieldName", Text<&EventTable::FromReferentOffsetFieldName>},
    {u"ToReferentMethodFieldName", Text<&EventTable::ToReferentMethodFieldName>},
    {u"ToReferentLocationFieldName", Text<&EventTable::ToReferentLocationFieldName>},
    {u"ToReferentOffsetFieldName", Text<&EventTable::ToReferentOffsetFieldName>},
    {u"AheadStationField", Text<&EventTable::AheadStationField>},
    {u"BackStationField", Text<&EventTable::BackStationField>},
    {u"StationUnitOfMeasure", UnitWord<&EventTable::StationUnitOfMeasure>},
    {u"StationMeasureIncreaseField", Text<&EventTable::StationMeasureIncreaseField>},
    {u"StationMeasureDecreaseValues", Text<&EventTable::StationMeasureDecreaseValues>},
};

/// Reads one child of a container into a new record of its kind, and appends it once it is read
/// whole; a child of another name is skipped.
template <class Record>
void AddRecord(std::vector<std::unique_ptr<Record>>& records, IXMLDOMElement* child,
               const String& tagName, TextView wanted) {
  if (tagName != wanted) return;
  // A new record for each element, so the fallbacks of Flag and Integer are the initializers and
  // never values of the element before.
  auto record = std::make_unique<Record>();
  record->ReadElement(child);
  // Reached only when ReadElement did not throw, so the list holds no half-read record. Nothing
  // looks for duplicates: two elements with the same id become two records, in document order.
  records.push_back(std::move(record));
}

}  // namespace

void VettorLrsCenterlineSequenceFieldNames::ReadElement(IXMLDOMElement* element) {
  ReadAttributes(*this, element, kSequenceAttributes);
}

void VettorLrsCalibrationPointFieldNames::ReadElement(IXMLDOMElement* element) {
  ReadAttributes(*this, element, kCalibrationAttributes);
}

void VettorLrsCenterlineFieldNames::ReadElement(IXMLDOMElement* element) {
  ReadAttributes(*this, element, kCenterlineAttributes);
}

void VettorLrsRedlineFieldNames::ReadElement(IXMLDOMElement* element) {
  ReadAttributes(*this, element, kRedlineAttributes);
}

// Each group is a single member, not a list, so a repeated group overwrites the earlier one. A
// group that is absent keeps the names it was made with, but a group that is present empties every
// name it does not give.
void VettorLrsFieldNames::ReadChildElement(IXMLDOMElement* child, const String& tagName) {
  if (tagName == u"CenterlineSequence") CenterlineSequence.ReadElement(child);
  if (tagName == u"CalibrationPoint") CalibrationPoint.ReadElement(child);
  if (tagName == u"Centerline") Centerline.ReadElement(child);
  if (tagName == u"Redline") Redline.ReadElement(child);
}

void VettorLrsNetworkFieldName::ReadElement(IXMLDOMElement* element) {
  ReadAttributes(*this, element, kFieldNameAttributes);
}

void VettorLrsRoutePriorityRule::ReadElement(IXMLDOMElement* element) {
  ReadAttributes(*this, element, kPriorityRuleAttributes);
}

void VettorLrsEventTable::ReadElement(IXMLDOMElement* element) {
  ReadAttributes(*this, element, kEventTableAttributes);
}

void VettorLrsNetwork::ReadElement(IXMLDOMElement* element) {
  // Must come before the rule at the end, which decides from members that are filled here.
  ReadAttributes(*this, element, kNetworkAttributes);
  ForEachChildElement(element, [this](IXMLDOMElement* child, const String& tagName) {
    ReadChildElement(child, tagName);
  });
  // Works on the values after fallback, so an AutoGenerateRouteId written as false is overruled
  // just like an absent one. With RouteNameFieldName "RouteName", no line fields and the other
  // flags absent, the result is true. The rule only ever turns the flag on.
  if (!AutoGenerateRouteId && !RouteNameFieldName.empty() && !AutoGenerateRouteName &&
      LineIdFieldName.empty() && LineNameFieldName.empty() && !IsDerived) {
    AutoGenerateRouteId = true;
  }
}

// The containers hold the records one level further down, hence the second walk. A container that
// occurs twice adds to the same list, and an unknown name falls through without effect.
void VettorLrsNetwork::ReadChildElement(IXMLDOMElement* child, const String& tagName) {
  if (tagName == u"RouteFieldNames") {
    ForEachChildElement(child, [this](IXMLDOMElement* part, const String& partTag) {
      AddNetworkFieldNameElement(part, partTag);
    });
  } else if (tagName == u"EventTables") {
    ForEachChildElement(child, [this](IXMLDOMElement* table, const String& tableTag) {
      AddEventTableElement(table, tableTag);
    });
  } else if (tagName == u"RoutePriorityRules") {
    ForEachChildElement(child, [this](IXMLDOMElement* rule, const String& ruleTag) {
      AddRoutePriorityRuleElement(rule, ruleTag);
    });
  } else if (tagName == u"UnitsOfMeasure") {
    // The code is written as a number; a unit word there leaves the code as it is.
    BString text;
    // A failure here is thrown and ends the whole reading, unlike a text that merely does not
    // parse.
    ThrowOnFailure(child->get_text(&text));
    // The text "3" makes the unit feet; an empty or unreadable text keeps the present code, which
    // is 5, miles, in a new network.
    UnitsOfMeasure = ParseIntValue(String(text.View()), UnitsOfMeasure);
  }
}

// Appending keeps the order in which the parts make up a route id. The number of parts matters
// too: IsLineNetwork asks for two or more when there is no line name field.
void VettorLrsNetwork::AddNetworkFieldNameElement(IXMLDOMElement* child, const String& tagName) {
  AddRecord(RouteFieldNames, child, tagName, u"NetworkFieldName");
}

void VettorLrsNetwork::AddEventTableElement(IXMLDOMElement* child, const String& tagName) {
  AddRecord(EventTables, child, tagName, u"EventTable");
}

void VettorLrsNetwork::AddRoutePriorityRuleElement(IXMLDOMElement* child, const String& tagName) {
  AddRecord(RoutePriorityRules, child, tagName, u"RoutePriorityRule");
}

// Adds to the given definition without clearing it. Reading twice into the same one would append
// every network again, so callers should pass a newly made definition.
void VettorLrs::ReadMetadataXml(VettorLrs& lrs, const String& text) {
  if (text.empty()) return;
  const auto document = LoadXmlDocument(text);
  IXMLDOMElementPtr root;
  // A document without a root can answer with a success code and a null element, so both are
  // tested. Either way the definition stays as it was.
  if (FAILED(document->get_documentElement(&root)) || !root) return;
  ReadLrsElement(lrs, root);
}

IXMLDOMDocumentPtr VettorLrs::LoadXmlDocument(const String& text) {
  IUnknownPtr object;
  ThrowOnFailure(CreateObject(kXmlDocumentClass, &object));
  IXMLDOMDocumentPtr document;
  // The object is created as a plain IUnknown, so the document interface has to be asked for
  // separately.
  ThrowOnFailure(object->QueryInterface(IXMLDOMDocument::kId, document.PutVoid()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ThrowOnFailure(document->loadXML(text, &loaded));
  // For malformed text loadXML reports S_FALSE, which is not a failure code, and clears the flag.
  // Without this test an empty document would be returned, and broken metadata would pass for
  // metadata without content.
  if (!loaded) ThrowResult(E_FAIL);
  return document;
}

// The name of the root element is not checked; whatever the root is called, its attributes and
// children are read as those of a system.
void VettorLrs::ReadLrsElement(VettorLrs& lrs, IXMLDOMElement* element) {
  ReadAttributes(lrs, element, kLrsAttributes);
  ForEachChildElement(element, [&lrs](IXMLDOMElement* child, const String& tagName) {
    lrs.ReadLrsChildElement(child, tagName);
  });
}

// Networks are appended to a list, while the field name groups are written into the one FieldNames
// member.
void VettorLrs::ReadLrsChildElement(IXMLDOMElement* child, const String& tagName) {
  if (tagName == u"Networks") {
    ForEachChildElement(child, [this](IXMLDOMElement* network, const String& networkTag) {
      AddNetworkElement(network, networkTag);
    });
  } else if (tagName == u"FieldNames") {
    ForEachChildElement(child, [this](IXMLDOMElement* group, const String& groupTag) {
      FieldNames.ReadChildElement(group, groupTag);
    });
  }
}

// DerivedFromNetwork is stored as a number and not resolved during reading, so a derived network
// may stand before the one it comes from.
void VettorLrs::AddNetworkElement(IXMLDOMElement* child, const String& tagName) {
  AddRecord(Networks, child, tagName, u"Network");
}

}  // namespace morvath::VettorLocationReferencing
