#pragma once

#include <cstdint>
#include <vector>

#include "morvath/formats/shapefile/record_file.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {

/// A shapefile's main file (.shp) with its offset index (.shx) and its projection file (.prj).
/// Records are shape buffers, numbered from 0 and passed through unseen.
class ShpFile {
 public:
  /// The code that a shape buffer begins with.
  using qeltShapeTypeEnum = int32_t;

  struct DOUBLERECT {
    double xmin, ymin, xmax, ymax;
  };
  struct DOUBLEZLINE {
    double zmin, zmax;
  };
  struct DOUBLEMLINE {
    double mmin, mmax;
  };

  explicit ShpFile(TextView path) : path_(path), records_(path) {}
  ~ShpFile() { Close(); }

  bool Open(bool readOnly, bool shared, bool flag = false);
  /// `extent` may be null.
  bool Create(qeltShapeTypeEnum shapeType, const DOUBLERECT* extent);
  bool SetSharing(bool shared);
  bool SetShxPath(TextView path);
  /// "POLYGON" makes the next `Open` take a file of null shapes for one of polygons.
  bool SetShapeTypeOverride(TextView shapeType);

  bool WriteHeader();
  bool Flush() { return records_.Flush(); }
  /// Drops the deleted records and renumbers the rest, as `Close` does.
  bool CommitChanges();
  bool Close();
  /// Deletes the spatial index and the projection file too.
  bool DeleteFile();

  bool IsOpen() const { return records_.IsOpen(); }
  FileError GetLastError() const { return records_.GetLastError(); }
  qeltShapeTypeEnum GetShapeType() const { return header_.shapeType; }
  int32_t GetNumRecs() const { return records_.GetNumRecs(); }

  // Without `writeNow` a change waits for `WriteHeader` or `Close`.
  const DOUBLERECT& GetExtent() const { return header_.extent; }
  const DOUBLEZLINE& GetZExtent() const { return header_.zRange; }
  const DOUBLEMLINE& GetMExtent() const { return header_.mRange; }
  bool SetExtent(const DOUBLERECT& extent, bool writeNow);
  bool SetZExtent(const DOUBLEZLINE& range, bool writeNow);
  bool SetMExtent(const DOUBLEMLINE& range, bool writeNow);

  const String& GetProjectionString() const { return projection_; }
  bool SetProjectionString(TextView text, bool writeNow);
  bool OpenProjectionFile();
  /// The unknown coordinate system is written by deleting the projection file.
  bool WriteProjectionString();
  static bool IsUnknownCoordinateSystem(TextView text);

  int32_t GetRecordLength(int32_t record) { return records_.GetRecordLength(record); }
  /// The record's bytes, valid until the next read; null when it is deleted or can't be read.
  const uint8_t* ReadRecord(int32_t record, int32_t* length);
  /// `buffer` must have room for the record's length.
  bool ReadRecord(int32_t record, void* buffer);
  /// No data stands for the null shape. A shape buffer is stored as the format has it in a file of
  /// this type: a shape with Z and without measures takes the file's type with measures, and a
  /// missing measure the no-data value. `Close` makes the header's extent and ranges those of the
  /// records, once they have changed.
  bool WriteRecord(int32_t record, const void* data, int32_t length);
  bool InsertRecord(const void* data, int32_t length);
  bool DeleteRecord(int32_t record);
  bool IsRecordDeleted(int32_t record) { return records_.IsRecordDeleted(record); }

 private:
  struct ShapeHeader {
    int32_t version;
    qeltShapeTypeEnum shapeType;
    DOUBLERECT extent;
    DOUBLEZLINE zRange;
    DOUBLEMLINE mRange;
  };
  static_assert(sizeof(ShapeHeader) == sizeof VFile::HeaderRec::userHeader);

  template <class Value>
  bool SetInHeader(Value& field, const Value& value, bool writeNow);
  bool SavePendingProjection();
  void TakeBoundsOfRecords();

  const FileSystemPath path_;
  VFile records_;
  ShapeHeader header_{};
  bool readOnly_ = true;
  bool shared_ = false;
  bool headerDirty_ = false;
  bool projectionDirty_ = false;
  bool recordsChanged_ = false;
  String projection_;
  String shapeTypeOverride_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> stored_;  ///< a record in the form in which it is written
};

}  // namespace morvath
