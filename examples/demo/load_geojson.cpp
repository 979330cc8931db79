// Loads a GeoJSON feature collection of one's own into a SQLite workspace, queries it, and writes
// it out again:
//
//     load_geojson file.geojson [folder]
//
// makes <folder>/collection.sqlite and <folder>/<name>.copy.geojson, and says which features and
// properties the reader left out.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/demo_steps.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/serialize/json/json_deserializer.h"

namespace morvath::demo {
namespace {

constexpr int64_t kProgressStep = 10000;
constexpr uintmax_t kLargeFile = uintmax_t{8} << 20;

IJSONObjectPtr ReadCollection(const std::filesystem::path& path) {
  if (std::filesystem::is_directory(path)) {
    throw std::runtime_error(path.string() + " is a folder, not a GeoJSON file");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("can't open " + path.string());
  // Reading a large file takes a while before there is anything else to say.
  if (const auto size = std::filesystem::file_size(path); size >= kLargeFile) {
    std::fprintf(stderr, "Reading %lld MB of GeoJSON\n", static_cast<long long>(size >> 20));
  }
  std::ostringstream text;
  text << file.rdbuf();
  const std::string bytes = text.str();
  // The reader takes the bytes as they are, and refuses those that are not UTF-8.
  const auto stream = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  if (bytes.size() > UINT32_MAX) throw std::runtime_error(path.string() + " is too large");
  Check(stream->ImportFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())),
        "ImportFromMemory");
  IJSONObjectPtr collection;
  HRESULT parsed = reader->ReadFrom(IStreamPtr(stream));
  if (SUCCEEDED(parsed)) parsed = reader->ReadObject(&collection);
  if (FAILED(parsed)) {
    throw std::runtime_error(path.string() + " is not JSON: " + ToUtf8(TakeErrorDescription()));
  }
  return collection;
}

/// What the file holds, as the reader will be judged against it.
struct Contents {
  int32_t features = 0;
  int32_t identified = 0;  ///< features with an "id"
  bool bounded = false;    ///< whether the collection has a "bbox"
  std::set<String> properties;
};

bool HasMember(IJSONObject* object, TextView name) {
  VARIANT_BOOL exists = VARIANT_FALSE;
  return SUCCEEDED(object->MemberExists(name, &exists)) && exists;
}

Contents ContentsOf(IJSONObject* collection, const std::filesystem::path& path) {
  IJSONArrayPtr features;
  if (collection->TryGetArray(u"features", &features) != S_OK || !features) {
    throw std::runtime_error(path.string() +
                             " is not a GeoJSON feature collection: it has no "
                             "array of \"features\"");
  }
  Contents contents;
  contents.bounded = HasMember(collection, u"bbox");
  Check(features->get_Count(&contents.features), "get_Count");
  for (int32_t i = 0; i < contents.features; ++i) {
    IJSONObjectPtr feature, properties;
    if (features->TryGetObject(i, &feature) != S_OK || !feature) continue;
    contents.identified += HasMember(feature, u"id");
    if (feature->TryGetObject(u"properties", &properties) != S_OK || !properties) continue;
    const int32_t count = ValueOf(properties, &IJSONObject::get_MemberCount, 0);
    for (int32_t member = 0; member < count; ++member) {
      BString name;
      Variant value;
      if (SUCCEEDED(properties->GetMemberAt(member, &name, &value))) {
        contents.properties.insert(String(TextView(name)));
      }
    }
  }
  return contents;
}

/// Why the reader refused the file. A value that its field refuses is reported under the field's
/// name.
std::string WhyUnreadable(const Contents& contents, HRESULT result) {
  const String description = TakeErrorDescription();
  if (description.empty()) {
    return ToUtf8(Format(u"it failed with 0x%08X", static_cast<uint32_t>(result)));
  }
  if (!contents.properties.contains(description)) return ToUtf8(description);
  return "the property \"" + ToUtf8(description) + "\" holds a value that its field can't hold";
}

/// The features that the reader kept, and the property behind each field that it renamed.
struct Features {
  IRecordSetPtr records;
  IPropertySetPtr renamed;
};

/// The property whose values the field of the record set holds.
String PropertyBehind(const Features& read, IField* field) {
  const String property = PropertyOf(read.renamed, NameOf(field)).AsString();
  return property.empty() ? NameOf(field) : property;
}

Features ReadFeatures(IJSONObject* collection, const Contents& contents,
                      const std::filesystem::path& path) {
  Features read;
  const HRESULT result = JSONDeserializerKivImpl::ToRecordSet(
      nullptr, collection, nullptr, MakePropertySet({{u"format", u"GeoJSON"}}), &read.records,
      &read.renamed);
  if (FAILED(result)) {
    throw std::runtime_error("the reader can't read " + path.string() + ": " +
                             WhyUnreadable(contents, result));
  }
  return read;
}

void SayWhatWasLeftOut(const Contents& contents, const Features& read) {
  const int64_t kept = ValueOf(read.records, &IRecordSet::get_Count, int64_t{0});
  if (kept < contents.features) {
    Say(
        Format(u"The reader left out %d of %d features: those without a geometry, or with one of "
               u"another kind than the first",
               contents.features - kept, contents.features));
  }
  // Property names are matched exactly, as JSON members are.
  std::set<String> fieldsRead;
  const IFieldsPtr fields = ObjectOf(read.records, &IRecordSet::get_Fields);
  const int32_t count = ValueOf(fields, &IFields::get_FieldCount, 0);
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    Check(fields->get_Field(i, &field), "get_Field");
    fieldsRead.insert(PropertyBehind(read, field));
  }
  String missing;
  for (const String& name : contents.properties) {
    if (fieldsRead.contains(name)) continue;
    missing += (missing.empty() ? u"" : u", ") + name;
  }
  if (!missing.empty()) {
    Say(u"The reader took the properties of the first feature with a geometry, and left out "
        u"those that it lacks: " +
        missing);
  }
  if (contents.identified > 0) {
    Say(
        Format(u"The reader left out the \"id\" of %d features: a feature's object id is its "
               u"place among the features, from 0, unless a property gives it",
               contents.identified));
  }
  if (contents.bounded) Say(u"The reader left out the collection's \"bbox\"");
}

/// The record set's fields under names that the workspace accepts.
IFieldsPtr FieldsFor(IWorkspace* workspace, const Features& read) {
  const auto checker = CreateObject<IFieldChecker>(kFieldCheckerClass);
  Check(checker->putref_ValidateWorkspace(workspace), "putref_ValidateWorkspace");
  IEnumFieldErrorPtr errors;
  IFieldsPtr fixed;
  const IFieldsPtr fields = ObjectOf(read.records, &IRecordSet::get_Fields);
  Check(checker->Validate(fields, &errors, &fixed), "Validate");
  const int32_t count = ValueOf(fields, &IFields::get_FieldCount, 0);
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field, stored;
    Check(fields->get_Field(i, &field), "get_Field");
    Check(fixed->get_Field(i, &stored), "get_Field");
    // The reader's own shape and object id take no property's values.
    const qeltFieldType type = ValueOf(field, &IField::get_Type, qeltFieldTypeOID);
    if (type == qeltFieldTypeGeometry || type == qeltFieldTypeOID) continue;
    if (const String property = PropertyBehind(read, field); property != NameOf(stored)) {
      Say(u"The property \"" + property + u"\" is stored as the field " + NameOf(stored));
    }
  }
  return fixed;
}

IFeatureClassPtr CreateClass(IWorkspace* workspace, IFields* fields) {
  String shapeField;
  const int32_t count = ValueOf(fields, &IFields::get_FieldCount, 0);
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    Check(fields->get_Field(i, &field), "get_Field");
    if (ValueOf(field, &IField::get_Type, qeltFieldTypeInteger) == qeltFieldTypeGeometry) {
      shapeField = NameOf(field);
    }
  }
  if (shapeField.empty()) throw std::runtime_error("the features have no geometry");
  IFeatureClassPtr features;
  Check(IFeatureWorkspacePtr(workspace)->CreateFeatureClass(
            u"Features", fields, MakeUID(kFeatureClass), nullptr, qeltFTSimple, shapeField, {},
            &features),
        "CreateFeatureClass");
  return features;
}

/// A value of the record set that goes to a field of the class, which may lie elsewhere.
struct FieldCopy {
  int32_t from, to;
  String name;
};

/// Pairs each field of the record set, under the name that `stored` gives it, with the class's
/// field of that name. The class makes its own object id and shape measures (such as Shape_Length),
/// and may place them elsewhere, so those of the record set are not copied.
std::vector<FieldCopy> FieldCopies(IFields* stored, IFeatureClass* features) {
  const IFieldsPtr target = ObjectOf(features, &IClass::get_Fields);
  std::vector<FieldCopy> copies;
  const int32_t count = ValueOf(stored, &IFields::get_FieldCount, 0);
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    Check(stored->get_Field(i, &field), "get_Field");
    int32_t to = -1;
    Check(target->FindField(NameOf(field), &to), "FindField");
    if (to < 0) continue;
    IFieldPtr targetField;
    Check(target->get_Field(to, &targetField), "get_Field");
    const bool isId = ValueOf(targetField, &IField::get_Type, qeltFieldTypeOID) == qeltFieldTypeOID;
    if (isId || !FlagOf(targetField, &IField::get_Editable)) continue;
    copies.push_back({i, to, NameOf(field)});
  }
  return copies;
}

/// Where the row's feature stands in the file. The reader gives each feature its position as its
/// object id, unless the file's own OBJECTID property gave it one.
String PlaceOf(IRow* row, const Features& read) {
  const IFieldsPtr fields = ObjectOf(read.records, &IRecordSet::get_Fields);
  const IFieldPtr idField = FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeOID));
  const int64_t id = ValueOf(row, &IRow::get_OID, int64_t{-1});
  if (PropertyBehind(read, idField) != NameOf(idField)) {
    return Format(u"the feature whose OBJECTID is %d", id);
  }
  return Format(u"feature %d of the file", id + 1);
}

/// Copies every row, field by field as `copies` pairs them, and shows how far it got.
void Load(const Features& read, const std::vector<FieldCopy>& copies, IFeatureClass* features) {
  IRecordSet* records = read.records;
  const int64_t total = ValueOf(records, &IRecordSet::get_Count, int64_t{0});
  IFeatureBufferPtr buffer;
  Check(features->CreateFeatureBuffer(&buffer), "CreateFeatureBuffer");
  IFeatureCursorPtr inserter;
  Check(features->Insert(VARIANT_TRUE, &inserter), "Insert");
  ICursorPtr cursor;
  Check(records->get_Cursor(VARIANT_TRUE, &cursor), "get_Cursor");
  int64_t loaded = 0;
  String refused;  // which feature stopped the load, and what the class refused of it
  const HRESULT copied = ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    for (const FieldCopy& copy : copies) {
      Variant value;
      RETURN_IF_FAILED(row->get_Value(copy.from, &value));
      if (const HRESULT put = buffer->put_Value(copy.to, value); FAILED(put)) {
        refused = Format(
            u"%s can't be loaded (0x%08X): the value of its \"%s\" doesn't fit the "
            u"field's type",
            TextView(PlaceOf(row, read)), static_cast<uint32_t>(put), TextView(copy.name));
        return put;
      }
    }
    Variant id;
    if (const HRESULT inserted = inserter->InsertFeature(buffer, &id); FAILED(inserted)) {
      refused = Format(u"%s can't be loaded (0x%08X): %s", TextView(PlaceOf(row, read)),
                       static_cast<uint32_t>(inserted), TextView(TakeErrorDescription()));
      return inserted;
    }
    if (++loaded % kProgressStep == 0) {
      std::fprintf(stderr, "\rLoaded %lld of %lld features", static_cast<long long>(loaded),
                   static_cast<long long>(total));
    }
    return S_OK;
  });
  if (loaded >= kProgressStep) std::fprintf(stderr, "\n");
  if (FAILED(copied) && !refused.empty()) throw std::runtime_error(ToUtf8(refused));
  Check(copied, "loading the features");
  Check(inserter->Flush(), "Flush");
}

/// The south-west quarter of the class's extent.
IEnvelopePtr SouthWestQuarter(IFeatureClass* features) {
  IEnvelopePtr extent;
  Check(IGeoDatasetPtr(features)->get_Extent(&extent), "get_Extent");
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  Check(extent->QueryCoords(&xMin, &yMin, &xMax, &yMax), "QueryCoords");
  return MakeEnvelope({xMin, yMin, (xMin + xMax) / 2, (yMin + yMax) / 2},
                      ObjectOf(IGeoDatasetPtr(features), &IGeoDataset::get_SpatialReference));
}

void Run(const std::filesystem::path& input, const std::filesystem::path& folder) {
  const IJSONObjectPtr collection = ReadCollection(input);
  const Contents contents = ContentsOf(collection, input);
  const Features read = ReadFeatures(collection, contents, input);
  const IRecordSetPtr& records = read.records;
  Say(Format(u"Read %d features from %s", ValueOf(records, &IRecordSet::get_Count, int64_t{0}),
             TextView(FromUtf8(input.string()))));
  SayWhatWasLeftOut(contents, read);

  const auto database = folder / "collection.sqlite";
  const IWorkspacePtr workspace = CreateWorkspace(database);
  const IFieldsPtr fields = FieldsFor(workspace, read);
  const IFeatureClassPtr features = CreateClass(workspace, fields);
  Load(read, FieldCopies(fields, features), features);
  int64_t stored = 0;
  Check(features->FeatureCount(nullptr, &stored), "FeatureCount");
  Say(Format(u"Loaded %d features into the feature class Features", stored));

  int64_t inQuarter = 0;
  Check(features->FeatureCount(MakeSpatialFilter(SouthWestQuarter(features)), &inQuarter),
        "FeatureCount");
  Say(Format(u"The south-west quarter of their extent holds %d of them", inQuarter));

  const auto copy = folder / (input.stem().string() + ".copy.geojson");
  const auto reference = ObjectOf(IGeoDatasetPtr(features), &IGeoDataset::get_SpatialReference);
  if (stored >= kProgressStep) {
    std::fprintf(stderr, "Writing %lld features as GeoJSON\n", static_cast<long long>(stored));
  }
  Say(Format(u"Wrote %d features to %s",
             WriteGeoJson(ITablePtr(features), nullptr, reference, copy),
             TextView(FromUtf8(copy.string()))));
  Say(u"The workspace is " + FromUtf8(database.string()));
}

}  // namespace
}  // namespace morvath::demo

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: load_geojson file.geojson [folder]\n");
    return 2;
  }
  try {
    const std::filesystem::path folder = argc > 2 ? argv[2] : ".";
    std::filesystem::create_directories(folder);
    morvath::demo::Run(argv[1], std::filesystem::absolute(folder));
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "load_geojson: %s\n", failure.what());
    return 1;
  }
}
