/*
 * Keeps the texts and the workspace name that make up a dataset's name, and carries them to and
 * from a stream. Load reads back just what Save wrote, a version number and then the fields in the
 * same order, so the two must change together. A field added to the class also belongs in the
 * assignment, because the copy constructor goes through it.
 */
#include "morvath/core/names/dataset_name.h"

#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {

namespace {

constexpr int16_t kStreamVersion = 1;

}  // namespace

FdbDatasetName& FdbDatasetName::operator=(const FdbDatasetName& other) {
  name_ = other.name_;
  nameString_ = other.nameString_;
  category_ = other.category_;
  workspaceName_ = other.workspaceName_;
  return *this;
}

HRESULT FdbDatasetName::get_NameString(BSTR* text) { return Answer(text, nameString_); }

HRESULT FdbDatasetName::put_NameString(TextView text) {
  // Of the setters here, only this one refuses a null text; the old string then stays.
  if (text.IsNull()) return E_POINTER;
  nameString_ = text;
  return S_OK;
}

HRESULT FdbDatasetName::get_Name(BSTR* name) { return Answer(name, name_); }

HRESULT FdbDatasetName::put_Name(TextView name) {
  name_ = name;
  return S_OK;
}

HRESULT FdbDatasetName::get_Category(BSTR* category) { return Answer(category, category_); }

HRESULT FdbDatasetName::put_Category(TextView category) {
  category_ = category;
  return S_OK;
}

HRESULT FdbDatasetName::get_WorkspaceName(IWorkspaceName** name) {
  return Answer(name, workspaceName_);
}

HRESULT FdbDatasetName::putref_WorkspaceName(IWorkspaceName* name) {
  workspaceName_ = name;
  return S_OK;
}

HRESULT FdbDatasetName::get_SubsetNames(IEnumDatasetName** names) { return ClearOut(names); }

HRESULT FdbDatasetName::Load(IStream* stream) {
  StreamReader in(stream);
  in.ReadVersion(kStreamVersion);
  return in.Read(name_, nameString_, category_, workspaceName_).Result();
}

HRESULT FdbDatasetName::Save(IStream* stream, bool) {
  return StreamWriter(stream)
      .Write(kStreamVersion, name_, nameString_, category_, workspaceName_)
      .Result();
}

}  // namespace morvath
