/*
 * Checks a cursor over a fixed run of bytes: how packed fields decode, where each operation stops
 * fitting, and how arrays and signatures are measured from the cursor. The tests share one
 * ten-byte table whose values count up from 1, so a decoded number shows which bytes it came from
 * and in what order. Parts handed out by a reader are compared by pointer with that table, so they
 * must view the bytes in place and not hold a copy.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "platform/graphics/byte_reader.h"

using namespace bytes;

namespace {

// Mixes byte orders on purpose: one read has to decode bytes 0-1 low byte first and bytes 2-5 high
// byte first.
struct Pair {
    U16LE Low;
    U32BE High;
};
// Padding after Low would move High off byte 2 and make a read need more than 6 bytes.
static_assert(sizeof(Pair) == 6);

constexpr std::array<uint8_t, 10> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// Added to a cursor this wraps: 3 + kHuge is 2 in 64 bits, which a bounds check on the plain sum
// would accept.
constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();

TEST(ByteReader, FieldsDecodeInTheirOwnByteOrderAndRoundTrip)
{
    TReader r(kBytes.data(), kBytes.size());
    const auto p = r.Read<Pair>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Low.Get(), 0x0201);
    EXPECT_EQ(p->High.Get(), 0x03040506u);
    EXPECT_EQ(r.Offset(), 6u);

    const auto n = TReader(kBytes.data() + 6, 4).Read<I32LE>();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Get(), 0x0A090807);
    // -2 is 0xFFFFFFFE in two's complement, so the low byte FE is stored first and FF last.
    I32LE negative;
    negative.Set(-2);
    EXPECT_EQ(negative.Bytes[0], 0xFE);
    EXPECT_EQ(negative.Bytes[3], 0xFF);
    EXPECT_EQ(negative.Get(), -2);
    U32BE big;
    big.Set(0x11223344u);
    EXPECT_EQ(big.Bytes[0], 0x11);
    EXPECT_EQ(big.Get(), 0x11223344u);
}

// Each operation at the cursor `start` of the ten bytes: whether it fits, and where the cursor
// is after it (it stays put on a failure).
TEST(ByteReader, EveryOperationFitsExactlyToTheEndAndFailsCleanlyPastIt)
{
    enum Op { ReadPair, Skip, Take, Sub, At };
    struct Case {
        Op What;
        size_t Start;
        uint64_t Offset; // for Sub and At
        uint64_t Count;  // for Skip, Take and Sub
        bool Fits;
        size_t OffsetAfter;
    };
    // A pair read at 4 ends at 4 + 6 = 10 and fits; at 5 it would need 11. Sub counts its offset
    // from the cursor: 2 + 8 = 10 leaves an empty part at the end, 2 + 9 is past it even for no
    // bytes. At counts from the start of the bytes, so offset 10 fits with the cursor at 7.
    const Case cases[] = {
        {ReadPair, 4, 0, 0, true, 10}, {ReadPair, 5, 0, 0, false, 5}, {ReadPair, 10, 0, 0, false, 10},
        {Skip, 0, 0, 10, true, 10},    {Skip, 3, 0, 8, false, 3},     {Skip, 3, 0, kHuge, false, 3},
        {Skip, 10, 0, 0, true, 10},    {Take, 2, 0, 8, true, 10},     {Take, 2, 0, 9, false, 2},
        {Take, 2, 0, kHuge, false, 2}, {Sub, 2, 8, 0, true, 2},       {Sub, 2, 4, 4, true, 2},
        {Sub, 2, 4, 5, false, 2},      {Sub, 2, 9, 0, false, 2},      {Sub, 2, 1, kHuge, false, 2},
        {Sub, 2, kHuge, 2, false, 2},  {At, 7, 10, 0, true, 7},       {At, 7, 11, 0, false, 7},
        {At, 7, kHuge, 0, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.What << " at " << c.Start << " offset " << c.Offset
                                        << " count " << c.Count);
        TReader r(kBytes.data(), kBytes.size());
        ASSERT_TRUE(r.Skip(c.Start));
        bool fits = false;
        size_t partSize = 0;
        const uint8_t* partData = nullptr;
        switch (c.What) {
        case ReadPair:
            fits = r.Read<Pair>().has_value();
            break;
        case Skip:
            fits = r.Skip(c.Count);
            break;
        case Take:
        case Sub:
        case At: {
            const auto part = c.What == Take  ? r.Take(c.Count)
                              : c.What == Sub ? r.Sub(c.Offset, c.Count)
                                              : r.At(c.Offset);
            fits = part.has_value();
            if (part) {
                partSize = part->Size();
                partData = part->Data();
                // A part has a cursor of its own, starting at 0 wherever the part lies in the
                // table.
                EXPECT_EQ(part->Offset(), 0u);
            }
            break;
        }
        }
        EXPECT_EQ(fits, c.Fits);
        // Only Read, Skip and Take move the cursor; Sub and At leave it at Start even when they
        // fit.
        EXPECT_EQ(r.Offset(), c.OffsetAfter);
        if (fits && c.What == Take) {
            EXPECT_EQ(partData, kBytes.data() + c.Start);
            EXPECT_EQ(partSize, c.Count);
        } else if (fits && c.What == Sub) {
            EXPECT_EQ(partData, kBytes.data() + c.Start + c.Offset);
            EXPECT_EQ(partSize, c.Count);
        } else if (fits && c.What == At) {
            EXPECT_EQ(partData, kBytes.data() + c.Offset);
            EXPECT_EQ(partSize, kBytes.size() - c.Offset);
        }
    }
}

TEST(ByteReader, ArraysAndSignaturesAreMeasuredWithinTheBytes)
{
    const uint8_t head[] = {0x01, 0x02, 0x03};
    TReader r(kBytes.data(), kBytes.size());
    EXPECT_TRUE(r.StartsWith(head));
    EXPECT_FALSE(TReader(kBytes.data(), 2).StartsWith(head));
    EXPECT_TRUE(r.Skip(1));
    EXPECT_FALSE(r.StartsWith(head));
    EXPECT_TRUE(TReader().StartsWith({}));
    // Nine bytes are left after the skip: 3 * 3 just fits, 5 * 2 is one too many.
    EXPECT_TRUE(r.HasArray(3, 3));
    EXPECT_FALSE(r.HasArray(5, 2));
    r = TReader(kBytes.data(), kBytes.size());
    EXPECT_TRUE(r.HasArray(5, 2));
    EXPECT_FALSE(r.HasArray(4, 3));
    // 2^63 * 2 wraps to 0 in 64 bits.
    EXPECT_FALSE(r.HasArray(uint64_t{1} << 63, 2));
    EXPECT_FALSE(r.HasArray(2, uint64_t{1} << 63));
    // Elements of no size take no room, whatever their count, so a check that divides by the size
    // has to treat 0 apart.
    EXPECT_TRUE(r.HasArray(kHuge, 0));
    EXPECT_TRUE(r.Has(10));
    EXPECT_FALSE(r.Has(11));
    EXPECT_FALSE(TReader().Read<U16LE>());
}

} // namespace
