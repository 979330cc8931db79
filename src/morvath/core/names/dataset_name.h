#pragma once

#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The base of the name objects of a storage module, which adds Open, get_Type and GetClassID.
class FdbDatasetName : public Implements<IName, IDatasetName, IPersistStream> {
 public:
  HRESULT get_NameString(BSTR* text) override;
  HRESULT put_NameString(TextView text) override;

  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(TextView name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT put_Category(TextView category) override;
  HRESULT get_WorkspaceName(IWorkspaceName** name) override;
  HRESULT putref_WorkspaceName(IWorkspaceName* name) override;
  HRESULT get_SubsetNames(IEnumDatasetName** names) override;

  /// A name always counts as changed.
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, bool clearDirty) override;
  /// Gives no size.
  HRESULT GetSizeMax(uint64_t*) override { return S_OK; }

 protected:
  FdbDatasetName() = default;
  // A copy is an object of its own, which shares the workspace name.
  FdbDatasetName(const FdbDatasetName& other) : Implements() { *this = other; }
  FdbDatasetName& operator=(const FdbDatasetName& other);

  String name_;
  String nameString_;
  String category_;
  IWorkspaceNamePtr workspaceName_;
};

}  // namespace morvath
