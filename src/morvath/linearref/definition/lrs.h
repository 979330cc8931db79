#pragma once

// The definition of one linear-referencing system of a workspace, as its metadata describes it:
// its tables, the field names inside them, and its networks with their event tables.

#include <memory>
#include <vector>

#include "morvath/linearref/definition/lrs_names.h"
#include "morvath/linearref/definition/lrs_network.h"
#include "morvath/linearref/definition/lrs_object.h"
#include "morvath/linearref/repositories/field_info.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class VettorDataManager;
struct IEnumDataset;
struct IFeatureClass;
struct IFeatureDataset;
struct IFeatureWorkspace;
struct IFields;
struct IRow;
struct ITable;
struct IXMLDOMDocument;
struct IXMLDOMElement;

namespace VettorLocationReferencing {

/// The field names of the centerline sequence table.
struct VettorLrsCenterlineSequenceFieldNames {
  String ObjectId = LrsFieldNames::ObjectId;
  String CenterlineId = LrsFieldNames::CenterlineId;
  String NetworkId = LrsFieldNames::NetworkId;
  String RouteId = LrsFieldNames::RouteId;
  String FromDate = LrsFieldNames::FromDate;
  String ToDate = LrsFieldNames::ToDate;

  /// Takes every attribute of the element, so that one it lacks empties that name.
  void ReadElement(IXMLDOMElement* element);
};

/// The field names of the calibration point feature class.
struct VettorLrsCalibrationPointFieldNames {
  String ObjectId = LrsFieldNames::ObjectId;
  String Measure = LrsFieldNames::Measure;
  String FromDate = LrsFieldNames::FromDate;
  String ToDate = LrsFieldNames::ToDate;
  String NetworkId = LrsFieldNames::NetworkId;
  String RouteId = LrsFieldNames::RouteId;

  void ReadElement(IXMLDOMElement* element);
};

/// The field names of the centerline feature class.
struct VettorLrsCenterlineFieldNames {
  String ObjectId = LrsFieldNames::ObjectId;
  String CenterlineId = LrsFieldNames::CenterlineId;

  void ReadElement(IXMLDOMElement* element);
};

/// The field names of the redline feature class.
struct VettorLrsRedlineFieldNames {
  String ObjectId = LrsFieldNames::ObjectId;
  String FromMeasure = LrsFieldNames::FromMeasure;
  String ToMeasure = LrsFieldNames::ToMeasure;
  String RouteId = LrsFieldNames::RouteId;
  String RouteName = LrsFieldNames::RouteName;
  String EffectiveDate = LrsFieldNames::EffectiveDate;
  String ActivityType = LrsFieldNames::ActivityType;
  String NetworkId = LrsFieldNames::NetworkId;

  void ReadElement(IXMLDOMElement* element);
};

/// The field names inside the system's four own tables.
struct VettorLrsFieldNames {
  VettorLrsCenterlineSequenceFieldNames CenterlineSequence;
  VettorLrsCalibrationPointFieldNames CalibrationPoint;
  VettorLrsCenterlineFieldNames Centerline;
  VettorLrsRedlineFieldNames Redline;

  /// Reads a child of "FieldNames" into its group; other children are skipped.
  void ReadChildElement(IXMLDOMElement* child, const String& tagName);
};

using VettorLrsList = std::vector<std::unique_ptr<class VettorLrs>>;

/// One linear-referencing system. The members are public: the readers of its metadata fill them,
/// and its users read them. A check may change the table and field names of the definitions that it
/// loaded for its own run; a copy is a definition of its own, whose changes the original does not
/// see. The data manager it points to is shared.
class VettorLrs : public VettorLrsBaseKivObject {
 public:
  GUID LrsId{};
  String Name;
  String Description;
  String SchemaVersion;
  String CenterlineFCName;
  String CenterlineSequenceTableName;
  String CalibrationPointFCName;
  String RedlineFCName;
  VettorLrsFieldNames FieldNames;
  /// In the metadata's order.
  OwnedRecords<VettorLrsNetwork> Networks;
  bool ConflictPreventionEnabled = false;
  String DefaultVersionName;
  bool AllowLockTransfer = false;
  /// Whether the tables are read from their staged copies, whose names are the bare names of the
  /// tables qualified with `DatabaseQualifierPrefix`.
  bool UseLocalStore = true;
  /// The data manager whose local store holds the staged tables; it outlives the definition.
  VettorDataManager* DataManager = nullptr;
  /// The database and user names that qualify the connected user's tables, each followed by ".".
  String DatabaseQualifierPrefix;
  /// With the factory's class id, what reopens the workspace that the definition came from.
  String WorkspaceConnectionString;
  GUID WorkspaceFactoryClsid{};

  // ---- The metadata XML. Each throws a failure of the document object model as its HRESULT.

  /// Fills the definition from the metadata text; an empty text reads nothing. A text that is not
  /// well-formed XML throws E_FAIL.
  static void ReadMetadataXml(VettorLrs& lrs, const String& text);
  static ComPtr<IXMLDOMDocument> LoadXmlDocument(const String& text);
  /// Reads the document element's attributes and children.
  static void ReadLrsElement(VettorLrs& lrs, IXMLDOMElement* element);
  void ReadLrsChildElement(IXMLDOMElement* child, const String& tagName);
  /// Reads a "Network" child of "Networks" into a new network, appended once read whole.
  void AddNetworkElement(IXMLDOMElement* child, const String& tagName);

  // ---- Loading from a workspace. Failures are thrown.

  /// Every system of the workspace, or, with a feature dataset, the one of that dataset. A null
  /// workspace throws std::invalid_argument "featureWorkspace".
  static VettorLrsList LoadFromWorkspace(ComPtr<IFeatureWorkspace> featureWorkspace,
                                         ComPtr<IFeatureDataset> featureDataset);
  /// The systems that the workspace's metadata tables describe, one for each row.
  static VettorLrsList LoadFromMetadataTables(ComPtr<IFeatureWorkspace> featureWorkspace);
  /// The first dataset of the feature dataset's location-referencing extension that is a system's
  /// own; null when there is none.
  static IUnknownPtr FindLrsDataset(IFeatureDataset* featureDataset);
  /// E_INVALIDARG when the feature dataset has no location-referencing datasets.
  static HRESULT GetLrsDatasets(IFeatureDataset* featureDataset, IEnumDataset** datasets);
  /// The four columns of a metadata table: its id, "Name", "Description" and "Metadata".
  static void ResolveMetadataFields(IFields* fields, std::vector<VettorLrsFieldInfo>& infos);
  static void ReadFromMetadataRow(VettorLrs& lrs, const std::vector<VettorLrsFieldInfo>& infos,
                                  ComPtr<IRow> row);

  // ---- The system's tables.

  /// Binds the definition to the local store of `DataManager`, which the caller has set: the
  /// tables are read from their staged copies, and each event table learns the name of its own.
  void ApplyDataManager();

  /// `DatabaseQualifierPrefix` followed by the bare name.
  String QualifyTableName(const String& name) const;
  /// With `UseLocalStore`, the name under which the centerline feature class is staged; the name
  /// is left as it is otherwise.
  void ResolveCenterlineTableName(String& name) const;
  /// With `UseLocalStore`, the name under which the network's route feature class is staged.
  void ResolveNetworkTableName(const VettorLrsNetwork& network, String& name) const;

  // These open the tables in a workspace of their own, opened again from the connection string,
  // and throw E_FAIL when that or the table cannot be opened.
  ComPtr<ITable> OpenCenterlineSequence() const;
  ComPtr<IFeatureClass> OpenCenterlineFeatureClass() const;
  ComPtr<IFeatureClass> OpenNetworkFeatureClass(const VettorLrsNetwork& network) const;
};

}  // namespace VettorLocationReferencing
}  // namespace morvath
