/*
 * Keeps the column names of the terrain tables as UTF-16 constants, grouped by table, so that a
 * spelling is changed in one place. The prefix of a constant names its table and the text is the
 * bare column name, which is why two constants can hold equal text. Being `inline constexpr`, they
 * can be included in many sources and still be one object in the program. They are arrays, so
 * `sizeof` counts the closing null as well.
 */
#pragma once

namespace morvath {

// Terrain tables, shared
inline constexpr char16_t c_fnTerrainPropertiesBlob[] = u"PropertiesBlob";

// KIV_Terrains
inline constexpr char16_t c_fnTerrainsID[] = u"ID";
inline constexpr char16_t c_fnTerrainsVersion[] = u"Version";
inline constexpr char16_t c_fnTerrainsDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnTerrainsOwner[] = u"Owner";
inline constexpr char16_t c_fnTerrainsName[] = u"Name";
inline constexpr char16_t c_fnTerrainsDatasetID[] = u"DatasetID";
inline constexpr char16_t c_fnTerrainsTileSize[] = u"TileSize";
// The terrain box has six columns, a minimum and a maximum for X, Y and Z. The data box below has
// the same six under its own prefix, so a change to one set does not reach the other.
inline constexpr char16_t c_fnTerrainsTerrainMinX[] = u"TerrainMinX";
inline constexpr char16_t c_fnTerrainsTerrainMinY[] = u"TerrainMinY";
inline constexpr char16_t c_fnTerrainsTerrainMinZ[] = u"TerrainMinZ";
inline constexpr char16_t c_fnTerrainsTerrainMaxX[] = u"TerrainMaxX";
inline constexpr char16_t c_fnTerrainsTerrainMaxY[] = u"TerrainMaxY";
inline constexpr char16_t c_fnTerrainsTerrainMaxZ[] = u"TerrainMaxZ";
inline constexpr char16_t c_fnTerrainsDataMinX[] = u"DataMinX";
inline constexpr char16_t c_fnTerrainsDataMinY[] = u"DataMinY";
inline constexpr char16_t c_fnTerrainsDataMinZ[] = u"DataMinZ";
inline constexpr char16_t c_fnTerrainsDataMaxX[] = u"DataMaxX";
inline constexpr char16_t c_fnTerrainsDataMaxY[] = u"DataMaxY";
inline constexpr char16_t c_fnTerrainsDataMaxZ[] = u"DataMaxZ";
// Unlike the two boxes above, this one has no Z columns: four names, not six. A loop over all
// three boxes must allow for that.
inline constexpr char16_t c_fnTerrainsAoiMinX[] = u"AoiMinX";
inline constexpr char16_t c_fnTerrainsAoiMinY[] = u"AoiMinY";
inline constexpr char16_t c_fnTerrainsAoiMaxX[] = u"AoiMaxX";
inline constexpr char16_t c_fnTerrainsAoiMaxY[] = u"AoiMaxY";
inline constexpr char16_t c_fnTerrainsMaxBaseTerrainPoints[] = u"MaxBaseTerrainPoints";
inline constexpr char16_t c_fnTerrainsCreateTime[] = u"CreateTime";
inline constexpr char16_t c_fnTerrainsUpdateTime[] = u"UpdateTime";

// KIV_TerrainClasses
inline constexpr char16_t c_fnTerrainClassesClassID[] = u"ClassID";
inline constexpr char16_t c_fnTerrainClassesTerrainID[] = u"TerrainID";
inline constexpr char16_t c_fnTerrainClassesGroupID[] = u"GroupID";
inline constexpr char16_t c_fnTerrainClassesHeightField[] = u"HeightField";
inline constexpr char16_t c_fnTerrainClassesTagValueField[] = u"TagValueField";
inline constexpr char16_t c_fnTerrainClassesTFType[] = u"TFType";
inline constexpr char16_t c_fnTerrainClassesIsBase[] = u"IsBase";
inline constexpr char16_t c_fnTerrainClassesDisconnected[] = u"Disconnected";
inline constexpr char16_t c_fnTerrainClassesReservedFields[] = u"ReservedFields";
inline constexpr char16_t c_fnTerrainClassesSourceName[] = u"SourceName";
inline constexpr char16_t c_fnTerrainClassesApplyToBaseTerrain[] = u"ApplyToBaseTerrain";
inline constexpr char16_t c_fnTerrainClassesAutoGeneralize[] = u"AutoGeneralize";
inline constexpr char16_t c_fnTerrainClassesLowerBound[] = u"LowerBound";
inline constexpr char16_t c_fnTerrainClassesUpperBound[] = u"UpperBound";
inline constexpr char16_t c_fnTerrainClassesStatus[] = u"Status";

// KIV_TerrainZTolerances
inline constexpr char16_t c_fnTerrainZTolerancesTolerance[] = u"ZTolerance";
inline constexpr char16_t c_fnTerrainZTolerancesMaxScale[] = u"MaxScale";
inline constexpr char16_t c_fnTerrainZTolerancesPointCount[] = u"PointCount";
// The same text as `c_fnTerrainClassesTerrainID`, but for a column of another table. Keep the two
// apart, so that renaming one column leaves the other alone.
inline constexpr char16_t c_fnTerrainZTolerancesTerrainID[] = u"TerrainID";
inline constexpr char16_t c_fnTerrainZTolerancesStatus[] = u"Status";

}  // namespace morvath
