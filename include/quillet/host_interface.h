// The host boundary: the seven abstract classes a host implements to hand Quillet its model,
// Quillet's own identifier class and the picture list. A host includes this header and
// quillet/host/exports.h, links libquillet.so, and derives from these classes.
//
// The order of the virtual operations in every class (destructors included) is fixed: hosts are
// compiled against these virtual tables. Never reorder, insert or remove a virtual operation.
//
// Ownership words used below: "caller-owned" means Quillet deletes or releases what it got;
// "host-owned" means Quillet never deletes it.
#pragma once

#include <cstdint>

#include "quillet/archive.h"
#include "quillet/export.h"
#include "quillet/win_types.h"

// An opaque identifier of a host object: a category, an object type, a property or a column.
// Identifiers are compared only with IsEqual.
class QLT_EXPORT ID_OBJECT {
 public:
  ID_OBJECT();
  ID_OBJECT(const ID_OBJECT& other);
  ID_OBJECT& operator=(const ID_OBJECT&) { return *this; }

  virtual ~ID_OBJECT();
  // Copies other's identity into this object.
  virtual ID_OBJECT& Assign(const ID_OBJECT& other) = 0;
  virtual BOOL IsNotEqual(const ID_OBJECT& other) const = 0;
  // The only way Quillet matches a template item to a host object, column or property node.
  virtual BOOL IsEqual(const ID_OBJECT& other) const = 0;
  // Reads the identity when ar is loading, writes it when storing. Template files store
  // identifiers only through this operation.
  virtual void Serialize(CArchive& ar) = 0;
  // A new identifier of the same type and identity, caller-owned.
  virtual ID_OBJECT* Clone() const = 0;
  // Deletes this object; the caller must not use it afterwards.
  virtual void Release() = 0;
};

// Quillet's own identifier: one signed 32-bit value, stored as one DWORD. The document item and
// its tree use it; a host may use it for its own identifiers too. Comparing or assigning from an
// identifier of another type throws CInvalidArgException.
class QLT_EXPORT ID_OBJECTLong : public ID_OBJECT {
 public:
  ID_OBJECTLong();
  explicit ID_OBJECTLong(std::int32_t lValue);
  ID_OBJECTLong(const ID_OBJECTLong& other);
  ID_OBJECTLong& operator=(const ID_OBJECTLong& other);
  ~ID_OBJECTLong() override;

  ID_OBJECT& Assign(const ID_OBJECT& other) override;
  BOOL IsNotEqual(const ID_OBJECT& other) const override;
  BOOL IsEqual(const ID_OBJECT& other) const override;
  void Serialize(CArchive& ar) override;
  ID_OBJECT* Clone() const override;
  void Release() override;

  std::int32_t m_lValue;
};

class CQLTRecordSet;

// The kinds of value a record cell holds, as GetValueType and GetColumnType return them. 0, 1, 3
// and 4 are plain values read with GetValue; 2 is a text read through GetData; 5 is a nested
// record set. Any other value leaves the cell out.
enum QLTValueType : int {
  QLT_VALUE_PLAIN_0 = 0,
  QLT_VALUE_PLAIN_1 = 1,
  QLT_VALUE_TEXT = 2,
  QLT_VALUE_PLAIN_3 = 3,
  QLT_VALUE_PLAIN_4 = 4,
  QLT_VALUE_NESTED = 5,
};
// True for the kinds of value a cell shows as text (0 to 4).
inline bool QLTIsPlainValue(int nType) { return nType >= QLT_VALUE_PLAIN_0 && nType < QLT_VALUE_NESTED; }

// One row of a record set. Records are host-owned.
class QLT_EXPORT CQLTRecord {
 public:
  CQLTRecord();
  CQLTRecord(const CQLTRecord& other);
  CQLTRecord& operator=(const CQLTRecord& other);

  // Text of a plain value (value types 0 to 4).
  virtual CString GetValue(int nCol) = 0;
  // The raw value of a column: for value type 5 the nested CQLTRecordSet* (host-owned, null when
  // there is none); for value type 2 a pointer to a NUL-terminated UTF-8 string (host-owned).
  virtual void GetData(void*& pOut, int nCol) = 0;
  // Non-zero when the cell has no value.
  virtual BOOL IsNull(int nCol) = 0;
  // Number of values (columns) of this record.
  virtual int GetValueCount() = 0;
  // 0 to 4: plain value kinds (2 is a string read through GetData); 5: a nested record set;
  // anything else: the cell is left out.
  virtual int GetValueType(int nCol) = 0;
  // Identifier of column nCol, host-owned.
  virtual ID_OBJECT* GetColumnID(int nCol) = 0;
  // Never called by Quillet.
  virtual ~CQLTRecord();
};

// A table of records. A top-level record set from GetRecordSet is caller-owned (Quillet deletes
// it through this destructor); a nested one from GetData is host-owned.
class QLT_EXPORT CQLTRecordSet {
 public:
  CQLTRecordSet();
  CQLTRecordSet(const CQLTRecordSet& other);
  CQLTRecordSet& operator=(const CQLTRecordSet& other);

  virtual int GetColumnCount() = 0;
  // 5: the column holds a nested record set in every record; anything else: a plain value.
  virtual int GetColumnType(int nCol) = 0;
  // Host-owned; matched with IsEqual against template column identifiers.
  virtual ID_OBJECT* GetColumnID(int nCol) = 0;
  virtual ~CQLTRecordSet();
  // Null when empty. A record set may be walked several times, each walk starting here.
  virtual CQLTRecord* GetFirstRecord() = 0;
  // Null at the end.
  virtual CQLTRecord* GetNextRecord() = 0;
};

// The two lists of the editor's tree of available objects: categories, and the object types of
// one category. Caller-owned: Quillet calls Release once when done.
class QLT_EXPORT CQLTModelObjects {
 public:
  CQLTModelObjects();
  CQLTModelObjects(const CQLTModelObjects& other);
  CQLTModelObjects& operator=(const CQLTModelObjects& other);

  // Positions on the first entry, fills name and assigns the entry's identity to id (an
  // identifier from CreateID). Zero when the list is empty.
  virtual BOOL GetFirst(CString& strName, ID_OBJECT* pID) = 0;
  // The same for the next entry; zero at the end.
  virtual BOOL GetNext(CString& strName, ID_OBJECT* pID) = 0;
  // Icon of the entry, host-owned; asked for under the process-modelling host. Null: no icon.
  virtual HICON GetIcon(ID_OBJECT* pID) = 0;
  // Bitmap of the entry, host-owned; asked for otherwise. Null: no image.
  virtual HBITMAP* GetBitmap(ID_OBJECT* pID) = 0;
  virtual ~CQLTModelObjects();
  // Ends Quillet's use of the list.
  virtual void Release() = 0;
};

class QLT_EXPORT CQLTModelCategories {
 public:
  CQLTModelCategories();
  CQLTModelCategories(const CQLTModelCategories& other);
  CQLTModelCategories& operator=(const CQLTModelCategories& other);

  virtual BOOL GetFirst(CString& strName, ID_OBJECT* pID) = 0;
  virtual BOOL GetNext(CString& strName, ID_OBJECT* pID) = 0;
  virtual HICON GetIcon(ID_OBJECT* pID) = 0;
  virtual HBITMAP* GetBitmap(ID_OBJECT* pID) = 0;
  virtual ~CQLTModelCategories();
  virtual void Release() = 0;
};

// One node of an object type's property tree. The tree is caller-owned from GetObjectProperties
// until Quillet calls Release on its root; children and their identifiers die with it.
class QLT_EXPORT CQLTModelObjectProperty {
 public:
  CQLTModelObjectProperty();
  CQLTModelObjectProperty(const CQLTModelObjectProperty& other);
  CQLTModelObjectProperty& operator=(const CQLTModelObjectProperty& other);

  // First child or null; host-owned. The parent keeps the iteration position.
  virtual CQLTModelObjectProperty* GetFirstChild() = 0;
  // The child after the last one returned, or null.
  virtual CQLTModelObjectProperty* GetNextChild() = 0;
  virtual HICON GetIcon() = 0;
  virtual HBITMAP* GetBitmap() = 0;
  // Display name: the column header, table title or section title text.
  virtual CString GetName() = 0;
  // Host-owned; Quillet keeps a Clone when it needs the identifier longer.
  virtual ID_OBJECT* GetID() = 0;
  // Marks the node as wanted in the next GetRecordSet or GeneratePictures.
  virtual void Select() = 0;
  virtual void Deselect() = 0;
  // Non-zero for a plain property (a column candidate); zero for a node that leads further.
  virtual BOOL IsProperty() = 0;
  // Non-zero for a grouping node.
  virtual BOOL IsGroup() = 0;
  // Non-zero when ticking this node unticks its ticked sibling (radio behaviour).
  virtual BOOL IsExclusive() = 0;
  virtual BOOL IsSelected() = 0;
  virtual ~CQLTModelObjectProperty();
  // Called on the root when Quillet is done with the whole tree.
  virtual void Release() = 0;
};

// A diagram object on a picture: names, object type and rectangle in image pixels.
struct QLTDiagramObject {
  CString strDisplayName;
  CString strName;
  ID_OBJECT* pTypeID = nullptr;  // host-owned
  std::int32_t nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
};

// A picture the host generated. Hosts derive from it when they keep more; Quillet deletes it
// through the virtual destructor.
class QLT_EXPORT QLTPicture {
 public:
  QLTPicture();
  virtual ~QLTPicture();

  // The image file, relative to the images subfolder of the folder GeneratePictures was given.
  CString strFileName;
  // The picture's bytes, for a document that embeds its pictures (picture format 1, PNG). Such a
  // document embeds these bytes when there are any, else the file strFileName names, read while
  // the picture is written: a host that writes the file and leaves this empty keeps the run from
  // holding every picture in memory until the document is written.
  std::vector<std::uint8_t> metafile;
  int nScale = 100;  // in percent
  CArray<QLTDiagramObject> objects;
};

// One entry of a picture list. Allocated with new by the host, deleted by Quillet.
struct QLTPictureEntry {
  std::int32_t nKind = 0;          // not touched by the list's destruction
  QLTPicture* pPicture = nullptr;  // null when the picture could not be generated
  CString strName;
  CArray<CQLTRecordSet*, CQLTRecordSet*> recordSets;  // neither deleted nor released by Quillet
  CArray<ID_OBJECT*, ID_OBJECT*> typeIDs;             // one per record set; not released
};

// The result of GeneratePictures: caller-owned. ppEntries is allocated with new[], each entry
// with new, the list with new; QLTDestroyPictureList frees them in that shape.
struct QLTPictureList {
  QLTPictureEntry** ppEntries = nullptr;
  std::int32_t nCount = 0;
};

// Deletes every entry's picture object through its virtual destructor, then the entries, the
// entry array and the list. The record sets and identifiers the entries list are left alone.
QLT_EXPORT void QLTDestroyPictureList(QLTPictureList* pList);

// The host's model: one object per StartQLT call, from the host's factory. Host-owned and never
// deleted by Quillet, which is why it has no virtual destructor.
class QLT_EXPORT CQLTModelObjectInterface {
 public:
  CQLTModelObjectInterface();
  CQLTModelObjectInterface(const CQLTModelObjectInterface& other);
  CQLTModelObjectInterface& operator=(const CQLTModelObjectInterface& other);

  // The categories of the model; caller-owned (Release).
  virtual CQLTModelCategories* GetCategories() = 0;
  // The object types of one category; caller-owned (Release).
  virtual CQLTModelObjects* GetModelObjects(ID_OBJECT* pCategory) = 0;
  // The root of a fresh property tree of one object type; caller-owned (Release on the root).
  virtual CQLTModelObjectProperty* GetObjectProperties(ID_OBJECT* pObjectType) = 0;
  // The data of a section whose wanted properties are selected in query; outputType is 1 HTML,
  // 2 RTF, 3 TEXT, 4 PDF. Caller-owned (deleted). Null when the host cannot produce it.
  virtual CQLTRecordSet* GetRecordSet(CQLTModelObjectProperty* pQuery, int nOutputType) = 0;
  // Identifier of the root of a property tree; host-owned.
  virtual ID_OBJECT* GetRootID() = 0;
  // An identifier whose Serialize reads and writes identifiers in template files; host-owned.
  virtual ID_OBJECT* GetIDPrototype() = 0;
  // A new empty identifier; caller-owned (Release).
  virtual ID_OBJECT* CreateID() = 0;
  // Non-zero when the object type at the end of path is a picture (diagram) object.
  virtual BOOL IsPictureObject(CArray<ID_OBJECT*, ID_OBJECT*>& path) = 0;
  // The pictures of a picture section, written into folder; caller-owned (QLTDestroyPictureList).
  // pictureFormat: 2 for HTML and PDF, 1 for RTF, 0 for TEXT. Null means none. A host that
  // cannot write a picture file throws CFileException (the file and the system's reason): the
  // run then fails, instead of going on without the picture.
  virtual QLTPictureList* GeneratePictures(CQLTModelObjectProperty* pQuery, int nPictureFormat,
                                           const CString& strFolder, BOOL bForPdf) = 0;
  // Extension (no dot) → conversion library file, for reports kept in older forms; host-owned.
  virtual CMapStringToString* GetForeignReportTypes() = 0;
  virtual CString GetModelName() = 0;
  // The full path of the template about to be edited or run.
  virtual void SetCurrentTemplate(const CString& strPath) = 0;
  // The reports folder the user chose.
  virtual void SetReportDirectory(const CString& strFolder) = 0;
  // The reports folder the host remembers.
  virtual CString GetReportDirectory() = 0;
};
