#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDETopology;
struct IPolygon;
struct ITopology;

/// The topologies of a feature dataset.
struct ITopologyContainer : IUnknown {
  static constexpr GUID kId = "{C2A33A05-ADAB-4FC9-938C-CB0E14476686}"_guid;

  virtual HRESULT get_Topology(int32_t index, ITopology** topology) = 0;
  virtual HRESULT get_TopologyByName(TextView name, ITopology** topology) = 0;
  virtual HRESULT get_TopologyByID(int32_t datasetId, ITopology** topology) = 0;
  virtual HRESULT get_TopologyCount(int32_t* count) = 0;
  /// A tolerance outside the limits below is moved to the nearer limit.
  virtual HRESULT CreateTopology(TextView name, double clusterTolerance,
                                 int32_t maximumGeneratedErrorCount, TextView configKeyword,
                                 ITopology** created) = 0;
  virtual HRESULT CreateTopologyEx(TextView name, double clusterTolerance, double zClusterTolerance,
                                   int32_t maximumGeneratedErrorCount, TextView configKeyword,
                                   ITopology** created) = 0;

  virtual HRESULT get_DefaultClusterTolerance(double* tolerance) = 0;
  virtual HRESULT get_MinimumClusterTolerance(double* tolerance) = 0;
  virtual HRESULT get_MaximumClusterTolerance(double* tolerance) = 0;
  virtual HRESULT get_DefaultZClusterTolerance(double* tolerance) = 0;
  virtual HRESULT get_MinimumZClusterTolerance(double* tolerance) = 0;
  virtual HRESULT get_MaximumZClusterTolerance(double* tolerance) = 0;
};
using ITopologyContainerPtr = ComPtr<ITopologyContainer>;

/// The Alter and Rename operations change only what the feature dataset remembers; the caller
/// writes to storage.
struct ITopologyContainerImpl : IUnknown {
  static constexpr GUID kId = "{62863751-3962-4A3F-AD1A-79ECF8FAABC2}"_guid;

  virtual HRESULT AlterClusterTolerance(int32_t datasetId, double tolerance) = 0;
  virtual HRESULT AlterMaximumGeneratedErrorCount(int32_t datasetId, int32_t count) = 0;
  virtual HRESULT AlterTrustedArea(int32_t datasetId, IPolygon* area) = 0;
  /// S_FALSE when there is no such topology.
  virtual HRESULT RenameTopology(TextView oldName, TextView newName) = 0;
  virtual HRESULT CreateTopologyEx2(IDETopology* element, TextView qualifiedName,
                                    ITopology** created) = 0;
};
using ITopologyContainerImplPtr = ComPtr<ITopologyContainerImpl>;

}  // namespace morvath
