/*
 * Lets a test script a workspace and its factory call by call with gmock. A test sets actions and
 * expectations first, then passes the mock to the code under test as an ordinary interface
 * pointer. A method without an action returns gmock's default for a number, 0, which is S_OK, and
 * leaves its output arguments unwritten, so code that trusts the result may read an unset value.
 * Expectations are checked when the mock is destroyed, so a reference still held delays that
 * check. The lifetime token is the one real answer among the mocked ones.
 */
#pragma once

#include <gmock/gmock.h>

#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/weak_ptr.h"

namespace morvath {

/// A workspace of a storage module that does not exist here, with a dialect of the test's choosing.
class MockWorkspace : public Implements<IWorkspace, IFeatureWorkspace, ISQLSyntax3,
                                        IWorkspaceSchemaLockImpl, ILifetime> {
 public:
  // By COM convention the caller releases an interface it receives, so an action that hands one
  // out must add a reference for it.
  MOCK_METHOD(HRESULT, get_ConnectionProperties, (IPropertySet**), (override));
  MOCK_METHOD(HRESULT, get_WorkspaceFactory, (IWorkspaceFactory**), (override));
  MOCK_METHOD(HRESULT, get_Datasets, (qeltDatasetType, IEnumDataset**), (override));
  MOCK_METHOD(HRESULT, get_DatasetNames, (qeltDatasetType, IEnumDatasetName**), (override));
  MOCK_METHOD(HRESULT, get_PathName, (BSTR*), (override));
  MOCK_METHOD(HRESULT, get_Type, (qeltWorkspaceType*), (override));
  // The result code and the verdict are separate: "no" is S_OK with VARIANT_FALSE written, not a
  // failure code.
  MOCK_METHOD(HRESULT, IsDirectory, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, Exists, (VARIANT_BOOL*), (override));
  // An action that keeps the statement for later must copy the text, because a view does not own
  // its characters.
  MOCK_METHOD(HRESULT, ExecuteSQL, (TextView), (override));

  MOCK_METHOD(HRESULT, OpenTable, (TextView, ITable**), (override));
  // gmock counts arguments from zero, so an action writes the new table to argument 5; for
  // CreateFeatureClass the output is argument 7.
  MOCK_METHOD(HRESULT, CreateTable, (TextView, IFields*, IUID*, IUID*, TextView, ITable**),
              (override));
  MOCK_METHOD(HRESULT, OpenFeatureClass, (TextView, IFeatureClass**), (override));
  MOCK_METHOD(HRESULT, CreateFeatureClass,
              (TextView, IFields*, IUID*, IUID*, qeltFeatureType, TextView, TextView,
               IFeatureClass**),
              (override));
  MOCK_METHOD(HRESULT, OpenFeatureDataset, (TextView, IFeatureDataset**), (override));
  MOCK_METHOD(HRESULT, CreateFeatureDataset, (TextView, ISpatialReference*, IFeatureDataset**),
              (override));
  MOCK_METHOD(HRESULT, CreateQueryDef, (IQueryDef**), (override));
  MOCK_METHOD(HRESULT, OpenFeatureQuery, (TextView, IQueryDef*, IFeatureDataset**), (override));
  MOCK_METHOD(HRESULT, OpenRelationshipClass, (TextView, IRelationshipClass**), (override));
  // The output is argument 14. These fifteen parameters are also the most that MOCK_METHOD
  // accepts, so the signature cannot grow by another one.
  MOCK_METHOD(HRESULT, CreateRelationshipClass,
              (TextView, IObjectClass*, IObjectClass*, TextView, TextView, qeltRelCardinality,
               qeltRelNotification, VARIANT_BOOL, VARIANT_BOOL, IFields*, TextView, TextView,
               TextView, TextView, IRelationshipClass**),
              (override));
  MOCK_METHOD(HRESULT, OpenRelationshipQuery,
              (IRelationshipClass*, VARIANT_BOOL, IQueryFilter*, ISelectionSet*, TextView,
               ITable**),
              (override));
  MOCK_METHOD(HRESULT, OpenExtensionDataset, (qeltDatasetType, TextView, IDataset**), (override));

  // The caller frees a BSTR it receives, so a repeated action must allocate a new string for each
  // call; handing out the same pointer twice would free it twice.
  MOCK_METHOD(HRESULT, QualifyTableName, (TextView, TextView, TextView, BSTR*), (override));
  MOCK_METHOD(HRESULT, QualifyColumnName, (TextView, TextView, BSTR*), (override));
  // One name goes in and three parts come out in arguments 1 to 3, or 1 to 4 for ParseColumnName.
  // An action should write them all, if only with null, as S_OK tells the caller that they are
  // set.
  MOCK_METHOD(HRESULT, ParseTableName, (TextView, BSTR*, BSTR*, BSTR*), (override));
  MOCK_METHOD(HRESULT, ParseColumnName, (TextView, BSTR*, BSTR*, BSTR*, BSTR*), (override));
  MOCK_METHOD(HRESULT, GetFunctionName, (qeltSQLFunctionName, BSTR*), (override));
  MOCK_METHOD(HRESULT, GetSpecialCharacter, (qeltSQLSpecialCharacters, BSTR*), (override));
  MOCK_METHOD(HRESULT, GetSupportedPredicates, (int32_t*), (override));
  MOCK_METHOD(HRESULT, GetSupportedClauses, (int32_t*), (override));
  MOCK_METHOD(HRESULT, GetIdentifierCase, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, GetDelimitedIdentifierCase, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, GetStringComparisonCase, (VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, GetKeywords, (IEnumBSTR**), (override));
  MOCK_METHOD(HRESULT, GetInvalidCharacters, (BSTR*), (override));
  MOCK_METHOD(HRESULT, GetInvalidStartingCharacters, (BSTR*), (override));
  MOCK_METHOD(HRESULT, FormatDatetime, (const VARIANT&, qeltSQLDatetimeType, BSTR*), (override));
  MOCK_METHOD(HRESULT, GetOperator, (qeltSQLOperator, BSTR*), (override));
  MOCK_METHOD(HRESULT, GetSQLInfo, (qeltSQLInfo, VARIANT*), (override));
  MOCK_METHOD(HRESULT, TruncateToLimit, (qeltIdentifierType, TextView, BSTR*), (override));

  // The variants ending in For and Of are methods of their own, with an extra pointer argument. An
  // expectation on AcquireSchemaLock does not match a call to AcquireSchemaLockFor.
  MOCK_METHOD(HRESULT, AcquireSchemaLock, (TextView, qeltSchemaLock), (override));
  MOCK_METHOD(HRESULT, FreeSchemaLock, (TextView), (override));
  MOCK_METHOD(HRESULT, AcquireSchemaLockFor, (TextView, qeltSchemaLock, const void*), (override));
  MOCK_METHOD(HRESULT, FreeSchemaLockOf, (TextView, const void*), (override));
  MOCK_METHOD(HRESULT, ChangeSchemaLockOf, (TextView, qeltSchemaLock, const void*), (override));
  MOCK_METHOD(HRESULT, RenameSchemaLock, (TextView, TextView), (override));
  MOCK_METHOD(HRESULT, ForgetSchemaLocks, (TextView), (override));
  MOCK_METHOD(HRESULT, GetCurrentSchemaLocks, (TextView, IEnumSchemaLockInfo**), (override));
  MOCK_METHOD(HRESULT, OpenSchemaLockSession, (), (override));
  MOCK_METHOD(HRESULT, CloseSchemaLockSession, (), (override));
  MOCK_METHOD(HRESULT, IsInSchemaLockSession, (VARIANT_BOOL*), (override));

  // Implemented rather than mocked: gmock's default would be an empty weak pointer, which looks
  // expired while the workspace is still alive.
  std::weak_ptr<void> LifetimeToken() override { return lifetime_; }

 private:
  // Held by the mock as a member, so tokens handed out earlier can expire when the mock is
  // destroyed.
  const Lifetime lifetime_ = NewLifetime();
};

// A factory whose answers the test scripts. It has no link to MockWorkspace: Open and OpenFromFile
// yield one only if an action writes it to argument 1.
class MockWorkspaceFactory : public Implements<IWorkspaceFactory> {
 public:
  MOCK_METHOD(HRESULT, get_WorkspaceType, (qeltWorkspaceType*), (override));
  MOCK_METHOD(HRESULT, GetClassID, (IUID**), (override));
  MOCK_METHOD(HRESULT, get_WorkspaceDescription, (VARIANT_BOOL, BSTR*), (override));
  // MakeInMemoryWorkspace calls this with null properties and then opens the name it receives, so
  // a factory mocked for it must write a usable name to argument 3.
  MOCK_METHOD(HRESULT, Create, (TextView, TextView, IPropertySet*, IWorkspaceName**), (override));
  MOCK_METHOD(HRESULT, Open, (IPropertySet*, IWorkspace**), (override));
  MOCK_METHOD(HRESULT, OpenFromFile, (TextView, IWorkspace**), (override));
  MOCK_METHOD(HRESULT, IsWorkspace, (TextView, VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, ContainsWorkspace, (TextView, IStringArray*, VARIANT_BOOL*), (override));
  MOCK_METHOD(HRESULT, GetWorkspaceName, (TextView, IStringArray*, IWorkspaceName**), (override));
  MOCK_METHOD(HRESULT, ReadConnectionPropertiesFromFile, (TextView, IPropertySet**), (override));
  // Two outputs to fill, the new name in argument 2 and a flag in argument 3; Move has only the
  // flag, in argument 2.
  MOCK_METHOD(HRESULT, Copy, (IWorkspaceName*, TextView, IWorkspaceName**, VARIANT_BOOL*),
              (override));
  MOCK_METHOD(HRESULT, Move, (IWorkspaceName*, TextView, VARIANT_BOOL*), (override));
};

}  // namespace morvath
