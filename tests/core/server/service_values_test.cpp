/*
 * Checks small conversions that services rely on: failures into JSON responses, enumerations and
 * variants into texts, GUIDs into strings, and dataset names or IDs into layers and back. It also
 * covers the copying and comparing of item information. The JSON tests share the chain of errors
 * that ChainError builds up, so they have to clear or use up what is there before they can compare
 * a response.
 */
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/guid_strings.h"
#include "morvath/core/persistence/enum_texts.h"
#include "morvath/core/server/item_info.h"
#include "morvath/core/server/json_responses.h"
#include "morvath/core/server/service_layers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/dynamic_texts.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

// Gives the serializer a new JSON object and returns the response as text. With dynamicText the
// chained messages may appear in it.
std::string ResponseTo(HRESULT code, bool dynamicText = false) {
  Variant result;
  EXPECT_OK(SerializeJSONErrorResponse(code, dynamicText,
                                       CreateObject<IJSONObject>(kJSONObjectClass), &result));
  return ToUtf8(TextOf(ObjectOf<IJSONObject>(result), &IJSONObject::ToJSONString));
}

TEST(JsonResponses, CarryAChainedFailure) {
  // Clears what earlier code may have chained, which would otherwise turn up in the messages
  // below.
  TakeErrorText();
  EXPECT_EQ(ResponseTo(S_FALSE), R"({"success":true})");

  FdaCoreUtil::ChainError(E_FAIL, IUnknown::kId, u"Too \"high\"");
  FdaCoreUtil::ChainError(E_FAIL, IUnknown::kId, u"Rule 7");
  // Without dynamic text the chained message is held back but not used up, since the next call
  // still finds it.
  EXPECT_EQ(ResponseTo(E_FAIL).find("Rule 7"), std::string::npos);
  // The latest message comes first, and the quotes in the older one are escaped. The code is
  // E_FAIL, 0x80004005, as a signed decimal.
  EXPECT_EQ(
      ResponseTo(E_FAIL, true),
      R"({"success":false,"error":{"extendedCode":-2147467259,"message":"Rule 7, Too \"high\"","details":[]}})");
  EXPECT_EQ(TakeErrorText(), "");

  // A violated constraint shows its message even though dynamic text wasn't asked for.
  EXPECT_NE(ResponseTo(FdaCoreUtil::ChainError(kErrorConstraintViolated, IUnknown::kId, u"Rule 8"))
                .find("Rule 8"),
            std::string::npos);
}

TEST(JsonResponses, HideWhatTheDatabaseSaid) {
  // For a database error a general sentence replaces the chained text, even with dynamic text
  // turned on.
  const std::string response = ResponseTo(
      FdaCoreUtil::ChainError(kErrorDatabaseError, IUnknown::kId, u"secret_table"), true);
  EXPECT_EQ(response.find("secret"), std::string::npos);
  EXPECT_NE(response.find("A database error was encountered."), std::string::npos);
}

TEST(JsonResponses, AreIndented) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  ASSERT_OK(object->AddInteger(u"a", 1));
  EXPECT_TRUE(ConvertJsonToString(object, 3).starts_with(u"{\n   \"a\""));
}

TEST(EnumTexts, FallBackOnTheirDefaults) {
  EXPECT_EQ(FieldTypeToString(qeltFieldTypeBigInteger), u"qeltFieldTypeBigInteger");
  // A value without a text falls back on the small integer, and a text without a value does the
  // same. Field types are matched by exact case, so "qeltfieldtypedouble" isn't found, whereas
  // version access ignores case.
  EXPECT_EQ(FieldTypeToString(qeltFieldTypeUnknown), u"qeltFieldTypeSmallInteger");
  EXPECT_EQ(StringToFieldType(u"qeltFieldTypeTimestampOffset"), qeltFieldTypeTimestampOffset);
  EXPECT_EQ(StringToFieldType(u"qeltfieldtypedouble"), qeltFieldTypeSmallInteger);
  EXPECT_EQ(StringToVersionAccess(u"QELTVERSIONACCESSHIDDEN"), qeltVersionAccessHidden);
  EXPECT_EQ(TextView(VersionAccessToString(qeltVersionAccess{7})), u"qeltVersionAccessPublic");
  EXPECT_EQ(GetTimeStringFormatEnum(u"yyyy-mm-dd"), 10);
  EXPECT_EQ(GetTimeStringFormatEnum(u"YYYY-MM-DD hh:mm"), 1);

  // A double is printed with six decimals. A boolean isn't converted, and the text keeps what it
  // held before.
  const std::pair<Variant, String> values[] = {
      {int64_t{-5}, u"-5"}, {0.1, u"0.100000"}, {u"x", u"x"}, {true, u"as it was"}};
  for (const auto& [value, expected] : values) {
    String text = u"as it was";
    GetStringFromVariant(value, text);
    EXPECT_EQ(text, expected);
  }
  std::string printed;
  SafePrintf(printed, "%d-%s", 7, "x");
  EXPECT_EQ(printed, "7-x");
}

TEST(GuidStrings, AreNewAndValid) {
  // Room for 36 characters, two braces and the terminating null.
  char16_t braced[39];
  String bare;
  ASSERT_OK(CreateGuidString(braced));
  ASSERT_OK(CoCreateGuidNoBraces(bare));
  EXPECT_EQ(bare.size(), 36u);
  EXPECT_FALSE(Contains(braced, bare));

  // Braces are optional but must come in a pair, so a single closing brace makes the text invalid,
  // as does a missing first digit.
  const std::pair<String, bool> cases[] = {
      {braced, true}, {ToLower(bare), true}, {bare.Mid(1), false}, {bare + u'}', false}};
  for (const auto& [text, expected] : cases) {
    VARIANT_BOOL valid = VARIANT_FALSE;
    ASSERT_OK(IsValidGuid(text, &valid));
    EXPECT_EQ(valid != 0, expected) << text;
  }
}

TEST(ServiceLayers, MapNamesAndIdsToLayers) {
  // One map goes from names to layers, the other from dataset IDs, written as text, to layers.
  // "Rivers" has its layer as a text and not as a number, so it isn't found in either direction.
  const IPropertySetPtr service =
      MakePropertySet({{u"featureclassNameServiceLayerIdMap",
                        MakePropertySet({{u"Roads", 3}, {u"Streets", 3}, {u"Rivers", u"4"}})},
                       {u"datasetIdServiceLayerIdMap", MakePropertySet({{u"-5", 9}})}});
  int32_t layer = 0;
  // Just the last part of a qualified name is looked up.
  ASSERT_OK(GetLayerIDByDatasetName(service, u"town.gis.Streets", &layer));
  EXPECT_EQ(layer, 3);
  ASSERT_OK(GetLayerIDByDatasetID(service, -5, &layer));
  EXPECT_EQ(layer, 9);
  EXPECT_EQ(GetLayerIDByDatasetName(service, u"Rivers", &layer), kErrorDatasetNotFound);
  EXPECT_EQ(GetLayerIDByDatasetName(nullptr, u"Roads", &layer), kErrorPropertyNotFound);
  // A failed lookup sets the layer to -1, so the 9 found before doesn't remain.
  EXPECT_EQ(layer, -1);

  BString name;
  ASSERT_OK(GetDatasetNameByLayerID(service, 3, &name));
  // "Roads" and "Streets" share layer 3, and the answer is the first one listed.
  EXPECT_EQ(name, u"Roads");
  EXPECT_EQ(GetDatasetNameByLayerID(service, 4, &name), kErrorItemNotFound);
}

TEST(ItemInfo, CopiesOwnTheirTextsAndIgnoreCase) {
  CItemInfoValue item, shouting;
  // The sources are destroyed at the end of this block, so copies that merely shared their strings
  // would point to freed memory in the checks below.
  CIndexingTargetInfo target;
  {
    CItemInfoValue source;
    // Detach passes the string to the item, which has to free it from then on.
    source.trailingTexts[11] = BString(u"Roads").Detach();
    item = source;
    CIndexingTargetInfo first;
    first.text9 = BString(u"Roads").Detach();
    target = CIndexingTargetInfo(&first);
  }
  EXPECT_NE(item, shouting);
  shouting.trailingTexts[11] = BString(u"ROADS").Detach();
  EXPECT_EQ(item, shouting);
  shouting.numbers[5] = 1;
  EXPECT_NE(item, shouting);

  EXPECT_EQ(TextView(target.text9), u"Roads");
  // Nothing has set this value, so -1 is what a target starts with, and copying keeps it.
  EXPECT_EQ(target.values[3], -1);
  EXPECT_NE(target, CIndexingTargetInfo());
}

}  // namespace
}  // namespace morvath
