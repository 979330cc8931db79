// The description of a join between a table and one keyset of a workspace's keyset table, which a
// table that answers IKeysetSearch carries out.

#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

// An id together with the provider it belongs to. Before Init the id is -1, a value that Init
// refuses, so a negative id means that the reference was never initialised.
class KeysetReference final : public Implements<IKeysetReference> {
 public:
  HRESULT Init(int32_t keysetId, IKeysetProvider* provider) override {
    // Both checks come before either assignment, so a refused call leaves the earlier id and
    // provider as a matching pair. Zero is a valid id.
    if (!provider) return E_POINTER;
    if (keysetId < 0) return E_INVALIDARG;
    keysetId_ = keysetId;
    provider_ = provider;
    return S_OK;
  }

  HRESULT get_KeysetID(int32_t* id) override { return Answer(id, keysetId_); }
  HRESULT get_Provider(IKeysetProvider** provider) override { return Answer(provider, provider_); }

 private:
  int32_t keysetId_ = -1;
  IKeysetProviderPtr provider_;
};

// Holds the four parts of the join and runs no query itself. The members are set together in Init
// and have no setters, so a reader sees parts that came from the same call.
class KeysetJoin final : public Implements<IKeysetJoin> {
 public:
  HRESULT Init(IKeysetReference* keyset, TextView keyColumn, TextView qualifiedTableName,
               TextView joinField) override {
    if (!keyset) return E_POINTER;
    // Both columns of the join condition must be named. The table name is not checked and is
    // stored even when empty, so code that reads get_TableName must be ready for an empty name.
    if (keyColumn.empty() || joinField.empty()) return E_INVALIDARG;
    keyset_ = keyset;
    keyColumn_ = String(keyColumn);
    tableName_ = String(qualifiedTableName);
    joinField_ = String(joinField);
    return S_OK;
  }

  HRESULT get_Keyset(IKeysetReference** keyset) override { return Answer(keyset, keyset_); }
  HRESULT get_KeyColumn(BSTR* column) override { return Answer(column, keyColumn_); }
  HRESULT get_TableName(BSTR* name) override { return Answer(name, tableName_); }
  HRESULT get_JoinField(BSTR* field) override { return Answer(field, joinField_); }

 private:
  IKeysetReferencePtr keyset_;
  String keyColumn_;
  String tableName_;
  String joinField_;
};

const auto kReferenceRegistered = RegisterClass<KeysetReference>(kKeysetReferenceClass);
const auto kJoinRegistered = RegisterClass<KeysetJoin>(kKeysetJoinClass);

}  // namespace
}  // namespace morvath
