// Runs the examples of docs/guide.md, which the build takes from the page as it stands, one after
// the other on a new workspace, and checks what each gave.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

using namespace morvath;

std::string DescribeFailure(HRESULT result);
HRESULT CreateTown(TextView folder, IWorkspace** town);
HRESULT CreateHydrants(IWorkspace* town, IFeatureClass** hydrants);
HRESULT AddWallHydrant(IFeatureClass* hydrants, double x, double y, int64_t* id);
HRESULT AddLabelRule(IFeatureClass* hydrants);
HRESULT LoadHydrants(IFeatureClass* hydrants, int32_t count);
HRESULT RaisePressure(IWorkspace* town, IFeatureClass* hydrants, int64_t id, double pressure);
HRESULT CountLowPillars(IFeatureClass* hydrants, int64_t* everywhere, int64_t* inTheSquare);
HRESULT HighestPressure(IFeatureClass* hydrants, double* highest);
HRESULT RecordInspection(IWorkspace* town, IFeatureClass* hydrants, int64_t id, int32_t* count);
HRESULT FindInvalid(IFeatureClass* hydrants, int64_t* count);
HRESULT WriteGeoJson(IFeatureClass* hydrants, IQueryFilter* filter, std::string* geoJson);
HRESULT ReadGeoJson(std::string_view geoJson, IRecordSet** records);

namespace {

int failures = 0;

void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "run_guide: %s\n", what);
  ++failures;
}

bool Succeeded(HRESULT result, const char* step) {
  if (SUCCEEDED(result)) return true;
  std::fprintf(stderr, "run_guide: %s failed with %s\n", step, DescribeFailure(result).c_str());
  ++failures;
  return false;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// 40 hydrants, 100 m apart in rows of ten. Every fourth, from the first, is a wall hydrant; the
// pressure is 4 + i % 8, but 1.5 (outside the domain) for every tenth from the tenth.
void RunGuide(TextView folder) {
  IWorkspacePtr town;
  IFeatureClassPtr hydrants;
  if (!Succeeded(CreateTown(folder, &town), "CreateTown")) return;
  if (!Succeeded(CreateHydrants(town, &hydrants), "CreateHydrants")) return;
  if (!Succeeded(AddLabelRule(hydrants), "AddLabelRule")) return;
  if (!Succeeded(LoadHydrants(hydrants, 40), "LoadHydrants")) return;
  // Hydrant 2 (i = 1) goes from 5 bar to 12, and stays after the undone deletion.
  if (!Succeeded(RaisePressure(town, hydrants, 2, 12.0), "RaisePressure")) return;

  int64_t everywhere = -1, inTheSquare = -1;
  if (Succeeded(CountLowPillars(hydrants, &everywhere, &inTheSquare), "CountLowPillars")) {
    // Counted again by brute force over the same grid.
    int64_t low = 0, lowInSquare = 0;
    for (int32_t i = 0; i < 40; ++i) {
      const bool pillar = i % 4 != 0;
      const double pressure = i == 1 ? 12.0 : i % 10 == 9 ? 1.5 : 4.0 + i % 8;
      if (!pillar || pressure >= 6) continue;
      ++low;
      lowInSquare += 100 * (i % 10) <= 250 && 100 * (i / 10) <= 250;
    }
    Expect(everywhere == low, "the low pillars everywhere");
    Expect(inTheSquare == lowInSquare, "the low pillars in the square");
  }

  double highest = 0;
  if (Succeeded(HighestPressure(hydrants, &highest), "HighestPressure")) {
    Expect(highest == 12.0, "the highest pressure");
  }

  int32_t inspections = -1;
  if (Succeeded(RecordInspection(town, hydrants, 3, &inspections), "RecordInspection")) {
    Expect(inspections == 1, "the inspection related to the hydrant");
  }

  int64_t invalid = -1;
  if (Succeeded(FindInvalid(hydrants, &invalid), "FindInvalid")) {
    Expect(invalid == 4, "the four hydrants at 1.5 bar found invalid");
  }

  // The label rule marked each hydrant loaded below 6 bar, and relabelled the raised one.
  int32_t labelledCheck = 0;
  for (int32_t i = 0; i < 40; ++i) labelledCheck += i != 1 && (i % 10 == 9 || 4 + i % 8 < 6);
  std::string geoJson;
  if (Succeeded(WriteGeoJson(hydrants, MakeQueryFilter(u"Label = 'check'"), &geoJson),
                "WriteGeoJson")) {
    Expect(geoJson.find("\"FeatureCollection\"") != std::string::npos, "a feature collection");
    Expect(Occurrences(geoJson, "\"Point\"") == static_cast<size_t>(labelledCheck),
           "a point for each hydrant labelled for a check");
    IRecordSetPtr records;
    int64_t read = -1;
    if (Succeeded(ReadGeoJson(geoJson, &records), "ReadGeoJson") &&
        Succeeded(records->get_Count(&read), "get_Count")) {
      Expect(read == labelledCheck, "a row read back for each point written");
    }
  }

  int64_t wall = -1;
  if (Succeeded(AddWallHydrant(hydrants, 50, 50, &wall), "AddWallHydrant")) {
    // The wall hydrant's default pressure, which the label rule finds good.
    const auto added =
        MakeQueryFilter(u"Kind = 2 AND Pressure = 6 AND Label = 'good' AND OBJECTID = " +
                        FromUtf8(std::to_string(wall)));
    int64_t found = -1;
    if (Succeeded(hydrants->FeatureCount(added, &found), "FeatureCount")) {
      Expect(found == 1, "the wall hydrant with its subtype's default pressure");
    }
  }
}

}  // namespace

int main() {
  std::string folder = (std::filesystem::temp_directory_path() / "morvath-guide-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  RunGuide(FromUtf8(folder));
  std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
