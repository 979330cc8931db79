// How an in-memory workspace saves itself, with every dataset it holds, to a stream, and comes
// back from one into its factory's cache.

#include <array>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/classes/in_memory_class.h"
#include "morvath/model/values/uid.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

// Stream versions by document version: none before 2, then 1.
constexpr std::array<int16_t, 3> kSaveVersions = {-1, -1, 1};
constexpr int16_t kNewestVersion = 1;
// What the stream grows by, for each row of a class that saves its rows.
constexpr uint64_t kBytesForEachRow = 256;

/// The text of the class id that the factory's UID gives.
HRESULT FactoryClassText(IWorkspaceFactory* factory, String& text) {
  IUIDPtr classId;
  RETURN_IF_FAILED(factory->GetClassID(&classId));
  if (!classId) return E_UNEXPECTED;
  Variant value;
  RETURN_IF_FAILED(classId->get_Value(&value));
  text = TextOf(value);
  return S_OK;
}

/// The factory of that class id, or null when the text names none that can be made.
IWorkspaceFactoryPtr FactoryNamed(const String& text) {
  GUID classId{};
  if (FAILED(QELT_CLSIDFromString(text, &classId))) return nullptr;
  return IWorkspaceFactoryPtr(CreateObject<IWorkspaceFactory2>(classId));
}

bool SupportedAt(IUnknown* dataset, int32_t documentVersion) {
  const IDocumentVersionSupportGENPtr support(dataset);
  VARIANT_BOOL supported = VARIANT_TRUE;
  return support &&
         SUCCEEDED(support->IsSupportedAtVersion(static_cast<qeltPallyxVersion>(documentVersion),
                                                 &supported)) &&
         supported == VARIANT_TRUE;
}

}  // namespace

HRESULT InMemoryWorkspaceBase::IsSupportedAtVersion(qeltPallyxVersion version,
                                                    VARIANT_BOOL* supported) {
  return Answer(supported, static_cast<int32_t>(version) >= 2);
}

HRESULT InMemoryWorkspaceBase::ConvertToSupportedObject(qeltPallyxVersion, IUnknown** substitute) {
  return NotImplemented(substitute);
}

HRESULT InMemoryWorkspaceBase::GetSizeMax(uint64_t* size) { return Answer(size, uint64_t{2}); }

HRESULT InMemoryWorkspaceBase::Save(IStream* stream, bool clearDirty) {
  if (!stream) return E_POINTER;
  const int16_t version =
      PumStreamGetSaveVersion(PumStreamGetDocumentVersion(stream), kSaveVersions);
  if (version == -1) return S_FALSE;
  // The factory may be gone while the workspace lives on: its class id is kept.
  if (const IWorkspaceFactoryPtr factory = factory_.Get(); factory) {
    RETURN_IF_FAILED(FactoryClassText(factory, factoryClass_));
  }
  if (factoryClass_.empty()) return E_UNEXPECTED;  // nothing could open the workspace again
  RETURN_IF_FAILED(StreamWriter(stream, clearDirty).Write(version, factoryClass_).Result());
  return SaveWorkspace(stream, clearDirty);
}

HRESULT InMemoryWorkspaceBase::SaveWorkspace(IStream* stream, bool clearDirty) {
  StreamWriter out(stream, clearDirty);
  out.Write(name_, pathName_, uniqueName_, properties_);
  RETURN_IF_FAILED(out.Result());
  const int32_t documentVersion = PumStreamGetDocumentVersion(stream);
  std::vector<std::pair<String, ITablePtr>> saved;
  int64_t rows = 0;
  for (const auto& [name, table] : datasets_) {
    if (!SupportedAt(table, documentVersion)) continue;
    saved.emplace_back(name, table);
    if (FlagOf(IInMemoryClassImplPtr(table), &IInMemoryClassImpl::get_SaveRowsOnPersist)) {
      int64_t count = 0;
      if (SUCCEEDED(table->RowCount(nullptr, &count))) rows += count;
    }
  }
  RETURN_IF_FAILED(out.Write(static_cast<int32_t>(saved.size())).Result());

  // A stream that grows is grown once for the rows to come, and cut back to what was written.
  uint64_t position = 0;
  STATSTG status{};
  const bool atEnd = SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &position)) &&
                     SUCCEEDED(stream->Stat(&status)) && position == status.cbSize;
  if (atEnd && rows > 0) stream->SetSize(status.cbSize + kBytesForEachRow * rows);

  for (const auto& [name, table] : saved) {
    RETURN_IF_FAILED(out.Write(name, IUnknownPtr(table)).Result());
  }
  if (atEnd && rows > 0 && SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &position))) {
    stream->SetSize(position);
  }
  if (clearDirty) dirty_ = false;
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  StreamReader in(stream);
  int16_t version = 0;
  RETURN_IF_FAILED(in.Read(version).Result());
  if (version > kNewestVersion) return E_FAIL;
  String factoryClass;
  RETURN_IF_FAILED(in.Read(factoryClass).Result());
  RETURN_IF_FAILED(LoadWorkspace(FactoryNamed(factoryClass), stream));
  factoryClass_ = factoryClass;
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::LoadWorkspace(IWorkspaceFactory* factory, IStream* stream) {
  // The factory keeps the workspace, and a name in its cache is all that opens it again.
  const IInMemoryWorkspaceFactoryImplPtr cache(factory);
  if (!cache) return E_UNEXPECTED;
  factory_ = WeakPtr<IWorkspaceFactory>(factory);
  StreamReader in(stream);
  IPropertySetPtr properties;
  RETURN_IF_FAILED(in.Read(name_, pathName_, uniqueName_, properties).Result());
  properties_ = properties;

  IWorkspacePtr open;
  RETURN_IF_FAILED(cache->OpenFromName(uniqueName_, &open));
  if (open) {
    BString fresh;
    RETURN_IF_FAILED(cache->get_UniqueName(&fresh));
    RETURN_IF_FAILED(TakeIdentity(fresh.View(), factory));
  }
  RETURN_IF_FAILED(cache->AddToCache(this));

  int32_t count = 0;
  RETURN_IF_FAILED(in.Read(count).Result());
  for (int32_t i = 0; i < count; ++i) {
    String name;
    ITablePtr table;
    RETURN_IF_FAILED(in.Read(name, table).Result());
    if (!table) return E_FAIL;
    if (const IInMemoryClassImplPtr inMemory(table); inMemory) {
      RETURN_IF_FAILED(inMemory->putref_Workspace(this));
    }
    RETURN_IF_FAILED(RegisterTable(name, table));
  }
  dirty_ = false;
  return S_OK;
}

}  // namespace morvath
