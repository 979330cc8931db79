/*
 * Lists the class ids of replicas, their datasets and descriptions, and the matching GP and sync
 * classes.
 */
#pragma once

#include "morvath/platform/com/guid.h"

namespace morvath {

inline constexpr GUID kReplicaClass = "{92008893-9E26-46EB-BAF7-FDF8BEAC848E}"_guid;
inline constexpr GUID kReplicaDatasetClass = "{27036541-B2E8-4862-8CEA-1CF49BC37266}"_guid;
// Replica, replica dataset and replica description have both a plain id and a GP id, with
// different values.
inline constexpr GUID kGPReplicaClass = "{E5524DFC-66E0-49B0-88E7-094040C98F74}"_guid;
inline constexpr GUID kGPReplicaDatasetClass = "{72477E3C-85CE-49DE-AA3E-5D55909C22EA}"_guid;
inline constexpr GUID kGPReplicaDatasetsClass = "{F7C6B7D4-692A-4528-9369-42DBC746187E}"_guid;
inline constexpr GUID kReplicaDescriptionClass = "{188F416D-9F9F-45B8-B15B-3C00795F5193}"_guid;
inline constexpr GUID kGPReplicaDescriptionClass = "{3F8D1C52-90B6-4E7A-A1D4-6E25B9F07C18}"_guid;
inline constexpr GUID kGPSyncReplicaClass = "{D9005BC6-4041-4688-9671-99F2214CB7B4}"_guid;
inline constexpr GUID kGPSyncDatasetClass = "{BD36DB40-DCC5-4C14-9FE5-FD77B641F1FF}"_guid;
// The plural has its own id, as kGPReplicaDatasetsClass does beside kGPReplicaDatasetClass.
inline constexpr GUID kGPSyncDatasetsClass = "{2C4B9C15-AE10-43CE-866E-2C97B42BCC97}"_guid;

}  // namespace morvath
