#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IAttachmentManager;
struct IRelationshipClass;
struct ITable;

/// Files kept with the rows of a table, in a second table related to it.
struct ITableAttachments : IUnknown {
  static constexpr GUID kId = "{DB9481D8-C526-4CB6-8190-01E8F9F1B7CC}"_guid;

  virtual HRESULT get_HasAttachments(VARIANT_BOOL* hasAttachments) = 0;
  virtual HRESULT get_AttachmentManager(IAttachmentManager** manager) = 0;
  virtual HRESULT AddAttachments() = 0;
  virtual HRESULT DeleteAttachments() = 0;
};
using ITableAttachmentsPtr = ComPtr<ITableAttachments>;

struct ITableAttachmentsImpl : IUnknown {
  static constexpr GUID kId = "{CCFE288B-E364-4306-A498-6321EFB52887}"_guid;

  virtual HRESULT UpgradeAttachments() = 0;
};
using ITableAttachmentsImplPtr = ComPtr<ITableAttachmentsImpl>;

struct ITableAttachmentCpp : IUnknown {
  static constexpr GUID kId = "{01D0E4ED-5DEB-47DA-8994-ACC36D514424}"_guid;

  virtual HRESULT DowngradeAttachments() = 0;
};
using ITableAttachmentCppPtr = ComPtr<ITableAttachmentCpp>;

/// Answered by the table that holds the attachments.
struct IAttachmentsTableImpl : IUnknown {
  static constexpr GUID kId = "{2D82268C-15C4-42CC-806C-FB84C918007A}"_guid;

  virtual HRESULT UpgradeAttachmentsTableDefinition() = 0;
  virtual HRESULT DowngradeAttachmentsTableDefinition() = 0;
};
using IAttachmentsTableImplPtr = ComPtr<IAttachmentsTableImpl>;

/// Reaches the attachments of one table.
struct IAttachmentManager : IUnknown {
  static constexpr GUID kId = "{52067577-796D-421A-8502-8F10D4EBD1FE}"_guid;

  virtual HRESULT get_AttachmentTable(ITable** table) = 0;
  virtual HRESULT get_AttachmentRelationshipClass(IRelationshipClass** relationshipClass) = 0;
};
using IAttachmentManagerPtr = ComPtr<IAttachmentManager>;

struct IAttachmentManagerImpl : IUnknown {
  static constexpr GUID kId = "{912D2FA1-E8AC-4A19-8D79-6EEAB3D29E30}"_guid;

  virtual HRESULT BindToTable(ITable* table) = 0;
  /// Creates, or deletes, the attachment table and its relationship class.
  virtual HRESULT AddAttachmentsToTable(ITable* table) = 0;
  virtual HRESULT DeleteAttachmentsOfTable(ITable* table) = 0;
};
using IAttachmentManagerImplPtr = ComPtr<IAttachmentManagerImpl>;

struct IAttachmentManagerUpgrade : IUnknown {
  static constexpr GUID kId = "{1693F335-B000-4E70-ADC0-2E0B30E4F443}"_guid;

  virtual HRESULT Upgrade() = 0;
  virtual HRESULT Downgrade() = 0;
};
using IAttachmentManagerUpgradePtr = ComPtr<IAttachmentManagerUpgrade>;

}  // namespace morvath
