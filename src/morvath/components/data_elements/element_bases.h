/*
 * Stacks the class templates that data elements and domain descriptions are built from, each layer
 * paired with a state struct that derives from the state of the layer below. A final class passes
 * itself, its state and its extra interfaces down the stack, and the layers read its constants for
 * answers that are fixed for each class. Everything else lives in the single `state_` at the
 * bottom, which each layer brings into view with a using declaration. Geographic properties are a
 * separate mix-in, so that they can be put on top of more than one layer.
 */
#pragma once

#include <optional>
#include <tuple>

#include "morvath/components/values/value_object.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/values/property_set.h"

namespace morvath {

// The layers that data elements are built from. A new kind of element is a state that derives from
// one of these states and a class that derives from the matching layer; the topology is the
// pattern for a controller dataset such as a network. Cloning, equality and both stored forms
// follow from the state's table of members.

struct DefinitionState {
  qeltPallyxVersion minimumVersion = qeltPallyxVersion83;

  // Each state has its own Members, which hides that of its base, so a derived table must join the
  // base's table by name. Pointers to members of a base also work on an object of the derived
  // state, which is why the tables can simply be concatenated.
  static constexpr auto Members() {
    using S = DefinitionState;
    return std::tuple{Member{u"MinimumVersion", &S::minimumVersion}};
  }
};

/// Anything that a catalog item can hold as its definition.
template <class Class, class State, class... Interfaces>
class Definition : public ValueObject<Class, State, IGPValue, IDEVersionSupport, Interfaces...> {
 public:
  HRESULT IsSupportedAtVersion(qeltPallyxVersion version, VARIANT_BOOL* supported) override {
    // The minimum itself counts as supported. With the default of qeltPallyxVersion83, asking for
    // qeltPallyxVersion83 answers true, and an enumerator with a lower value answers false.
    return Answer(supported, version >= state_.minimumVersion);
  }
  HRESULT get_MinimumVersion(qeltPallyxVersion* version) override {
    return Answer(version, state_.minimumVersion);
  }
  HRESULT put_MinimumVersion(qeltPallyxVersion version) override {
    return Keep(state_.minimumVersion, version);
  }

 protected:
  using Definition::ValueObject::state_;
};

struct DataElementState : DefinitionState {
  String name;
  String catalogPath;
  bool childrenExpanded = false;
  // The initializer runs for each new state, so a new element starts with an empty list of its
  // own. A plain copy of the struct would copy the pointer and leave both states with one array.
  // Metadata has no such start and is null until it is set.
  IArrayPtr children = MakeArray();
  IPropertySetPtr metadata;

  static constexpr auto Members() {
    using S = DataElementState;
    return std::tuple_cat(
        DefinitionState::Members(),
        std::tuple{Member{u"Name", &S::name}, Member{u"CatalogPath", &S::catalogPath},
                   Member{u"ChildrenExpanded", &S::childrenExpanded},
                   Member{u"Children", &S::children}, Member{u"Metadata", &S::metadata}});
  }
};

/// `Class` gives `kKind`, the element's type in words.
template <class Class, class State, class... Interfaces>
class DataElement : public Definition<Class, State, IDataElement, Interfaces...> {
 public:
  // Answers the wording for people, such as "Feature Class", and not `kTypeName`, which is
  // "DEFeatureClass" for the same element. It belongs to the class, so it has no setter and no
  // entry in the table.
  HRESULT get_Type(BSTR* type) override { return Answer(type, Class::kKind); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_CatalogPath(BSTR* path) override { return Answer(path, state_.catalogPath); }
  HRESULT put_CatalogPath(TextView path) override { return Keep(state_.catalogPath, path); }
  // The state keeps a C++ bool, while the interface uses VARIANT_BOOL, whose true is -1. The flags
  // therefore go through Answer and Keep and are not handed out as the raw field.
  HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) override {
    return Answer(expanded, state_.childrenExpanded);
  }
  HRESULT put_ChildrenExpanded(VARIANT_BOOL expanded) override {
    return Keep(state_.childrenExpanded, expanded);
  }
  HRESULT get_Children(IArray** children) override { return Answer(children, state_.children); }
  HRESULT putref_Children(IArray* children) override { return Keep(state_.children, children); }
  HRESULT get_Metadata(IPropertySet** metadata) override {
    return Answer(metadata, state_.metadata);
  }
  HRESULT putref_Metadata(IPropertySet* metadata) override {
    return Keep(state_.metadata, metadata);
  }

 protected:
  using DataElement::Definition::state_;
};

struct DatasetState : DataElementState {
  int32_t dsid = -1;
  bool versioned = false;
  bool canVersion = false;
  String configurationKeyword;
  RegistrationState registrationState = RegistrationState::kNotRegistered;
  bool changeTracked = false;
  String versionedViewName;
  bool replicaTracked = false;
  std::optional<String> requiredClientVersion;  ///< Has no XML element when there is none.

  // The stored name of the last entry, RequiredVornastClientVersion, differs from both the field
  // and the property. Changing the string to match them would change the stored form.
  static constexpr auto Members() {
    using S = DatasetState;
    return std::tuple_cat(
        DataElementState::Members(),
        std::tuple{Member{u"DSID", &S::dsid}, Member{u"Versioned", &S::versioned},
                   Member{u"CanVersion", &S::canVersion},
                   Member{u"ConfigurationKeyword", &S::configurationKeyword},
                   Member{u"RegistrationState", &S::registrationState},
                   Member{u"ChangeTracked", &S::changeTracked},
                   Member{u"VersionedViewName", &S::versionedViewName},
                   Member{u"ReplicaTracked", &S::replicaTracked},
                   Member{u"RequiredVornastClientVersion", &S::requiredClientVersion}});
  }
};

/// `Class` gives `kDatasetType`.
template <class Class, class State, class... Interfaces>
class DatasetElement : public DataElement<Class, State, IDEDataset, IDEDatasetStorage,
                                          IDEReplicaTracking, Interfaces...> {
 public:
  HRESULT get_DatasetType(qeltDatasetType* type) override {
    return Answer(type, Class::kDatasetType);
  }
  HRESULT get_RequiredClientVersion(BSTR* version) override {
    // Callers see an empty string when there is no version, so the interface does not show the
    // difference between none and empty.
    return Answer(version, state_.requiredClientVersion.value_or(String()));
  }
  // An empty text is turned into no value, which keeps an empty XML element from being stored.
  // Putting "" after "10" therefore clears the version, and the getter answers "" again.
  HRESULT put_RequiredClientVersion(TextView version) override {
    return Keep(state_.requiredClientVersion,
                version.empty() ? std::nullopt : std::optional<String>(version));
  }

  // IDEDataset
  HRESULT get_DSID(int32_t* id) override { return Answer(id, state_.dsid); }
  HRESULT put_DSID(int32_t id) override { return Keep(state_.dsid, id); }
  HRESULT get_Versioned(VARIANT_BOOL* versioned) override {
    return Answer(versioned, state_.versioned);
  }
  // The flag is stored without a look at CanVersion, so the two are independent and the caller
  // keeps them consistent.
  HRESULT put_Versioned(VARIANT_BOOL versioned) override {
    return Keep(state_.versioned, versioned);
  }
  HRESULT get_CanVersion(VARIANT_BOOL* canVersion) override {
    return Answer(canVersion, state_.canVersion);
  }
  HRESULT put_CanVersion(VARIANT_BOOL canVersion) override {
    return Keep(state_.canVersion, canVersion);
  }

  // IDEDatasetStorage
  HRESULT get_ConfigurationKeyword(BSTR* keyword) override {
    return Answer(keyword, state_.configurationKeyword);
  }
  HRESULT put_ConfigurationKeyword(TextView keyword) override {
    return Keep(state_.configurationKeyword, keyword);
  }
  HRESULT get_RegistrationState(RegistrationState* state) override {
    return Answer(state, state_.registrationState);
  }
  HRESULT put_RegistrationState(RegistrationState state) override {
    return Keep(state_.registrationState, state);
  }
  HRESULT get_ChangeTracked(VARIANT_BOOL* tracked) override {
    return Answer(tracked, state_.changeTracked);
  }
  HRESULT put_ChangeTracked(VARIANT_BOOL tracked) override {
    return Keep(state_.changeTracked, tracked);
  }
  HRESULT get_VersionedViewName(BSTR* name) override {
    return Answer(name, state_.versionedViewName);
  }
  HRESULT put_VersionedViewName(TextView name) override {
    return Keep(state_.versionedViewName, name);
  }

  // IDEReplicaTracking
  HRESULT get_ReplicaTracked(VARIANT_BOOL* tracked) override {
    return Answer(tracked, state_.replicaTracked);
  }
  HRESULT put_ReplicaTracked(VARIANT_BOOL tracked) override {
    return Keep(state_.replicaTracked, tracked);
  }

 protected:
  using DatasetElement::DataElement::state_;
};

// Derives from nothing on purpose of layout: a state can add it next to any dataset or table state
// without getting a second DefinitionState, which would make the shared fields ambiguous. Both
// pointers are null until they are set.
struct GeoState {
  IEnvelopePtr extent;
  ISpatialReferencePtr spatialReference;

  static constexpr auto Members() {
    using S = GeoState;
    return std::tuple{Member{u"Extent", &S::extent},
                      Member{u"SpatialReference", &S::spatialReference}};
  }
};

/// Adds an extent and a spatial reference to a layer whose state derives from `GeoState`.
template <class Layer>
class GeoElement : public Implements<Layer, IDEGeoDataset> {
 public:
  HRESULT get_Extent(IEnvelope** extent) override { return Answer(extent, state_.extent); }
  // Only the extent changes here; the spatial reference of the element is a separate field and has
  // to be set by its own call.
  HRESULT putref_Extent(IEnvelope* extent) override { return Keep(state_.extent, extent); }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return Answer(reference, state_.spatialReference);
  }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    return Keep(state_.spatialReference, reference);
  }

 protected:
  using Layer::state_;
};

struct GeoDatasetState : DatasetState, GeoState {
  // Both bases declare Members, so the name would be ambiguous if this struct did not declare its
  // own. The dataset entries come first, then the geographic ones.
  static constexpr auto Members() {
    return std::tuple_cat(DatasetState::Members(), GeoState::Members());
  }
};

// `State` has to derive from both DatasetState and GeoState, as GeoDatasetState does, because the
// two layers reach their fields through the same `state_`.
template <class Class, class State, class... Interfaces>
using GeoDatasetElement = GeoElement<DatasetElement<Class, State, Interfaces...>>;

}  // namespace morvath
