// The constant tables of networks: the words of their enumerations, the permission tables of their
// rules and the definitions of their system tables.

#include <gtest/gtest.h>

#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/networks/rules/permission_tables.h"
#include "morvath/networks/util/enumeration_words.h"
#include "morvath/networks/util/system_table_definitions.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Pins the constant tables behind networks by looking entries up and comparing them with literal
// values. The word tests go both ways between enumeration values and text, first with functions
// that return the result and then with JSON functions that return a status and fill an output. The
// rule tests turn a usage type into a matrix index and then ask whether a pair of indexes is
// permitted. The definition tests find a system table by network kind and name and look at its
// generations and fields. The tests share no state, so they can run in any order.
TEST(EnumerationWords, ReadWithoutRegardToCaseAndOnlyFromTheirOwnKind) {
  EXPECT_EQ(RuleTypeFromString(u"QELTUNRTCONTAINMENT"), qeltUNRTContainment);
  // Rule types are read only by their full enumerator name; the bare word gives -1, as do null and
  // empty text.
  EXPECT_EQ(RuleTypeFromString(u"containment"), -1);
  EXPECT_EQ(RuleTypeFromString(nullptr), -1);
  EXPECT_EQ(RuleTypeFromString(u""), -1);
  // The second argument chooses the form of the word: false for the short one, true for the
  // enumerator name. A word in the other form is not recognised, so reader and writer must be
  // given the same flag.
  EXPECT_EQ(TraceOperatorFromString(u"equal", false), qeltTOEqual);
  EXPECT_EQ(TraceOperatorFromString(u"equal", true), -1);
  EXPECT_EQ(TraceOperatorFromString(u"qeltTOEqual", true), qeltTOEqual);
  EXPECT_EQ(FeatureClassUsageTypeFromString(u"qeltUNFCUTStructureEdgeObject"),
            qeltUNFCUTStructureEdgeObject);
  EXPECT_EQ(NetworkAttributeFieldTypeFromString(u"qeltFieldTypeBigInteger"),
            qeltFieldTypeBigInteger);
}

TEST(EnumerationWords, WriteTheTableWordOrNothing) {
  EXPECT_EQ(TraceOperatorToString(qeltTOLessThanEqual, false), u"lessThanEqual");
  EXPECT_EQ(TraceOperatorToString(qeltTOLessThanEqual, true), u"qeltTOLessThanEqual");
  // A value without a word gives empty text in both forms, not an error, so a caller has to test
  // for emptiness.
  EXPECT_EQ(TraceOperatorToString(static_cast<qeltTraceOperator>(11), false), u"");
  EXPECT_EQ(TraceOperatorToString(static_cast<qeltTraceOperator>(11), true), u"");
  EXPECT_EQ(
      NetworkSourceSupportedPropertyToString(static_cast<qeltNetworkSourceSupportedProperty>(3)),
      u"");
  EXPECT_EQ(NetworkSourceSupportedPropertyToString(qeltNSSPSupportsTerminals),
            u"qeltNSSPSupportsTerminals");
  EXPECT_EQ(ServiceResponseFormatToJSON(qeltSRFPbf), u"pbf");
  EXPECT_EQ(ServiceResponseFormatToJSON(static_cast<qeltServiceResponseFormat>(2)), u"");
  // Every word written reads back as its value.
  for (int32_t value = 1; value <= 9; ++value) {
    const auto type = static_cast<qeltUtilityNetworkTraceResultType>(value);
    // Both forms are tried for each of the nine values, which makes 18 round trips. Two values
    // sharing a word within one form would fail here, since reading can give back only one of
    // them.
    for (const bool enumWord : {true, false}) {
      const BString word = TraceResultTypeToString(type, enumWord);
      EXPECT_EQ(TraceResultTypeFromString(word.c_str(), enumWord), type) << word;
    }
  }
}

TEST(EnumerationWords, ReadJSONWordsWithAStatus) {
  qeltUtilityNetworkAssociationType type = qeltUNATContainment;
  // Null or empty text is refused before the output is written, so the earlier value survives. An
  // unknown word, further down, fails too but sets the output to -1. After a failure the output
  // may thus hold either.
  EXPECT_EQ(AssociationTypeFromJSON(BString(u"").Get(), &type), E_INVALIDARG);
  EXPECT_EQ(AssociationTypeFromJSON(nullptr, &type), E_INVALIDARG);
  EXPECT_EQ(type, qeltUNATContainment);  // untouched
  EXPECT_EQ(AssociationTypeFromJSON(BString(u"Attachment").Get(), nullptr), E_POINTER);
  EXPECT_EQ(AssociationTypeFromJSON(BString(u"Attachment").Get(), &type), S_OK);
  EXPECT_EQ(type, qeltUNATAttachment);
  EXPECT_EQ(AssociationTypeFromJSON(BString(u"sideways").Get(), &type), kErrorFieldTypeUnknown);
  EXPECT_EQ(type, -1);

  qeltUtilityNetworkTraceType trace = qeltUNTTConnected;
  EXPECT_EQ(TraceTypeFromJSON(BString(u"sideways").Get(), &trace), kErrorTraceTypeUnknown);
  EXPECT_EQ(trace, -1);
  // The word is all lower case, so this also shows that JSON words are matched without regard to
  // case.
  EXPECT_EQ(TraceTypeFromJSON(BString(u"shortestpath").Get(), &trace), S_OK);
  EXPECT_EQ(trace, qeltUNTTShortestPath);

  qeltIndexUpdateInfo info = qeltIUIIndexUpdate;
  EXPECT_EQ(IndexUpdateInfoFromJSON(BString(c_all).Get(), &info), S_OK);
  EXPECT_EQ(info, qeltIUIAll);
  qeltNetworkVerificationType verification = qeltNVTConnectivity;
  EXPECT_EQ(VerificationTypeFromJSON(BString(u"nonLocatable").Get(), &verification), S_OK);
  EXPECT_EQ(verification, qeltNVTNonLocatable);
}

TEST(EnumerationWords, WriteJSONWordsWithAStatus) {
  BString word;
  // No word belongs to the value 1. The function reports that as a status and leaves the output
  // null, where the writers above return empty text.
  EXPECT_EQ(IndexUpdateInfoToJSON(static_cast<qeltIndexUpdateInfo>(1), &word), E_INVALIDARG);
  EXPECT_TRUE(word.IsNull());
  EXPECT_EQ(IndexUpdateInfoToJSON(qeltIUIAll, &word), S_OK);
  EXPECT_EQ(word, u"all");
  EXPECT_EQ(IndexUpdateInfoToJSON(qeltIUIAll, nullptr), E_POINTER);
  EXPECT_EQ(AssociationTraversalTypeToJSON(qeltATTTopContainers, &word), S_OK);
  EXPECT_EQ(word, c_topContainers);
  EXPECT_EQ(VersionAccessToJSON(qeltVersionAccessHidden, &word), S_OK);
  EXPECT_EQ(word, u"hidden");
}

TEST(RulePermissionTables, IndexUsageTypes) {
  // The matrix index is not the value of the usage type: 8 goes to index 2 while 2 goes to index
  // 3. Eleven usage types fill indexes 0 to 10 without a gap; 4, and the values just outside the
  // range, -1 and 12, give -1.
  const struct {
    int32_t usageType;
    int32_t index;
  } cases[] = {{0, 0},  {1, 1}, {8, 2},  {2, 3},  {9, 4},  {3, 5},   {5, 6},
               {10, 7}, {6, 8}, {11, 9}, {7, 10}, {4, -1}, {-1, -1}, {12, -1}};
  for (const auto& [usageType, index] : cases) {
    EXPECT_EQ(
        UsageTypeToRuleMatrixIndex(static_cast<qeltUtilityNetworkFeatureClassUsageType>(usageType)),
        index)
        << usageType;
  }
}

TEST(RulePermissionTables, ReadFirstAsColumnAndSecondAsRow) {
  const auto at = [](qeltUtilityNetworkFeatureClassUsageType type) {
    return UsageTypeToRuleMatrixIndex(type);
  };
  // A device contains no assembly, but an assembly a device.
  EXPECT_FALSE(RuleMatrixAllows(qeltUNRTContainment, at(qeltUNFCUTDevice), at(qeltUNFCUTAssembly)));
  // The same pair as above in the other order. Checking both orders is what fixes the meaning of
  // the arguments, since swapping them inside RuleMatrixAllows would turn both answers round.
  EXPECT_TRUE(RuleMatrixAllows(qeltUNRTContainment, at(qeltUNFCUTAssembly), at(qeltUNFCUTDevice)));
  EXPECT_TRUE(
      RuleMatrixAllows(qeltUNRTJunctionEdgeConnectivity, at(qeltUNFCUTDevice), at(qeltUNFCUTLine)));
  EXPECT_FALSE(
      RuleMatrixAllows(qeltUNRTJunctionEdgeConnectivity, at(qeltUNFCUTLine), at(qeltUNFCUTDevice)));
  // This rule type is permitted between two lines but not between a line and an edge object, so
  // being an edge is not enough.
  EXPECT_TRUE(RuleMatrixAllows(qeltUNRTEdgeJunctionEdgeConnectivity, at(qeltUNFCUTLine),
                               at(qeltUNFCUTLine)));
  EXPECT_FALSE(RuleMatrixAllows(qeltUNRTEdgeJunctionEdgeConnectivity, at(qeltUNFCUTLine),
                                at(qeltUNFCUTEdgeObject)));
  EXPECT_TRUE(RuleMatrixAllows(qeltUNRTAttachment, at(qeltUNFCUTStructureJunction),
                               at(qeltUNFCUTAssembly)));
  EXPECT_FALSE(RuleMatrixAllows(qeltUNRTAttachment, at(qeltUNFCUTAssembly),
                                at(qeltUNFCUTStructureJunction)));
  // UsageTypeToRuleMatrixIndex gives -1 for a type without a place, and RuleMatrixAllows answers
  // false for it, so the two calls can be chained without a check between them.
  EXPECT_FALSE(RuleMatrixAllows(qeltUNRTContainment, -1, 0));
  // A rule type that has no matrix permits nothing, even for valid indexes.
  EXPECT_FALSE(RuleMatrixAllows(static_cast<qeltUtilityNetworkRuleType>(6), 0, 0));
}

TEST(RulePermissionTables, KeepJunctionJunctionSymmetricAndCountTheirEntries) {
  // The totals count ordered pairs, so a permission that holds both ways between two different
  // types adds 2. The symmetric table has 13, an odd number, so at least one type must be
  // permitted with itself.
  const struct {
    qeltUtilityNetworkRuleType type;
    int32_t allowed;
  } tables[] = {{qeltUNRTJunctionJunctionConnectivity, 13},
                {qeltUNRTContainment, 78},
                {qeltUNRTAttachment, 12},
                {qeltUNRTJunctionEdgeConnectivity, 8},
                {qeltUNRTEdgeJunctionEdgeConnectivity, 4}};
  for (const auto& [type, allowed] : tables) {
    int32_t count = 0;
    for (int32_t first = 0; first < kRuleMatrixSize; ++first) {
      for (int32_t second = 0; second < kRuleMatrixSize; ++second) {
        // A permitted pair adds 1 and a refused one 0.
        count += RuleMatrixAllows(type, first, second);
        if (type == qeltUNRTJunctionJunctionConnectivity) {
          EXPECT_EQ(RuleMatrixAllows(type, first, second), RuleMatrixAllows(type, second, first));
        }
      }
    }
    // Changing a single permission shifts the total, so the number in the list above has to be
    // changed along with the matrix.
    EXPECT_EQ(count, allowed) << type;
  }
}

TEST(SystemTableDefinitions, HoldEachTableInItsGenerations) {
  // The first argument chooses the definitions: true for a utility network, false for a trace
  // network. The lower-case name on the next line finds its table too, so case doesn't matter in
  // the lookup.
  const BNMetadataTable* utility = FindMetadataTable(true, u"TraceConfigurations");
  const BNMetadataTable* trace = FindMetadataTable(false, u"traceconfigurations");
  ASSERT_TRUE(utility && trace);
  EXPECT_FALSE(utility->IsInGeneration(4));
  EXPECT_TRUE(utility->IsInGeneration(5));
  EXPECT_FALSE(trace->IsInGeneration(1));
  EXPECT_TRUE(trace->IsInGeneration(2));
  for (const TextView word : {u"PointErrors", u"LineErrors", u"PolygonErrors"}) {
    // Only the pointer is passed, without the length. That works because each view covers a whole
    // literal, which ends in a null character.
    const BNMetadataTable* errors = FindMetadataTable(true, word.data());
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->lastGeneration, 3);
    // Compares addresses, not contents. The index 7 ties the test to the order of
    // c_UNMetadataTables, so a definition inserted before that place makes this fail.
    EXPECT_EQ(errors->fields, c_UNMetadataTables[7].fields);  // one shared array
    EXPECT_EQ(errors->isFeature, 1);
  }
  EXPECT_EQ(FindMetadataTable(false, u"PolygonErrors"), nullptr);
  // The trace network's definition points to the same array, so an edit to those fields changes
  // both kinds of network.
  EXPECT_EQ(FindMetadataTable(false, u"LineErrors")->fields, c_UNMetadataTables[7].fields);
  EXPECT_EQ(FindMetadataTable(true, u"SystemJunctions")->lastValue, 1);
  EXPECT_EQ(FindMetadataTable(true, u"Rules")->lastValue, 0);
}

TEST(SystemTableDefinitions, GiveTheAssociationFieldsOfEachKind) {
  // Joins the names of the fields present in a generation, each followed by a space, which is why
  // the expected text below ends with one.
  const auto names = [](const BNMetadataTable& table, int32_t generation) {
    String list;
    for (const BNMetadataField& field : table.Fields()) {
      if (field.IsInGeneration(generation)) list += String(field.name) + u" ";
    }
    return list;
  };
  const BNMetadataTable& utility = *FindMetadataTable(true, u"Associations");
  const BNMetadataTable& trace = *FindMetadataTable(false, u"Associations");
  // fieldCount covers the fields of all generations. The 17 names listed below for generation 4
  // are therefore the whole array.
  EXPECT_EQ(utility.fieldCount, 17);
  EXPECT_EQ(trace.fieldCount, 13);
  EXPECT_EQ(names(utility, 4),
            u"OBJECTID FROMNETWORKSOURCEID FROMGLOBALID FROMTERMINALID TONETWORKSOURCEID "
            u"TOGLOBALID TOTERMINALID ASSOCIATIONTYPE ISCONTENTVISIBLE PERCENTALONG STATUS "
            u"ERRORCODE ERRORMESSAGE CREATIONDATE CREATOR LASTUPDATE UPDATEDBY ");
  // STATUS is in the list for generation 4 but not for 3, so a field can join a table in a later
  // generation.
  EXPECT_EQ(names(utility, 3).find(u"STATUS"), String::npos);
  EXPECT_EQ(names(trace, 3).find(u"STATUS"), String::npos);
  // Counting from 0, index 12 is ERRORMESSAGE, the thirteenth name in the list above.
  EXPECT_EQ(utility.Fields()[12].length, 512);
  EXPECT_EQ(utility.Fields()[12].fieldType, qeltFieldTypeString);
}

}  // namespace
}  // namespace morvath
