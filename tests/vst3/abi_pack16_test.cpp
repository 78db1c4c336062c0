// The record layouts must not change under the packing the published headers
// use: the static assertions of abi.h run again inside pack(16) here.
#pragma pack(push, 16)
#include "vst3/abi.h"
#pragma pack(pop)
