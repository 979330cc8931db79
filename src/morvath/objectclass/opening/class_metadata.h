#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class ClassCatalog;
class FdbClass;
class SystemRow;
struct ICursor;
struct IDEKivTable;
struct IFieldImpl;

/// The default domain and value that the field-information table gives a field.
struct FieldInfoDefault {
  String fieldName;
  String domainName;
  std::optional<std::variant<String, double>> value;
};

/// Gives `target` what the schema adds to `source`: its alias, model name, domain, flags, date
/// precision and default value. A field without a domain or a default keeps the target's.
void CopyFieldInfo(IFieldImpl& source, IFieldImpl& target);

/// Reads what the workspace's system tables or item catalog say about a class. The fields must be
/// in place. A storage module that has no class record opens a registered class with
/// `ReadObjectClassMetadata`, for a feature class `ReadFeatureClassMetadata`, and then
/// `ReadObjectClassFieldInfo`; each serves both schema forms.
class ClassMetadata {
 public:
  explicit ClassMetadata(FdbClass& owner) : owner_(owner) {}

  /// The class's id, names, class ids, subtype field and catalog definition, and its relationship
  /// classes. An empty name is the class's own; one that is not registered is kErrorItemNotFound.
  HRESULT ReadObjectClassMetadata(bool skipRelationshipClasses, TextView name = {});
  /// Applies a row of the older table of object classes.
  HRESULT SetObjectClassMetadata(const VARIANT& id, const VARIANT& aliasName,
                                 const VARIANT& modelName, const VARIANT& classId,
                                 const VARIANT& extensionClassId,
                                 const VARIANT& extensionProperties, const VARIANT& subtypeField);
  /// The feature type, and in the older tables the network and topology; S_FALSE without a record.
  HRESULT ReadFeatureClassMetadata();
  HRESULT ReadRasterMetadata();

  /// Gives the fields their aliases, domains, defaults and flags.
  HRESULT ReadObjectClassFieldInfo();
  /// For the table of a relationship class, which only has high-precision dates to learn of.
  /// S_FALSE in the older tables.
  HRESULT ReadRelationshipClassFieldInfo();

  /// Takes over the settings of the catalog definition, when there is one.
  HRESULT CachePropertiesFromDataElement();
  /// Finds the tracked and the filtered fields again, after the fields or the settings changed.
  HRESULT CacheTrackingAndFilteringMetadata();

  /// Refuses a class with ids or fields that the compressed form can't hold.
  HRESULT CheckCanCompressTable() const;
  /// Frees the default records of the fields, so that a read starts from none.
  void ReleaseFieldInfoDefaults() { std::vector<FieldInfoDefault>().swap(fieldInfoDefaults); }
  /// Keeps the default that a field's record in the field-information table has been given, so
  /// that the defaults read again later are those stored. A null value leaves the field none.
  void NoteFieldInfoDefault(TextView fieldName, const VARIANT& value);

  bool readingFailed = false;
  bool isRasterDataset = false;
  bool isRasterCatalog = false;
  VARIANT_BOOL isValidateErrorClass = VARIANT_FALSE;
  bool fieldFilteringEnabled = false;
  std::vector<int32_t> editorTrackingFields;
  std::vector<int32_t> filteredFields;
  std::vector<FieldInfoDefault> fieldInfoDefaults;

 private:
  /// Passes a result on, and notes a failure in `readingFailed`.
  HRESULT Noted(HRESULT result);
  /// The class's rows of one of the older tables, which has the class's id in `idColumn`.
  HRESULT QueryOwnRows(TextView table, TextView idColumn, const std::vector<String>& columns,
                       ICursor** rows);

  HRESULT ReadObjectClassesRow(TextView name);
  HRESULT ReadObjectClassMetadataEx(TextView name);
  HRESULT CheckIsValidationErrorTable();
  HRESULT CheckDefinitionIsSupported(IUnknown* definition) const;
  HRESULT ReadTablePart(IDEKivTable& definition);
  HRESULT SetClassIds(TextView classId, TextView extensionClassId);
  HRESULT SetSubtypeField(TextView name);
  HRESULT ReadControllers(const ClassCatalog& catalog);

  HRESULT ReadFeatureClassMetadataEx();
  HRESULT ReadRasterMetadataEx();
  HRESULT ReadEditorTrackingMetadata();
  HRESULT ReadFieldFilteringMetadata();

  HRESULT ReadObjectClassFieldInfoEx();
  HRESULT ApplyFieldInfoRow(const SystemRow& row, IFieldImpl& field);
  HRESULT ApplyDefaultSubtypeCode();

  FdbClass& owner_;
};

}  // namespace morvath
