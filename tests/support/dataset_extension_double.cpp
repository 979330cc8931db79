/*
 * Registers a scripted workspace extension under a class id, so that creating that class yields an
 * object whose answers the test chooses. Each call of the registered factory makes a new
 * DatasetExtension, and all of them share one script. With its script function empty, a check says
 * yes, a notice is accepted and the list of names stays null. Creating a dataset, filling a data
 * element and looking datasets up return E_NOTIMPL whatever the script holds.
 */
#include "support/dataset_extension_double.h"

#include <utility>

#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

// An enumerator of one element: the first Next gives the type with S_OK, and later calls give
// S_FALSE and leave the out parameter as it was, until Reset.
class OneType final : public Implements<IEnumDatasetType> {
 public:
  explicit OneType(qeltDatasetType type) : type_(type) {}

  HRESULT Next(qeltDatasetType* type) override {
    if (done_) return S_FALSE;
    done_ = true;
    *type = type_;
    return S_OK;
  }
  HRESULT Reset() override {
    done_ = false;
    return S_OK;
  }

 private:
  qeltDatasetType type_;
  bool done_ = false;
};

class DatasetExtension final
    : public Implements<IWorkspaceExtension, IDatasetTypeExtension, IExtensionDatasetContainer,
                        IWorkspaceDatasetExtension> {
 public:
  explicit DatasetExtension(std::shared_ptr<const DatasetExtensionScript> script)
      : script_(std::move(script)) {}

  HRESULT get_Name(BSTR* name) override { return ClearOut(name); }
  HRESULT get_GUID(IUID** classId) override { return ClearOut(classId); }
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR** names) override {
    return ClearOut(names);
  }
  HRESULT get_DataDictionaryTableNames(IEnumBSTR** names) override { return ClearOut(names); }

  HRESULT CreateDataElement(qeltDatasetType, IDataElement**) override { return E_NOTIMPL; }
  HRESULT FillDataElement(IDataset*, IDataElement*) override { return E_NOTIMPL; }
  // Compares with the same script type that get_DatasetTypes lists, so the two answers can't
  // disagree.
  HRESULT get_ServesDatasetType(qeltDatasetType type, VARIANT_BOOL* serves) override {
    return Answer(serves, type == script_->type);
  }
  HRESULT DeleteDataset(TextView, qeltDatasetType) override { return E_NOTIMPL; }
  HRESULT GetDatasetName(IDataElement*, IDatasetName**) override { return E_NOTIMPL; }

  HRESULT CreateDataset(IDEDataset*, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetByName(qeltDatasetType, TextView, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_DatasetTypes(IEnumDatasetType** types) override {
    return Answer(types, OneDatasetType(script_->type));
  }

  // Follows from whether the script has a maker: a yes here goes with a
  // CreateFeatureDatasetExtension that runs it, a no with one that returns E_NOTIMPL.
  HRESULT get_SuppliesFeatureDatasetExtension(VARIANT_BOOL* supplies) override {
    return Answer(supplies, static_cast<bool>(script_->featureDatasetExtension));
  }
  HRESULT CreateFeatureDatasetExtension(IFeatureDatasetExtension** extension) override {
    // Cleared before the script runs, so that the caller finds null when there is no maker or when
    // the maker fails without setting it.
    RETURN_IF_FAILED(ClearOut(extension));
    return script_->featureDatasetExtension ? script_->featureDatasetExtension(extension)
                                            : E_NOTIMPL;
  }
  HRESULT CanDeleteFeatureDataset(IFeatureDataset*, BSTR* reason, VARIANT_BOOL* can) override {
    RETURN_IF_FAILED(ClearOut(reason));
    return Answer(can, true);
  }
  // The only check whose script function can explain a refusal, as it is handed `reason`. It gets
  // the cleared string, so a script that sets none leaves it null.
  HRESULT CanDeleteDatasetByID(qeltDatasetType type, int32_t id, BSTR* reason,
                               VARIANT_BOOL* can) override {
    RETURN_IF_FAILED(ClearOut(reason));
    return script_->canDeleteById ? script_->canDeleteById(type, id, reason, can)
                                  : Answer(can, true);
  }
  // The script function isn't given `reason`, so a refusal by name comes without a text;
  // CanRenameDataset works the same way.
  HRESULT CanDeleteDataset(IName* name, BSTR* reason, VARIANT_BOOL* can) override {
    RETURN_IF_FAILED(ClearOut(reason));
    return script_->canDelete ? script_->canDelete(name, can) : Answer(can, true);
  }
  HRESULT CanRenameDataset(IName* name, BSTR* reason, VARIANT_BOOL* can) override {
    RETURN_IF_FAILED(ClearOut(reason));
    return script_->canRename ? script_->canRename(name, can) : Answer(can, true);
  }
  HRESULT CanAddSubtype(IFeatureClass*, VARIANT_BOOL* can) override { return Answer(can, true); }
  HRESULT CanDeleteSubtype(IFeatureClass*, VARIANT_BOOL* can) override { return Answer(can, true); }
  HRESULT OnTableOpened(ITable*) override { return S_OK; }
  // A failure code from the script goes back to the caller as the answer to the notice, which lets
  // a test see how the caller copes with it.
  HRESULT OnDeleteFeatureDataset(IFeatureDataset* dataset) override {
    return script_->featureDatasetDeleted ? script_->featureDatasetDeleted(dataset) : S_OK;
  }
  // Without a script function the result is S_OK with a null enumerator, not an empty one, so
  // callers must test the pointer too.
  HRESULT get_DatasetNamesIn(qeltDatasetType type, IDatasetName* featureDataset,
                             IEnumDatasetName** names) override {
    RETURN_IF_FAILED(ClearOut(names));
    return script_->namesIn ? script_->namesIn(type, featureDataset, names) : S_OK;
  }
  // Says no for each name, even one that the script's namesIn would list.
  HRESULT get_HasDataset(TextView, VARIANT_BOOL* exists) override { return ClearOut(exists); }
  HRESULT GetPrivateFeatureClassNames(IEnumDatasetName** classes,
                                      IEnumDatasetName** owners) override {
    RETURN_IF_FAILED(ClearOut(classes));
    return ClearOut(owners);
  }

 private:
  // Nothing from the script is cached here. A test that keeps its own non-const pointer to it can
  // therefore change the answers between calls.
  const std::shared_ptr<const DatasetExtensionScript> script_;
};

}  // namespace

IEnumDatasetTypePtr OneDatasetType(qeltDatasetType type) {
  return IEnumDatasetTypePtr(MakeObject<OneType>(type));
}

ClassRegistration RegisterDatasetExtension(const GUID& classId,
                                           std::shared_ptr<const DatasetExtensionScript> script) {
  // The lambda holds its own reference to the script, so the caller may drop its pointer once this
  // returns.
  return ClassRegistration(classId, [script](IUnknown* outer, const GUID& iid, void** object) {
    if (outer) return CLASS_E_NOAGGREGATION;
    // When the extension lacks the interface asked for, the failure of QueryInterface becomes the
    // result of the creation.
    return MakeObject<DatasetExtension>(script)->QueryInterface(iid, object);
  });
}

}  // namespace morvath
