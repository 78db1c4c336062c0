/*
 * Checks how a bus configuration answers lookups by media type, direction and index, how buses are
 * switched on and off, and how a channel count becomes a speaker mask. A lookup hands back a copy
 * of the bus info, yet the copy still reaches the live activity flag, so the tests set that flag
 * against the snapshot taken with it. Unknown buses yield an empty result or ErrBusNotFound,
 * depending on the call.
 */
#include <gtest/gtest.h>

#include "framework/bus/configuration.h"

namespace kestrel::bus {
namespace {

TEST(Configuration, StereoBuses) {
  auto config = Configuration::Stereo();
  EXPECT_EQ(config->Count(kAudio, kInput), 1);
  EXPECT_EQ(config->Count(kAudio, kOutput), 1);
  EXPECT_EQ(config->Count(kEvent, kInput), 0);
  EXPECT_EQ(config->Count(kEvent, kOutput), 0);
  // A media type that is neither audio nor event counts as having no buses; it is not an error.
  EXPECT_EQ(config->Count(2, kInput), 0);

  auto out = config->GetBusInfo(kAudio, kOutput, 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Name, "Stereo Out");
  EXPECT_EQ(out->ChannelCount, 2);
  EXPECT_EQ(out->Direction, kOutput);
  EXPECT_EQ(out->BusType, kMain);
  EXPECT_TRUE(out->IsActive);
  EXPECT_TRUE(out->defaultActive);
  EXPECT_EQ(config->GetBusInfo(kAudio, kInput, 0)->Name, "Stereo In");

  // There is one output bus, so index 1 is just past the end. A negative index, a media type
  // without buses and an unknown media type end the same way, with an empty result.
  EXPECT_FALSE(config->GetBusInfo(kAudio, kOutput, 1));
  EXPECT_FALSE(config->GetBusInfo(kAudio, kOutput, -1));
  EXPECT_FALSE(config->GetBusInfo(kEvent, kOutput, 0));
  EXPECT_FALSE(config->GetBusInfo(2, kOutput, 0));

  // Each configuration owns its own flags.
  auto other = Configuration::Stereo();
  EXPECT_NE(config->AudioBuses[0].active, other->AudioBuses[0].active);
  EXPECT_NE(config->AudioBuses[0].active, config->AudioBuses[1].active);
}

TEST(Configuration, ActivityIsSharedByCopiesAndAddressedPerDirection) {
  auto config = Configuration::Stereo();
  auto before = config->GetBusInfo(kAudio, kInput, 0);
  const uint64_t changes = config->ActivityChanges();
  ASSERT_TRUE(config->SetBusActive(kAudio, kInput, 0, false).ok());
  // A change counts, a repeated activation does not: a reader of the flags
  // only has to compare the count.
  EXPECT_EQ(config->ActivityChanges(), changes + 1);
  ASSERT_TRUE(config->SetBusActive(kAudio, kInput, 0, false).ok());
  EXPECT_EQ(config->ActivityChanges(), changes + 1);
  ASSERT_TRUE(config->SetBusActive(kAudio, kInput, 0, true).ok());
  ASSERT_TRUE(config->SetBusActive(kAudio, kInput, 0, false).ok());
  // Of the four calls, off, off, on, off, the second changed nothing, which leaves three counted
  // changes.
  EXPECT_EQ(config->ActivityChanges(), changes + 3);
  EXPECT_FALSE(config->GetBusInfo(kAudio, kInput, 0)->IsActive);
  EXPECT_FALSE(before->Active());  // the copy sees the live flag
  EXPECT_TRUE(before->IsActive);   // but its snapshot stays as taken
  EXPECT_TRUE(config->GetBusInfo(kAudio, kOutput, 0)->IsActive);

  Error err = config->SetBusActive(kAudio, kInput, 3, true);
  EXPECT_TRUE(err.Is(ErrBusNotFound));
  EXPECT_EQ(err.Message(), "bus not found: mediaType=0, direction=0, index=3");
  EXPECT_TRUE(config->SetBusActive(kEvent, kOutput, 0, true).Is(ErrBusNotFound));
  EXPECT_TRUE(config->SetBusActive(7, kOutput, 0, true).Is(ErrBusNotFound));

  // Index counts only buses of the same direction; a bus without a shared
  // flag keeps its activity in IsActive.
  Configuration mixed;
  // Builds e0 (output), e1 (input), e2 (output). Output index 1 is therefore e2, at position 2 of
  // the vector, and input index 0 is e1.
  for (int i = 0; i < 3; ++i) {
    Info info;
    info.MediaType = kEvent;
    info.Direction = i == 1 ? kInput : kOutput;
    info.Name = "e" + std::to_string(i);
    mixed.EventBuses.push_back(info);
  }
  EXPECT_EQ(mixed.GetBusInfo(kEvent, kOutput, 1)->Name, "e2");
  EXPECT_EQ(mixed.GetBusInfo(kEvent, kInput, 0)->Name, "e1");
  ASSERT_TRUE(mixed.SetBusActive(kEvent, kOutput, 1, true).ok());
  EXPECT_TRUE(mixed.EventBuses[2].IsActive);
  EXPECT_FALSE(mixed.EventBuses[0].IsActive);
}

TEST(Arrangement, ForChannelCounts) {
  // Up to 8 channels the masks are particular layouts; 9 channels give the lowest nine bits, 511.
  // From 64 on all bits are set, however large the count, and a negative count gives 0 as zero
  // channels do.
  struct Case {
    int32_t channels;
    uint64_t want;
  } cases[] = {{0, 0},           {1, 0x80000}, {2, 3},        {3, 7},    {4, 51},
               {5, 55},          {6, 63},      {7, 1591},     {8, 1599}, {9, 511},
               {63, ~0ull >> 1}, {64, ~0ull},  {1000, ~0ull}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(ArrangementForChannels(c.channels), c.want) << c.channels;
}

}  // namespace
}  // namespace kestrel::bus
