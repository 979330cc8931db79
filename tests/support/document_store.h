/*
 * Keeps metadata documents in memory, so that tests can see what is read, stored and passed on for
 * synchronizing. The name alone is the key: datasets of different types that share a name share a
 * document.
 */
#pragma once

#include <map>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/platform/com/class_registry.h"
#include "support/mock_workspace.h"

namespace morvath {

/// A workspace that keeps one metadata document per dataset, and counts what it is asked.
class DocumentStore : public Implements<testing::NiceMock<MockWorkspace>, IWorkspaceMetadataImpl> {
 public:
  HRESULT get_Metadata(qeltDatasetType, TextView name, IPropertySet** metadata) override {
    // The lookup adds an empty entry for a new name, which the next line fills, so a later read
    // finds the same document.
    auto& document = documents[String(name)];
    if (!document) RETURN_IF_FAILED(CreateObject(kXmlPropertySetClass, &document));
    return Answer(metadata, document);
  }
  HRESULT put_Metadata(qeltDatasetType, TextView name, IPropertySet* metadata) override {
    ++stored;
    documents[String(name)] = metadata;
    return S_OK;
  }
  HRESULT Synchronize(qeltDatasetType, TextView, qeltMetadataSyncAction, int32_t) override {
    ++handedOn;
    return S_OK;
  }

  std::map<String, IPropertySetPtr> documents;
  int stored = 0;
  // Calls of Synchronize, which change no document.
  int handedOn = 0;
};

}  // namespace morvath
