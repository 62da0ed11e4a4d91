/*
 * Reads fixed byte arrays through ByteCursor and checks value, position and error state after each
 * step. A read that runs past the end gives zero or empty text and marks the cursor failed, and
 * later reads then fail too, so a caller can read several fields and test Ok once. The last test
 * sends ByteWriter output back through a cursor.
 */
#include "base/byte_cursor.h"
#include "base/byte_writer.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(ByteCursor, ReadsLittleEndianAndFailsStickily) {
    const uint8_t data[] = {0x78, 0x56, 0x34, 0x12, 0x01, 0x02, 'A', 'B', 0, 'C'};
    ByteCursor cursor(data);
    EXPECT_EQ(cursor.U32(), 0x12345678u);
    EXPECT_EQ(cursor.U16(), 0x0201u);
    EXPECT_EQ(cursor.CString(), "AB");
    // Four bytes, two bytes, then "AB" with its terminator: 4 + 2 + 3 = 9.
    EXPECT_EQ(cursor.Position(), 9u);
    EXPECT_EQ(cursor.U32(), 0u); // past the end
    EXPECT_FALSE(cursor.Ok());
    EXPECT_EQ(cursor.U8(), 0u); // stays failed although one byte remains
    EXPECT_EQ(cursor.Remaining(), 0u);
}

TEST(ByteCursor, ReadsBigEndianAndFailsShortReads) {
    const uint8_t data[] = {0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xAA};
    ByteCursor cursor(data);
    EXPECT_EQ(cursor.U16Big(), 0x1234u);
    EXPECT_EQ(cursor.U32Big(), 0x01020304u);
    EXPECT_EQ(cursor.U16Big(), 0u); // one byte left
    EXPECT_FALSE(cursor.Ok());
}

TEST(ByteCursor, CountChecksGuardAllocations) {
    const uint8_t data[16] = {};
    ByteCursor cursor(data);
    // 4 * 4 uses exactly the 16 bytes, 5 * 4 = 20 does not fit, and SIZE_MAX * 8 does not even fit
    // in size_t.
    EXPECT_TRUE(cursor.CanRead(4, 4));
    EXPECT_FALSE(cursor.CanRead(5, 4));
    EXPECT_FALSE(cursor.CanRead(SIZE_MAX, 8));
    ByteCursor slice = cursor.Slice(8);
    EXPECT_EQ(slice.Size(), 8u);
    // The first slice used up 8 of the 16 bytes, so 9 are too many. Both the returned cursor and
    // the one it was cut from fail.
    EXPECT_FALSE(cursor.Slice(9).Ok());
    EXPECT_FALSE(cursor.Ok());
}

TEST(ByteCursor, FieldsAtAnOffsetLeaveThePositionAndFailPastTheEnd) {
    const uint8_t data[] = {0xFF, 0x01, 0, 0, 0, 0x02, 0, 0, 0};
    ByteCursor cursor(data);
    cursor.Skip(1);
    // Offsets count from the current position: 1 + 4 = 5, where the bytes 02 00 00 00 start.
    EXPECT_EQ(cursor.U32At(4), 2u);
    EXPECT_EQ(cursor.U32At(0), 1u);
    EXPECT_EQ(cursor.Position(), 1u);
    EXPECT_TRUE(cursor.Ok());
    EXPECT_EQ(cursor.U32At(5), 0u); // one byte short
    EXPECT_FALSE(cursor.Ok());
    // The same call gave 1 before the failure.
    EXPECT_EQ(cursor.U32At(0), 0u);
}

TEST(ByteCursor, UnterminatedTextFails) {
    const uint8_t data[] = {'A', 'B'};
    ByteCursor cursor(data);
    EXPECT_EQ(cursor.CString(), "");
    EXPECT_FALSE(cursor.Ok());
}

TEST(ByteWriter, WritesWhatTheCursorReads) {
    ByteWriter writer;
    writer.U32(0x0ACEBABE);
    size_t slot = writer.Reserve32();
    writer.F32(1.5f);
    writer.CString("name");
    // Fills the reserved word after later data was written, as a size or count known only at the
    // end would need.
    writer.Patch32(slot, 42);
    ByteCursor cursor(writer.Bytes());
    EXPECT_EQ(cursor.U32(), 0x0ACEBABEu);
    EXPECT_EQ(cursor.U32(), 42u);
    EXPECT_EQ(cursor.F32(), 1.5f);
    EXPECT_EQ(cursor.CString(), "name");
    EXPECT_TRUE(cursor.Ok());
    EXPECT_EQ(cursor.Remaining(), 0u);
}

} // namespace
} // namespace ardunel
