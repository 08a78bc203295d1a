// Hosts are compiled against the host classes' virtual tables: every operation must sit in its
// fixed slot. A pointer to a virtual member function holds 1 + the slot's byte offset in the
// table; a virtual destructor takes two slots (complete and deleting forms).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "quillet/host_interface.h"

namespace {

// On a 64-bit build, slot 2 starts at byte 16, so ptr holds 17. 17 % 8 is 1, and (17 - 1) / 8
// gives back slot 2. adj is the this-adjustment half of the pointer and is not used.
template <class F>
long Slot(F pmf) {
  struct Rep {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  // This stops the copy if member pointers are not two words wide, where the split into ptr and
  // adj would read the wrong bytes.
  static_assert(sizeof(F) == sizeof(Rep));
  std::memcpy(&rep, &pmf, sizeof rep);
  // A remainder other than 1 means the member is not virtual, and the computed slot would mean
  // nothing.
  EXPECT_EQ(rep.ptr % sizeof(void*), 1u) << "not a virtual function";
  return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

// Position in the declared order → slot, given where the destructor's pair of slots sits
// (-1: no virtual destructor).
long Expected(int position, int destructorPosition) {
  // With the destructor at position 4, position 5 gives slot 6 and positions 0 to 3 keep their
  // number.
  return destructorPosition >= 0 && position > destructorPosition ? position + 1 : position;
}

TEST(HostSlots, IdObject) {
  // The destructor is declared first and takes slots 0 and 1, so Assign at position 1 lands in
  // slot 2 and Release at position 6 in slot 7.
  const int d = 0;
  EXPECT_EQ(Slot(&ID_OBJECT::Assign), Expected(1, d));
  EXPECT_EQ(Slot(&ID_OBJECT::IsNotEqual), Expected(2, d));
  EXPECT_EQ(Slot(&ID_OBJECT::IsEqual), Expected(3, d));
  EXPECT_EQ(Slot(&ID_OBJECT::Serialize), Expected(4, d));
  EXPECT_EQ(Slot(&ID_OBJECT::Clone), Expected(5, d));
  EXPECT_EQ(Slot(&ID_OBJECT::Release), Expected(6, d));
}

TEST(HostSlots, ModelObjectInterface) {
  using I = CQLTModelObjectInterface;
  // Without a virtual destructor every slot equals its position, and the check below makes sure
  // that assumption still holds.
  const int d = -1;
  EXPECT_FALSE(std::has_virtual_destructor_v<I>);
  EXPECT_EQ(Slot(&I::GetCategories), Expected(0, d));
  EXPECT_EQ(Slot(&I::GetModelObjects), Expected(1, d));
  EXPECT_EQ(Slot(&I::GetObjectProperties), Expected(2, d));
  EXPECT_EQ(Slot(&I::GetRecordSet), Expected(3, d));
  EXPECT_EQ(Slot(&I::GetRootID), Expected(4, d));
  EXPECT_EQ(Slot(&I::GetIDPrototype), Expected(5, d));
  EXPECT_EQ(Slot(&I::CreateID), Expected(6, d));
  EXPECT_EQ(Slot(&I::IsPictureObject), Expected(7, d));
  EXPECT_EQ(Slot(&I::GeneratePictures), Expected(8, d));
  EXPECT_EQ(Slot(&I::GetForeignReportTypes), Expected(9, d));
  EXPECT_EQ(Slot(&I::GetModelName), Expected(10, d));
  EXPECT_EQ(Slot(&I::SetCurrentTemplate), Expected(11, d));
  EXPECT_EQ(Slot(&I::SetReportDirectory), Expected(12, d));
  EXPECT_EQ(Slot(&I::GetReportDirectory), Expected(13, d));
}

template <class L>
void ExpectListSlots() {
  // Both list classes share this layout: the destructor between GetBitmap and Release pushes
  // Release from position 5 to slot 6.
  const int d = 4;
  EXPECT_EQ(Slot(&L::GetFirst), Expected(0, d));
  EXPECT_EQ(Slot(&L::GetNext), Expected(1, d));
  EXPECT_EQ(Slot(&L::GetIcon), Expected(2, d));
  EXPECT_EQ(Slot(&L::GetBitmap), Expected(3, d));
  EXPECT_EQ(Slot(&L::Release), Expected(5, d));
}

TEST(HostSlots, Lists) {
  ExpectListSlots<CQLTModelCategories>();
  ExpectListSlots<CQLTModelObjects>();
}

TEST(HostSlots, ModelObjectProperty) {
  using P = CQLTModelObjectProperty;
  // Only Release follows the destructor, at position 13, which puts it in slot 14.
  const int d = 12;
  EXPECT_EQ(Slot(&P::GetFirstChild), Expected(0, d));
  EXPECT_EQ(Slot(&P::GetNextChild), Expected(1, d));
  EXPECT_EQ(Slot(&P::GetIcon), Expected(2, d));
  EXPECT_EQ(Slot(&P::GetBitmap), Expected(3, d));
  EXPECT_EQ(Slot(&P::GetName), Expected(4, d));
  EXPECT_EQ(Slot(&P::GetID), Expected(5, d));
  EXPECT_EQ(Slot(&P::Select), Expected(6, d));
  EXPECT_EQ(Slot(&P::Deselect), Expected(7, d));
  EXPECT_EQ(Slot(&P::IsProperty), Expected(8, d));
  EXPECT_EQ(Slot(&P::IsGroup), Expected(9, d));
  EXPECT_EQ(Slot(&P::IsExclusive), Expected(10, d));
  EXPECT_EQ(Slot(&P::IsSelected), Expected(11, d));
  EXPECT_EQ(Slot(&P::Release), Expected(13, d));
}

TEST(HostSlots, RecordSetAndRecord) {
  using S = CQLTRecordSet;
  // The destructor sits at position 3, so GetFirstRecord at position 4 lands in slot 5.
  EXPECT_EQ(Slot(&S::GetColumnCount), Expected(0, 3));
  EXPECT_EQ(Slot(&S::GetColumnType), Expected(1, 3));
  EXPECT_EQ(Slot(&S::GetColumnID), Expected(2, 3));
  EXPECT_EQ(Slot(&S::GetFirstRecord), Expected(4, 3));
  EXPECT_EQ(Slot(&S::GetNextRecord), Expected(5, 3));

  using R = CQLTRecord;
  // The record's destructor comes after every checked method at position 6, so each of them keeps
  // slot equal to position; the last check confirms it is virtual.
  EXPECT_EQ(Slot(&R::GetValue), Expected(0, 6));
  EXPECT_EQ(Slot(&R::GetData), Expected(1, 6));
  EXPECT_EQ(Slot(&R::IsNull), Expected(2, 6));
  EXPECT_EQ(Slot(&R::GetValueCount), Expected(3, 6));
  EXPECT_EQ(Slot(&R::GetValueType), Expected(4, 6));
  EXPECT_EQ(Slot(&R::GetColumnID), Expected(5, 6));
  EXPECT_TRUE(std::has_virtual_destructor_v<R>);
}

// The host classes carry no data of their own: an object is its virtual table pointer.
TEST(HostSlots, NoDataMembers) {
  // A size of one pointer also rules out a second polymorphic base, which would add a second table
  // pointer.
  EXPECT_EQ(sizeof(ID_OBJECT), sizeof(void*));
  EXPECT_EQ(sizeof(CQLTRecord), sizeof(void*));
  EXPECT_EQ(sizeof(CQLTRecordSet), sizeof(void*));
  EXPECT_EQ(sizeof(CQLTModelObjects), sizeof(void*));
  EXPECT_EQ(sizeof(CQLTModelCategories), sizeof(void*));
  EXPECT_EQ(sizeof(CQLTModelObjectProperty), sizeof(void*));
  EXPECT_EQ(sizeof(CQLTModelObjectInterface), sizeof(void*));
}

}  // namespace
