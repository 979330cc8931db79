/*
 * Checks three paths through an asset record: its members written as JSON, its fields filled from
 * a JSON object, and its fields filled from a table row by way of a map from names to field
 * indexes. Writing goes through a real writer whose text is compared whole, and once through a
 * writer that refuses content, to show that its error code comes back. Reading reports the key
 * that failed in a second output, which the tests check together with the result code.
 */
#include <gtest/gtest.h>

#include <string>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/row.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/serialize/json/asset_mapping.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

/// A writer whose output has no more room.
class FullWriter final : public Implements<IJSONWriter> {
 public:
  // The output and formatting calls succeed, so a failure that a test sees can come only from a
  // call that adds content to the JSON.
  HRESULT WriteTo(IStream*) override { return S_OK; }
  HRESULT put_Formatted(VARIANT_BOOL) override { return S_OK; }
  HRESULT put_Indent(int32_t) override { return S_OK; }
  HRESULT StartObject(TextView) override { return E_OUTOFMEMORY; }
  HRESULT EndObject() override { return E_OUTOFMEMORY; }
  HRESULT StartArray(TextView) override { return E_OUTOFMEMORY; }
  HRESULT EndArray() override { return E_OUTOFMEMORY; }
  HRESULT WriteString(TextView, TextView) override { return E_OUTOFMEMORY; }
  HRESULT WriteBoolean(TextView, VARIANT_BOOL) override { return E_OUTOFMEMORY; }
  HRESULT WriteInteger(TextView, int32_t) override { return E_OUTOFMEMORY; }
  HRESULT WriteInt64(TextView, int64_t) override { return E_OUTOFMEMORY; }
  HRESULT WriteDouble(TextView, double) override { return E_OUTOFMEMORY; }
  HRESULT WriteDate(TextView, DATE, VARIANT_BOOL) override { return E_OUTOFMEMORY; }
  HRESULT WriteNull(TextView) override { return E_OUTOFMEMORY; }
  HRESULT WriteVariant(TextView, const VARIANT&) override { return E_OUTOFMEMORY; }
  HRESULT WriteNumbers(TextView, std::span<const double>, int32_t) override {
    return E_OUTOFMEMORY;
  }
};

// SerializeJSON adds members to an object that is already open, so the braces are written here.
// get_Utf8 gives a view, which is copied into a string so that the result does not depend on the
// writer, which goes out of scope on return.
std::string Written(const AssetMapping& asset) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  EXPECT_OK(writer->StartObject(u""));
  EXPECT_OK(asset.SerializeJSON(writer));
  EXPECT_OK(writer->EndObject());
  std::string_view text;
  EXPECT_OK(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  return std::string(text);
}

TEST(AssetMapping, WritesFlagsByNameAndKnownStatusesAsText) {
  AssetMapping asset;
  // Unset texts and ids are left out, while the flags, the status and the numbers are written even
  // when empty or 0.
  EXPECT_EQ(Written(asset),
            R"({"flags":[],"conversionStatus":"SUBMITTED","size":0,"complexity":0,"seqNo":0})");
  asset.assetName = BString(u"model.glb");
  // The bit 64 has no name and is dropped without an error, so two of the three bits come out. The
  // status 7 has no text either, but it is written as the number itself.
  asset.flags = AssetMapping::F_DERIVED | AssetMapping::F_PART | 64;
  asset.conversionStatus = 7;
  asset.seqNo = 3;
  EXPECT_EQ(Written(asset),
            R"({"assetName":"model.glb","flags":["DERIVED","PART"],"conversionStatus":7,)"
            R"("size":0,"complexity":0,"seqNo":3})");

  // The writer's code must come back unchanged, not replaced by a general failure.
  EXPECT_EQ(asset.SerializeJSON(MakeObject<FullWriter>()), E_OUTOFMEMORY);
}

TEST(AssetMapping, ReadsRequiredKeysAndNamesTheOneThatFailed) {
  const auto parse = [](TextView json) {
    const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
    EXPECT_OK(object->ParseString(json));
    return object;
  };
  AssetMapping asset;
  String failed;
  // The global id is given without braces and is stored with them. Of the three flags only "GCS"
  // counts: "derived" differs in case from the name that is written, and 3 is not a text, yet
  // neither makes the read fail.
  ASSERT_OK(asset.DeserializeJSON(parse(uR"({"globalID": "C0A80001-0000-0000-0000-000000000001",
                 "parentGlobalId": "{C0A80001-0000-0000-0000-000000000002}",
                 "assetName": "a", "assetHash": "h", "flags": ["derived", "GCS", 3]})"),
                                  failed));
  EXPECT_EQ(TextView(asset.globalId), u"{C0A80001-0000-0000-0000-000000000001}");
  EXPECT_EQ(asset.flags, AssetMapping::F_GCS);

  EXPECT_TRUE(FAILED(asset.DeserializeJSON(parse(uR"({"globalID": "nope"})"), failed)));
  EXPECT_EQ(failed, u"globalID");
  // Both ids parse this time, so the read gets as far as the absent "assetName" and names that key
  // instead.
  EXPECT_EQ(asset.DeserializeJSON(parse(uR"({"globalID": "{C0A80001-0000-0000-0000-000000000001}",
                           "parentGlobalId": "{C0A80001-0000-0000-0000-000000000002}"})"),
                                  failed),
            E_FAIL);
  EXPECT_EQ(failed, u"assetName");
}

TEST(AssetMapping, TakesOnlyTheValuesThatTheMapPlaces) {
  // The map below refers to these fields by index: 1 is NAME, 2 is STATUS and 3 is SIZE.
  const auto table = MakeObject<StubClass>(MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeField(u"NAME", qeltFieldTypeString),
       MakeField(u"STATUS", qeltFieldTypeInteger), MakeField(u"SIZE", qeltFieldTypeInteger)}));
  table->stored = {{1, {1, u"model.glb", 0, 2048}}};
  AssetMapping asset;
  // These two values are set beforehand to show what a row leaves alone: a member that the map
  // does not name, and a status for which the row holds 0.
  asset.assetType = BString(u"kept");
  asset.conversionStatus = 2;
  // The map's keys are names of the asset's members, not of the table's fields, and match in any
  // case: "ASSETNAME" fills assetName from the field NAME at index 1.
  ASSERT_OK(
      asset.FromRow({{u"ASSETNAME", 1}, {u"conversionStatus", 2}, {u"size", 3}}, table->Fetch(1)));
  EXPECT_EQ(TextView(asset.assetName), u"model.glb");
  EXPECT_EQ(asset.conversionStatus, 2);  // a 0 in the row leaves it
  EXPECT_EQ(asset.size, 2048);
  // "assetType" and "globalID" are not in the map: nothing lands in them.
  EXPECT_EQ(TextView(asset.assetType), u"kept");
  EXPECT_TRUE(asset.globalId.IsNull());
}

}  // namespace
}  // namespace morvath
