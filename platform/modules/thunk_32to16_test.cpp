/*
 * Tests the 32-to-16 thunk layer. Argument pointers mapped with the SMapLS_IP_EBP_* calls must
 * turn back into the same flat pointers through MapSL until they are released. A connection whose
 * partner cannot be loaded must refuse to attach and leave the library's block unchanged byte for
 * byte.
 */
#include "platform/modules/thunk_32to16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/modules/thunk.h"

namespace platform {
namespace {

// A library block as the thunk compiler lays it out, not connected.
struct Block {
  // The constructor sets all 100 bytes, so two Blocks compare equal with memcmp.
  uint8_t bytes[100];
  Block() {
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, "LS01", 4);
    bytes[4] = 0x30, bytes[5] = 0x1D, bytes[6] = 0x03;
    std::memcpy(bytes + 12, "LB01", 4);
    bytes[28] = 0x24;
    bytes[32] = 0x44;
    std::memset(bytes + 36, 0xCC, 64);
  }
};

TEST(Thunk32To16Test, MappedArgumentsResolveUntilReleased) {
  // Compared at the end, so the three releases must give back every selector that the mappings
  // took.
  const uint32_t before = SelectorsInUse();
  char record[16] = "record";
  int other = 7;
  SEGPTR first = SMapLS_IP_EBP_8(record);
  SEGPTR second = SMapLS_IP_EBP_12(&other);
  SEGPTR third = SMapLS_IP_EBP_16(record + 4);
  EXPECT_EQ(MapSL(first), record);
  EXPECT_EQ(MapSL(second), &other);
  EXPECT_EQ(MapSL(third), record + 4);
  // A null flat pointer maps to 0, the value that the release calls ignore.
  EXPECT_EQ(SMapLS_IP_EBP_8(nullptr), 0u);
  SUnMapLS_IP_EBP_8(first);
  SUnMapLS_IP_EBP_12(second);
  SUnMapLS_IP_EBP_16(third);
  SUnMapLS_IP_EBP_16(0);
  // A released pointer no longer resolves.
  EXPECT_EQ(MapSL(first), nullptr);
  EXPECT_EQ(SelectorsInUse(), before);
}

TEST(Thunk32To16Test, MissingPartnerLeavesTheBlockAsItWas) {
  Block block;
  Block pristine;
  EXPECT_EQ(ConnectedDispatcher(block.bytes), nullptr);
  EXPECT_EQ(ThunkConnect32(block.bytes, "thk_ThunkData16", "NOPARTNER.DLL", "SELF.DLL", nullptr,
                           DLL_PROCESS_ATTACH),
            FALSE);
  // A refused attach writes neither the partner's address nor the dispatcher into the block.
  EXPECT_EQ(std::memcmp(block.bytes, pristine.bytes, sizeof block.bytes), 0);
  EXPECT_EQ(ThunkConnect32(block.bytes, "thk_ThunkData16", "NOPARTNER.DLL", "SELF.DLL", nullptr,
                           DLL_THREAD_ATTACH),
            FALSE);
  // Disconnecting a link that never connected is harmless.
  EXPECT_EQ(ThunkConnect32(block.bytes, "thk_ThunkData16", "NOPARTNER.DLL", "SELF.DLL", nullptr,
                           DLL_PROCESS_DETACH),
            TRUE);
  EXPECT_EQ(std::memcmp(block.bytes, pristine.bytes, sizeof block.bytes), 0);
}

}  // namespace
}  // namespace platform
