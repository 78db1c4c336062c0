// The VST3 host binary interface as seen from C linkage on x86_64 Linux: the
// records the host and the plug-in exchange, every interface table as a
// struct of C function pointers in slot order, the 16-byte interface ids in
// their Linux memory order, the result codes and the constants.
//
// An interface object is one pointer (`lpVtbl`) to its table. Every table
// function receives the interface pointer itself as `self` (typed void* so
// that one implementation object can expose several faces), then the listed
// arguments. Layouts are plain natural alignment; each record's size and the
// offset of every field are pinned below, so a build inside
// `#pragma pack(push, 16)` (what the published headers do) must agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrel::vst3 {

// ---------------------------------------------------------------------------
// Base types

using tresult = int32_t;
using TBool = uint8_t;
using TSize = int64_t;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using TChar = char16_t;
using String128 = char16_t[128];
using TUID = char[16];

// ---------------------------------------------------------------------------
// Result codes (Linux values)

inline constexpr tresult kNoInterface = -1;
// Success is 0 and most failures are positive, so test for equality with kResultOk. A test for
// negative values would catch kNoInterface alone and take kNotImplemented (3) for success.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
// A plain "no" from a yes/no call. Since yes is 0 and no is 1, using such a result directly as a
// C++ condition reads it the wrong way round.
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// ---------------------------------------------------------------------------
// 16-byte ids. The four 32-bit words of an id are stored one after the other,
// each most significant byte first.

struct Uid {
  // Raw bytes without a terminator. Ids may contain zero bytes, as kFUnknownIID does from its
  // first byte on, so string functions cannot compare or copy them.
  char bytes[16];

  const char* data() const { return bytes; }
  // The pointer may be null, but otherwise must have 16 readable bytes behind it.
  bool matches(const void* other) const {
    return other != nullptr && std::memcmp(bytes, other, 16) == 0;
  }
};

// Shifting the bytes out makes the result independent of the machine's byte order: the word
// 0x22888DDB is stored as 22 88 8D DB. Copying the word itself on x86_64 would store DB 8D 88 22.
constexpr Uid makeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
  Uid u{};
  const uint32_t w[4] = {l1, l2, l3, l4};
  for (int i = 0; i < 4; ++i) {
    // Word i fills bytes 4i to 4i + 3, so the third word begins at byte 8.
    u.bytes[i * 4 + 0] = static_cast<char>((w[i] >> 24) & 0xFF);
    u.bytes[i * 4 + 1] = static_cast<char>((w[i] >> 16) & 0xFF);
    u.bytes[i * 4 + 2] = static_cast<char>((w[i] >> 8) & 0xFF);
    u.bytes[i * 4 + 3] = static_cast<char>(w[i] & 0xFF);
  }
  return u;
}

// True when the 16 bytes at `iid` equal `uid` (false for null).
inline bool iidEquals(const void* iid, const Uid& uid) {
  return uid.matches(iid);
}

// Ids are matched byte for byte across the binary boundary. A mistyped digit still compiles and
// shows up as an interface the other side does not find.
inline constexpr Uid kFUnknownIID = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid kIPluginBaseIID = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid kIPluginFactoryIID = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
// Each factory id promises its own table length: 7 slots for the first, 8 for the second and 10
// for the third. An object that answers to a longer interface must hand out the longer table.
inline constexpr Uid kIPluginFactory2IID = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid kIPluginFactory3IID = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid kIComponentIID = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid kIAudioProcessorIID = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid kIEditControllerIID = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid kIEditController2IID = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
inline constexpr Uid kIMidiMappingIID = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr Uid kIUnitInfoIID = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr Uid kIUnitDataIID = makeUid(0x6C389611, 0xD391455D, 0xB870B833, 0x94A0EFDD);
inline constexpr Uid kIProgramListDataIID = makeUid(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
inline constexpr Uid kIBStreamIID = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid kISizeableStreamIID = makeUid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
inline constexpr Uid kIComponentHandlerIID =
    makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr Uid kIComponentHandler2IID =
    makeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
inline constexpr Uid kIParameterChangesIID =
    makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid kIParamValueQueueIID = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid kIEventListIID = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr Uid kIPlugViewIID = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr Uid kIPlugViewContentScaleSupportIID =
    makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
inline constexpr Uid kIPlugFrameIID = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr Uid kIRunLoopIID = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr Uid kITimerHandlerIID = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
inline constexpr Uid kIEventHandlerIID = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr Uid kIConnectionPointIID = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Uid kIHostApplicationIID = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr Uid kIProcessContextRequirementsIID =
    makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

// Checks the first word's two ends, 0x22 first and 0xDB last, so a reversed byte order fails to
// compile. The casts are needed because char is signed here and bytes above 0x7F are negative.
static_assert(kIPluginBaseIID.bytes[0] == static_cast<char>(0x22));
static_assert(kIPluginBaseIID.bytes[3] == static_cast<char>(0xDB));
// The same check across words: the third word starts at byte 8 and the fourth ends at byte 15.
static_assert(kFUnknownIID.bytes[8] == static_cast<char>(0xC0));
static_assert(kFUnknownIID.bytes[15] == static_cast<char>(0x46));

// ---------------------------------------------------------------------------
// Constants

// Media types, bus directions and bus types.
inline constexpr int32_t kAudio = 0;
// Media types, directions and bus types all use 0 and 1 in plain int32_t. The compiler cannot
// notice swapped arguments, and getBusInfo takes type, direction and index in a row.
inline constexpr int32_t kEvent = 1;
inline constexpr int32_t kInput = 0;
inline constexpr int32_t kOutput = 1;
inline constexpr int32_t kMain = 0;
inline constexpr int32_t kAux = 1;
// Bits for BusInfo::flags, unlike the plain values above; both may be set, giving 3.
inline constexpr uint32_t kDefaultActive = 1;
inline constexpr uint32_t kIsControlVoltage = 2;

// I/O modes, process modes, sample sizes.
inline constexpr int32_t kSimple = 0;
inline constexpr int32_t kAdvanced = 1;
// An I/O mode for setIoMode. It has the same value as the process mode kOffline, which goes into
// processMode; the two sets are not interchangeable.
inline constexpr int32_t kOfflineProcessing = 2;
inline constexpr int32_t kRealtime = 0;
inline constexpr int32_t kPrefetch = 1;
inline constexpr int32_t kOffline = 2;
// The sample size chosen here decides which member of the AudioBusBuffers union is in use.
inline constexpr int32_t kSample32 = 0;
inline constexpr int32_t kSample64 = 1;

inline constexpr uint32_t kNoTail = 0;
// A marker and not a length: adding even one sample to it wraps round to 0, so compare against it
// before any arithmetic.
inline constexpr uint32_t kInfiniteTail = 0xFFFFFFFF;

// Speaker arrangements.
inline constexpr SpeakerArrangement kSpeakerArrEmpty = 0;
inline constexpr SpeakerArrangement kSpeakerArrMono = 0x80000;  // bit 19, not the centre
// An arrangement has one bit per speaker, so the number of set bits is the channel count: two
// here, one in kSpeakerArrMono.
inline constexpr SpeakerArrangement kSpeakerArrStereo = 0x3;

// ProcessContext state flags.
inline constexpr uint32_t kPlaying = 0x2;
// Tells whether looping is on; whether the loop's two ends are filled in is the separate flag
// kCycleValid.
inline constexpr uint32_t kCycleActive = 0x4;
inline constexpr uint32_t kRecording = 0x8;
// From here on the bits say which ProcessContext fields hold data. A state of 0x402 means playing
// with a usable tempo, while the bar position and time signature must then be ignored.
inline constexpr uint32_t kSystemTimeValid = 0x100;
inline constexpr uint32_t kProjectTimeMusicValid = 0x200;
inline constexpr uint32_t kTempoValid = 0x400;
inline constexpr uint32_t kBarPositionValid = 0x800;
inline constexpr uint32_t kCycleValid = 0x1000;
inline constexpr uint32_t kTimeSigValid = 0x2000;
inline constexpr uint32_t kSmpteValid = 0x4000;
inline constexpr uint32_t kClockValid = 0x8000;
// Bit 0x10000 is skipped, so the flags cannot be generated by shifting the one before.
inline constexpr uint32_t kContTimeValid = 0x20000;
inline constexpr uint32_t kChordValid = 0x40000;

// IProcessContextRequirements flags.
inline constexpr uint32_t kNeedSystemTime = 0x1;
inline constexpr uint32_t kNeedContinousTimeSamples = 0x2;
inline constexpr uint32_t kNeedProjectTimeMusic = 0x4;
inline constexpr uint32_t kNeedBarPositionMusic = 0x8;
inline constexpr uint32_t kNeedCycleMusic = 0x10;
inline constexpr uint32_t kNeedSamplesToNextClock = 0x20;
// These bits ask for data and are numbered apart from the state bits that announce it: the tempo
// is 0x40 here and 0x400 in ProcessContext::state.
inline constexpr uint32_t kNeedTempo = 0x40;
inline constexpr uint32_t kNeedTimeSignature = 0x80;
inline constexpr uint32_t kNeedChord = 0x100;
inline constexpr uint32_t kNeedFrameRate = 0x200;
inline constexpr uint32_t kNeedTransportState = 0x400;

// ParameterInfo flags.
inline constexpr int32_t kNoFlags = 0;
// Flags combine by OR: an automatable bypass switch carries 0x10001.
inline constexpr int32_t kCanAutomate = 0x1;
inline constexpr int32_t kIsReadOnly = 0x2;
inline constexpr int32_t kIsWrapAround = 0x4;
inline constexpr int32_t kIsList = 0x8;
inline constexpr int32_t kIsHidden = 0x10;
// Jumps from 0x10 to 0x8000; the bits between have no name here.
inline constexpr int32_t kIsProgramChange = 0x8000;
inline constexpr int32_t kIsBypass = 0x10000;

// restartComponent flags.
inline constexpr int32_t kReloadComponent = 0x1;
// Several changes can go into one restartComponent call: new latency and new parameter values
// together are 0x8 | 0x4 = 0xC.
inline constexpr int32_t kIoChanged = 0x2;
inline constexpr int32_t kParamValuesChanged = 0x4;
inline constexpr int32_t kLatencyChanged = 0x8;
inline constexpr int32_t kParamTitlesChanged = 0x10;
inline constexpr int32_t kMidiCCAssignmentChanged = 0x20;
inline constexpr int32_t kNoteExpressionChanged = 0x40;
inline constexpr int32_t kIoTitlesChanged = 0x80;
inline constexpr int32_t kPrefetchableSupportChanged = 0x100;
inline constexpr int32_t kRoutingInfoChanged = 0x200;
inline constexpr int32_t kKeyswitchChanged = 0x400;
inline constexpr int32_t kParamIDMappingChanged = 0x800;

// Event types and flags.
inline constexpr uint16_t kNoteOnEvent = 0;
// The value in Event::type selects the union member to read; this one selects noteOff.
inline constexpr uint16_t kNoteOffEvent = 1;
inline constexpr uint16_t kDataEvent = 2;
inline constexpr uint16_t kPolyPressureEvent = 3;
inline constexpr uint16_t kNoteExpressionValueEvent = 4;
inline constexpr uint16_t kNoteExpressionTextEvent = 5;
inline constexpr uint16_t kChordEvent = 6;
inline constexpr uint16_t kScaleEvent = 7;
inline constexpr uint16_t kNoteExpressionIntValueEvent = 8;
// The highest uint16_t value, far from the run of 0 to 8, so a table indexed by event type needs a
// separate case for it.
inline constexpr uint16_t kLegacyMIDICCOutEvent = 65535;
// Goes into Event::flags, not into Event::type.
inline constexpr uint16_t kIsLive = 0x1;

// Units, programs, parameter ids.
inline constexpr int32_t kRootUnitId = 0;
// The parent of the root unit, whose own id is 0. Being negative, it cannot be mistaken for the
// root.
inline constexpr int32_t kNoParentUnitId = -1;
inline constexpr int32_t kNoProgramListId = -1;
inline constexpr int32_t kAllProgramInvalid = -1;
// Lies above kMaxParamId, so it cannot collide with a usable parameter id. ParamID is unsigned;
// seen as int32_t this value would be -1.
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;
inline constexpr ParamID kMinParamId = 0;
inline constexpr ParamID kMaxParamId = 0x7FFFFFFF;

// MIDI controller numbers usable with IMidiMapping.
inline constexpr int16_t kAfterTouch = 128;
inline constexpr int16_t kPitchBend = 129;
// A count, not a controller: numbers run from 0 to 129, so an array of this size has a place for
// each.
inline constexpr int16_t kCountCtrlNumber = 130;

// IBStream seek modes.
inline constexpr int32_t kIBSeekSet = 0;
// The three modes have the same numbers as SEEK_SET, SEEK_CUR and SEEK_END on Linux.
inline constexpr int32_t kIBSeekCur = 1;
inline constexpr int32_t kIBSeekEnd = 2;

// Factory and class constants.
inline constexpr int32_t kFactoryNoFlags = 0;
// Bits of PFactoryInfo::flags. The two class flags further down belong to classFlags and reuse the
// values 1 and 2 with other meanings.
inline constexpr int32_t kClassesDiscardable = 0x1;
inline constexpr int32_t kLicenseCheck = 0x2;
inline constexpr int32_t kComponentNonDiscardable = 0x8;
inline constexpr int32_t kUnicode = 0x10;
// The largest int32_t, used as a class's cardinality to say that there is no limit on instances.
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
inline constexpr uint32_t kDistributable = 1;
inline constexpr uint32_t kSimpleModeSupported = 2;
inline constexpr char kVstAudioEffectClass[] = "Audio Module Class";
// The interface version these declarations follow, as PClassInfo2 reports it.
inline constexpr char kSdkVersionString[] = "VST 3.7.14";
// Class categories are compared as text. This one has 26 characters and a terminator, which fits
// the 32-byte category field.
inline constexpr char kVstComponentControllerClass[] = "Component Controller Class";
inline constexpr char kEditorViewType[] = "editor";
// With this type the parent passed to attached is an X11 window id carried in the pointer's value,
// and must not be dereferenced.
inline constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";

// Fixed text field sizes.
inline constexpr int kFactoryVendorSize = 64;
// The records below spell these lengths as literals, so changing a constant here does not change a
// layout. Lengths include the terminator.
inline constexpr int kFactoryURLSize = 256;
inline constexpr int kFactoryEmailSize = 128;
inline constexpr int kClassCategorySize = 32;
inline constexpr int kClassNameSize = 64;
inline constexpr int kClassVendorSize = 64;
inline constexpr int kClassVersionSize = 64;
inline constexpr int kClassSubCategoriesSize = 128;
// Counted in UTF-16 units: a field of this size takes 256 bytes and holds up to 127 units and a
// terminator.
inline constexpr int kString128Size = 128;

// Knob modes.
inline constexpr int32_t kCircularMode = 0;
inline constexpr int32_t kRelativCircularMode = 1;
inline constexpr int32_t kLinearMode = 2;

// Key modifiers of IPlugView onKeyDown / onKeyUp.
inline constexpr int16_t kShiftKey = 0x1;
// Modifiers combine by OR: Shift with Control is 0x9.
inline constexpr int16_t kAlternateKey = 0x2;
inline constexpr int16_t kCommandKey = 0x4;
inline constexpr int16_t kControlKey = 0x8;

// Virtual key codes of IPlugView onKeyDown / onKeyUp.
enum VirtualKeyCode : int16_t {
  // Numbering starts at 1 and runs on implicitly, so inserting or removing a name shifts every
  // code after it.
  KEY_BACK = 1,
  KEY_TAB,
  KEY_CLEAR,
  KEY_RETURN,
  KEY_PAUSE,
  KEY_ESCAPE,
  KEY_SPACE,
  KEY_NEXT,
  KEY_END,
  KEY_HOME,
  KEY_LEFT,
  KEY_UP,
  KEY_RIGHT,
  KEY_DOWN,
  KEY_PAGEUP,
  KEY_PAGEDOWN,
  KEY_SELECT,
  KEY_PRINT,
  KEY_ENTER,
  KEY_SNAPSHOT,
  KEY_INSERT,
  KEY_DELETE,
  KEY_HELP,
  // The digits are consecutive, 24 to 33, so digit d is KEY_NUMPAD0 + d.
  KEY_NUMPAD0,
  KEY_NUMPAD1,
  KEY_NUMPAD2,
  KEY_NUMPAD3,
  KEY_NUMPAD4,
  KEY_NUMPAD5,
  KEY_NUMPAD6,
  KEY_NUMPAD7,
  KEY_NUMPAD8,
  KEY_NUMPAD9,
  KEY_MULTIPLY,
  KEY_ADD,
  KEY_SEPARATOR,
  KEY_SUBTRACT,
  KEY_DECIMAL,
  KEY_DIVIDE,
  // F1 to F12 are 40 to 51.
  KEY_F1,
  KEY_F2,
  KEY_F3,
  KEY_F4,
  KEY_F5,
  KEY_F6,
  KEY_F7,
  KEY_F8,
  KEY_F9,
  KEY_F10,
  KEY_F11,
  KEY_F12,
  KEY_NUMLOCK,
  KEY_SCROLL,
  KEY_SHIFT,
  KEY_CONTROL,
  KEY_ALT,
  KEY_EQUALS,
  KEY_CONTEXTMENU,
  KEY_MEDIA_PLAY,
  KEY_MEDIA_STOP,
  KEY_MEDIA_PREV,
  KEY_MEDIA_NEXT,
  KEY_VOLUME_UP,
  KEY_VOLUME_DOWN,
  // F13 is 65 and not 52, because other keys come between. Counting on from KEY_F1 therefore works
  // up to F12, and F13 to F24 need their own base.
  KEY_F13,
  KEY_F14,
  KEY_F15,
  KEY_F16,
  KEY_F17,
  KEY_F18,
  KEY_F19,
  KEY_F20,
  KEY_F21,
  KEY_F22,
  KEY_F23,
  KEY_F24,
  KEY_SUPER,
};
// Fails when a name is added or dropped above. Two names that trade places leave the total as it
// is and pass.
static_assert(KEY_SUPER == 77);
// Well above the last named code, 77, so the two ranges do not overlap.
inline constexpr int16_t VKEY_FIRST_ASCII = 128;

// ---------------------------------------------------------------------------
// Records

struct PFactoryInfo {
  // Fixed fields stored in the record itself, so the caller provides all 452 bytes and no string
  // has to be freed.
  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};

struct PClassInfo {
  // The 16 raw bytes of a class id, in the same order as Uid, not text.
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
};

// Starts with the same four fields as PClassInfo, so the first 116 bytes of both records agree.
struct PClassInfo2 {
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
  uint32_t classFlags;
  // One string in which the subcategories are separated by vertical bars.
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];
};

// The wide form of PClassInfo2. The name, vendor and the two version fields become UTF-16, while
// category and subCategories stay 8-bit, so the record cannot be filled by widening every text.
struct PClassInfoW {
  char cid[16];
  int32_t cardinality;
  char category[32];
  char16_t name[64];
  uint32_t classFlags;
  char subCategories[128];
  char16_t vendor[64];
  char16_t version[64];
  char16_t sdkVersion[64];
};

struct ProcessSetup {
  int32_t processMode;
  int32_t symbolicSampleSize;
  // The upper limit for numSamples in later process calls; buffers sized from it in
  // setupProcessing need not grow while audio runs.
  int32_t maxSamplesPerBlock;
  double sampleRate;
};

struct AudioBusBuffers {
  int32_t numChannels;
  // One bit per channel, channel 0 lowest: 0x3 marks both channels of a stereo bus as silent. Its
  // 8-byte alignment leaves a gap of 4 bytes after numChannels.
  uint64_t silenceFlags;
  // Both members are the same pointer slot. ProcessData::symbolicSampleSize says which to use:
  // kSample32 for float, kSample64 for double.
  union {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};

struct Chord {
  uint8_t keyNote;
  uint8_t rootNote;
  int16_t chordMask;
};

struct FrameRate {
  uint32_t framesPerSecond;
  uint32_t flags;
};

struct ProcessContext {
  // Must be examined first, since it tells which of the optional fields below are filled in.
  uint32_t state;
  double sampleRate;
  // The state flags have no validity bit for this field or for sampleRate.
  int64_t projectTimeSamples;
  int64_t systemTime;
  int64_t continousTimeSamples;
  // Musical positions count quarter notes: at a tempo of 120, one second advances this by 2.0.
  double projectTimeMusic;
  double barPositionMusic;
  // Both ends of the loop share the one validity flag kCycleValid.
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  Chord chord;
  int32_t smpteOffsetSubframes;
  FrameRate frameRate;
  int32_t samplesToNextClock;
};

// Declared ahead because ProcessData holds pointers to these interfaces, whose tables come later.
struct IParameterChanges;
struct IEventList;

struct ProcessData {
  int32_t processMode;
  int32_t symbolicSampleSize;
  // May be 0 when the host calls process just to deliver parameter changes, so loops and divisions
  // must cope with an empty block.
  int32_t numSamples;
  int32_t numInputs;
  int32_t numOutputs;
  // An array of numInputs buses, each with its own array of channel pointers; outputs is built the
  // same way with numOutputs.
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  // Optional: the pointer can be null, apart from the flags inside that mark single fields as
  // valid.
  ProcessContext* processContext;
};

struct BusInfo {
  int32_t mediaType;
  int32_t direction;
  int32_t channelCount;
  // The text sits inside the record, 256 bytes of it, and has to end with a zero unit within them.
  char16_t name[128];
  int32_t busType;
  uint32_t flags;
};

struct RoutingInfo {
  int32_t mediaType;
  int32_t busIndex;
  int32_t channel;
};

struct ParameterInfo {
  uint32_t id;
  char16_t title[128];
  char16_t shortTitle[128];
  char16_t units[128];
  // The number of steps, one less than the number of states: 0 is continuous, 1 is a switch and 3
  // gives four choices.
  int32_t stepCount;
  // In the normalized range 0 to 1, whatever the plain range shown to the user.
  double defaultNormalizedValue;
  int32_t unitId;
  int32_t flags;
};

struct ProgramListInfo {
  // An id, which getProgramName takes as listId. It is not the listIndex by which
  // getProgramListInfo finds this record.
  int32_t id;
  char16_t name[128];
  int32_t programCount;
};

struct UnitInfo {
  int32_t id;
  // Links the units into a tree; the root has kNoParentUnitId here.
  int32_t parentUnitId;
  char16_t name[128];
  int32_t programListId;
};

// Two corners and no size: the width is right - left and the height is bottom - top.
struct ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct NoteOnEvent {
  int16_t channel;
  int16_t pitch;
  float tuning;
  float velocity;
  int32_t length;
  // Identifies one sounding note, so that note-off and note expression events can refer to it; -1
  // means that no id was given.
  int32_t noteId;
};

// Not a shortened NoteOnEvent: velocity and tuning change places, with velocity at offset 4 here
// and 8 there. Reading one record as the other would mix up the two floats.
struct NoteOffEvent {
  int16_t channel;
  int16_t pitch;
  float velocity;
  int32_t noteId;
  float tuning;
};

struct DataEvent {
  uint32_t size;
  uint32_t type;
  // Points at data kept elsewhere, so copying the Event does not copy the bytes. Whoever keeps an
  // event must copy them too; the same holds for the text pointers below.
  const uint8_t* bytes;
};

struct PolyPressureEvent {
  int16_t channel;
  int16_t pitch;
  float pressure;
  int32_t noteId;
};

struct NoteExpressionValueEvent {
  uint32_t typeId;
  int32_t noteId;
  double value;
};

// The largest event payload: 12 bytes of fields, 4 of padding and an 8-byte pointer make 24, which
// fixes the size of the union in Event.
struct NoteExpressionTextEvent {
  uint32_t typeId;
  int32_t noteId;
  uint32_t textLen;
  const char16_t* text;
};

struct ChordEvent {
  int16_t root;
  int16_t bassNote;
  int16_t mask;
  // A count of UTF-16 units. With the three fields before it, it fills 8 bytes exactly, so the
  // pointer follows without a gap.
  uint16_t textLen;
  const char16_t* text;
};

// One 16-bit field fewer than ChordEvent, so 2 bytes of padding stand before the pointer and
// textLen is at 4 instead of 6.
struct ScaleEvent {
  int16_t root;
  int16_t mask;
  uint16_t textLen;
  const char16_t* text;
};

struct NoteExpressionIntValueEvent {
  uint32_t typeId;
  int32_t noteId;
  uint64_t value;
};

struct LegacyMIDICCOutEvent {
  // Unsigned, so that it can hold the controller numbers 128 and 129 above; the signed fields
  // beside it stop at 127.
  uint8_t controlNumber;
  int8_t channel;
  int8_t value;
  int8_t value2;
};

// The header takes 20 bytes and the union needs 8-byte alignment, so payloads begin at 24 and the
// whole event has 24 + 24 = 48 bytes, whatever its type.
struct Event {
  int32_t busIndex;
  int32_t sampleOffset;
  double ppqPosition;
  uint16_t flags;
  uint16_t type;
  // Read just the member that type names; the others see the same bytes under a different layout.
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    ChordEvent chord;
    ScaleEvent scale;
    NoteExpressionIntValueEvent noteExpressionIntValue;
    LegacyMIDICCOutEvent midiCCOut;
  };
};

// ---------------------------------------------------------------------------
// Interface tables. Slots 0-2 of every table are the FUnknown slots.

#define KESTREL_VST3_FUNKNOWN_SLOTS                                   \
  tresult (*queryInterface)(void* self, const char* iid, void** obj); \
  uint32_t (*addRef)(void* self);                                     \
  uint32_t (*release)(void* self)

// The slots common to every table. Because they come first everywhere, any interface pointer can
// be used as an FUnknown to query it or to count references.
struct FUnknownVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
};
struct FUnknown {
  const FUnknownVtbl* lpVtbl;
};

// These two slots, 3 and 4, return in the same place in the component and controller tables, so
// either object can also be driven as an IPluginBase.
struct IPluginBaseVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, FUnknown* context);
  tresult (*terminate)(void* self);
};
struct IPluginBase {
  const IPluginBaseVtbl* lpVtbl;
};

struct IPluginFactoryVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
  // Returns the count itself and not a result code; valid class indexes run from 0 to one less.
  int32_t (*countClasses)(void* self);
  tresult (*getClassInfo)(void* self, int32_t index, PClassInfo* info);
  // On success obj receives an interface with a reference that the caller has to release. Both ids
  // are 16 raw bytes.
  tresult (*createInstance)(void* self, const char* cid, const char* iid, void** obj);
};
struct IPluginFactory {
  const IPluginFactoryVtbl* lpVtbl;
};

// Repeats the IPluginFactory slots in the same order and adds one. Repeating them keeps the table
// a plain struct whose offsets can be checked, which inheritance would not.
struct IPluginFactory2Vtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
  int32_t (*countClasses)(void* self);
  tresult (*getClassInfo)(void* self, int32_t index, PClassInfo* info);
  tresult (*createInstance)(void* self, const char* cid, const char* iid, void** obj);
  tresult (*getClassInfo2)(void* self, int32_t index, PClassInfo2* info);
};

struct IPluginFactory3Vtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
  int32_t (*countClasses)(void* self);
  tresult (*getClassInfo)(void* self, int32_t index, PClassInfo* info);
  tresult (*createInstance)(void* self, const char* cid, const char* iid, void** obj);
  tresult (*getClassInfo2)(void* self, int32_t index, PClassInfo2* info);
  // Index 8; a caller must have obtained the third factory interface before reading this far into
  // a table.
  tresult (*getClassInfoUnicode)(void* self, int32_t index, PClassInfoW* info);
  tresult (*setHostContext)(void* self, FUnknown* context);
};

struct IBStream;

struct IComponentVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, FUnknown* context);
  tresult (*terminate)(void* self);
  // The callee writes 16 bytes of id, so the buffer must be that large; no terminator is added.
  tresult (*getControllerClassId)(void* self, char* classId);
  tresult (*setIoMode)(void* self, int32_t mode);
  int32_t (*getBusCount)(void* self, int32_t type, int32_t dir);
  // The index counts within one media type and direction, so audio inputs and audio outputs each
  // start at 0.
  tresult (*getBusInfo)(void* self, int32_t type, int32_t dir, int32_t index, BusInfo* bus);
  tresult (*getRoutingInfo)(void* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
  tresult (*activateBus)(void* self, int32_t type, int32_t dir, int32_t index, TBool state);
  tresult (*setActive)(void* self, TBool state);
  tresult (*setState)(void* self, IBStream* state);
  tresult (*getState)(void* self, IBStream* state);
};
struct IComponent {
  const IComponentVtbl* lpVtbl;
};

// Continues straight after the FUnknown slots. Unlike the component table it has no initialize and
// terminate, so an IAudioProcessor pointer cannot stand in for an IPluginBase.
struct IAudioProcessorVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*setBusArrangements)(void* self, SpeakerArrangement* inputs, int32_t numIns,
                                SpeakerArrangement* outputs, int32_t numOuts);
  tresult (*getBusArrangement)(void* self, int32_t dir, int32_t index, SpeakerArrangement* arr);
  // Yes is kResultTrue, which is 0.
  tresult (*canProcessSampleSize)(void* self, int32_t symbolicSampleSize);
  uint32_t (*getLatencySamples)(void* self);
  // Fixes the sample rate, sample size and largest block before processing; a host calls it while
  // the component is inactive.
  tresult (*setupProcessing)(void* self, ProcessSetup* setup);
  tresult (*setProcessing)(void* self, TBool state);
  tresult (*process)(void* self, ProcessData* data);
  uint32_t (*getTailSamples)(void* self);
};
struct IAudioProcessor {
  const IAudioProcessorVtbl* lpVtbl;
};

struct IComponentHandler;
struct IPlugView;

struct IEditControllerVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*initialize)(void* self, FUnknown* context);
  tresult (*terminate)(void* self);
  // Receives the state that the component saved, so that the controller can follow it. The next
  // two slots carry the controller's own, separate state.
  tresult (*setComponentState)(void* self, IBStream* state);
  tresult (*setState)(void* self, IBStream* state);
  tresult (*getState)(void* self, IBStream* state);
  int32_t (*getParameterCount)(void* self);
  tresult (*getParameterInfo)(void* self, int32_t paramIndex, ParameterInfo* info);
  // Writes into a caller's buffer of 128 UTF-16 units; the signature does not carry that size.
  tresult (*getParamStringByValue)(void* self, ParamID id, ParamValue valueNormalized,
                                   char16_t* string);
  tresult (*getParamValueByString)(void* self, ParamID id, char16_t* string,
                                   ParamValue* valueNormalized);
  // Returns the value directly, which leaves no room for an error code.
  ParamValue (*normalizedParamToPlain)(void* self, ParamID id, ParamValue valueNormalized);
  ParamValue (*plainParamToNormalized)(void* self, ParamID id, ParamValue plainValue);
  ParamValue (*getParamNormalized)(void* self, ParamID id);
  tresult (*setParamNormalized)(void* self, ParamID id, ParamValue value);
  tresult (*setComponentHandler)(void* self, IComponentHandler* handler);
  // Returns the view itself or null, and its reference passes to the caller.
  IPlugView* (*createView)(void* self, const char* name);
};
struct IEditController {
  const IEditControllerVtbl* lpVtbl;
};

struct IEditController2Vtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*setKnobMode)(void* self, int32_t mode);
  // With onlyCheck set, the call asks whether help exists and opens nothing.
  tresult (*openHelp)(void* self, TBool onlyCheck);
  tresult (*openAboutBox)(void* self, TBool onlyCheck);
};

struct IMidiMappingVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  // The id is meaningful just when the call returns kResultTrue; otherwise the controller has no
  // parameter assigned.
  tresult (*getMidiControllerAssignment)(void* self, int32_t busIndex, int16_t channel,
                                         int16_t midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
  const IMidiMappingVtbl* lpVtbl;
};

// On the processor; the host asks between initialize and setActive.
struct IProcessContextRequirementsVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  uint32_t (*getProcessContextRequirements)(void* self);  // kNeed* flags
};
struct IProcessContextRequirements {
  const IProcessContextRequirementsVtbl* lpVtbl;
};

struct IUnitInfoVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  int32_t (*getUnitCount)(void* self);
  tresult (*getUnitInfo)(void* self, int32_t unitIndex, UnitInfo* info);
  int32_t (*getProgramListCount)(void* self);
  tresult (*getProgramListInfo)(void* self, int32_t listIndex, ProgramListInfo* info);
  // Takes the list's id, while getProgramListInfo above takes its position. Swapping the two
  // compiles, since both are int32_t.
  tresult (*getProgramName)(void* self, int32_t listId, int32_t programIndex, char16_t* name);
  tresult (*getProgramInfo)(void* self, int32_t listId, int32_t programIndex,
                            const char* attributeId, char16_t* attributeValue);
  tresult (*hasProgramPitchNames)(void* self, int32_t listId, int32_t programIndex);
  tresult (*getProgramPitchName)(void* self, int32_t listId, int32_t programIndex,
                                 int16_t midiPitch, char16_t* name);
  int32_t (*getSelectedUnit)(void* self);
  tresult (*selectUnit)(void* self, int32_t unitId);
  tresult (*getUnitByBus)(void* self, int32_t type, int32_t dir, int32_t busIndex, int32_t channel,
                          int32_t* unitId);
  // The first argument is either a program list id or a unit id, depending on what the data is
  // for.
  tresult (*setUnitProgramData)(void* self, int32_t listOrUnitId, int32_t programIndex,
                                IBStream* data);
};
struct IUnitInfo {
  const IUnitInfoVtbl* lpVtbl;
};

struct IBStreamVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  // Can deliver fewer bytes than asked for, so a reader has to look at numBytesRead and not at the
  // result code alone.
  tresult (*read)(void* self, void* buffer, int32_t numBytes, int32_t* numBytesRead);
  tresult (*write)(void* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten);
  // A signed offset, so kIBSeekCur and kIBSeekEnd can move backwards.
  tresult (*seek)(void* self, int64_t pos, int32_t mode, int64_t* result);
  tresult (*tell)(void* self, int64_t* pos);
};
struct IBStream {
  const IBStreamVtbl* lpVtbl;
};

struct IComponentHandlerVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  // An edit is a bracket: beginEdit, any number of performEdit calls, then endEdit for the same
  // id. It lets the host record one gesture as one change.
  tresult (*beginEdit)(void* self, ParamID id);
  tresult (*performEdit)(void* self, ParamID id, ParamValue valueNormalized);
  tresult (*endEdit)(void* self, ParamID id);
  tresult (*restartComponent)(void* self, int32_t flags);
};
struct IComponentHandler {
  const IComponentHandlerVtbl* lpVtbl;
};

struct IComponentHandler2Vtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*setDirty)(void* self, TBool state);
  tresult (*requestOpenEditor)(void* self, const char* name);
  // Pairs with finishGroupEdit, so that edits of several parameters can count as one.
  tresult (*startGroupEdit)(void* self);
  tresult (*finishGroupEdit)(void* self);
};
struct IComponentHandler2 {
  const IComponentHandler2Vtbl* lpVtbl;
};

struct IParamValueQueue;

struct IParameterChangesVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  int32_t (*getParameterCount)(void* self);
  // Hands out a pointer to a queue that the list still owns, without a reference for the caller to
  // release.
  IParamValueQueue* (*getParameterData)(void* self, int32_t index);
  // The id goes in by pointer and the new queue's position comes back through index.
  IParamValueQueue* (*addParameterData)(void* self, const ParamID* id, int32_t* index);
};
struct IParameterChanges {
  const IParameterChangesVtbl* lpVtbl;
};

struct IParamValueQueueVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  ParamID (*getParameterId)(void* self);
  int32_t (*getPointCount)(void* self);
  // The sample offset counts from the start of the current block.
  tresult (*getPoint)(void* self, int32_t index, int32_t* sampleOffset, ParamValue* value);
  tresult (*addPoint)(void* self, int32_t sampleOffset, ParamValue value, int32_t* index);
};
struct IParamValueQueue {
  const IParamValueQueueVtbl* lpVtbl;
};

struct IEventListVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  int32_t (*getEventCount)(void* self);
  // Fills the caller's record. Data and text payloads remain pointers, so they do not gain a
  // longer life through this copy.
  tresult (*getEvent)(void* self, int32_t index, Event* e);
  tresult (*addEvent)(void* self, Event* e);
};
struct IEventList {
  const IEventListVtbl* lpVtbl;
};

struct IPlugFrame;

struct IPlugViewVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*isPlatformTypeSupported)(void* self, const char* type);
  // The type string tells how parent is to be read, so the two arguments belong together.
  tresult (*attached)(void* self, void* parent, const char* type);
  tresult (*removed)(void* self);
  tresult (*onWheel)(void* self, float distance);
  // The character and the virtual key code arrive side by side; keyCode uses the VirtualKeyCode
  // values and modifiers the k...Key bits.
  tresult (*onKeyDown)(void* self, char16_t key, int16_t keyCode, int16_t modifiers);
  tresult (*onKeyUp)(void* self, char16_t key, int16_t keyCode, int16_t modifiers);
  tresult (*getSize)(void* self, ViewRect* size);
  tresult (*onSize)(void* self, ViewRect* newSize);
  tresult (*onFocus)(void* self, TBool state);
  tresult (*setFrame)(void* self, IPlugFrame* frame);
  // Answers yes with kResultTrue, so 0 means resizable.
  tresult (*canResize)(void* self);
  // The rectangle goes both ways: the view may change the proposed size in place.
  tresult (*checkSizeConstraint)(void* self, ViewRect* rect);
};
struct IPlugView {
  const IPlugViewVtbl* lpVtbl;
};

struct IPlugViewContentScaleSupportVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*setContentScaleFactor)(void* self, float factor);
};
struct IPlugViewContentScaleSupport {
  const IPlugViewContentScaleSupportVtbl* lpVtbl;
};

struct IPlugFrameVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  // Called by the plug-in to ask for a new size; the host then reports the size through the view's
  // onSize.
  tresult (*resizeView)(void* self, IPlugView* view, ViewRect* newSize);
};
struct IPlugFrame {
  const IPlugFrameVtbl* lpVtbl;
};

struct IEventHandler;
struct ITimerHandler;

struct IRunLoopVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  // Lets the host's event loop watch a file descriptor for the plug-in, as an X11 connection needs
  // on Linux.
  tresult (*registerEventHandler)(void* self, IEventHandler* handler, int fd);
  // Identifies the registration by the handler alone, without the descriptor.
  tresult (*unregisterEventHandler)(void* self, IEventHandler* handler);
  tresult (*registerTimer)(void* self, ITimerHandler* handler, uint64_t milliseconds);
  tresult (*unregisterTimer)(void* self, ITimerHandler* handler);
};
struct IRunLoop {
  const IRunLoopVtbl* lpVtbl;
};

struct ITimerHandlerVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  // Returns nothing, so a handler has no way to report a failure or to stop its timer; stopping
  // goes through unregisterTimer.
  void (*onTimer)(void* self);
};
struct ITimerHandler {
  const ITimerHandlerVtbl* lpVtbl;
};

struct IEventHandlerVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  // The descriptor is passed along, so one handler object can tell several of them apart.
  void (*onFDIsSet)(void* self, int fd);
};
struct IEventHandler {
  const IEventHandlerVtbl* lpVtbl;
};

struct IHostApplicationVtbl {
  KESTREL_VST3_FUNKNOWN_SLOTS;
  tresult (*getName)(void* self, char16_t* name);
  // Same purpose as the factory's createInstance, but at slot 4 instead of 6 and with ids that are
  // not const, so the two function types do not convert into each other.
  tresult (*createInstance)(void* self, char* cid, char* iid, void** obj);
};
struct IHostApplication {
  const IHostApplicationVtbl* lpVtbl;
};

#undef KESTREL_VST3_FUNKNOWN_SLOTS

// ---------------------------------------------------------------------------
// Pinned layouts

#define KESTREL_VST3_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "." #f)

// 64 + 256 + 128 + 4 = 452, without padding. Offsets are checked besides the size because two
// fields of equal size could trade places without changing the total.
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
KESTREL_VST3_AT(PFactoryInfo, vendor, 0);
KESTREL_VST3_AT(PFactoryInfo, url, 64);
KESTREL_VST3_AT(PFactoryInfo, email, 320);
KESTREL_VST3_AT(PFactoryInfo, flags, 448);

static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
KESTREL_VST3_AT(PClassInfo, cid, 0);
KESTREL_VST3_AT(PClassInfo, cardinality, 16);
KESTREL_VST3_AT(PClassInfo, category, 20);
KESTREL_VST3_AT(PClassInfo, name, 52);

// 116 bytes shared with PClassInfo, then 4 + 128 + 3 * 64 = 324 more.
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
KESTREL_VST3_AT(PClassInfo2, cid, 0);
KESTREL_VST3_AT(PClassInfo2, cardinality, 16);
KESTREL_VST3_AT(PClassInfo2, category, 20);
KESTREL_VST3_AT(PClassInfo2, name, 52);
KESTREL_VST3_AT(PClassInfo2, classFlags, 116);
KESTREL_VST3_AT(PClassInfo2, subCategories, 120);
KESTREL_VST3_AT(PClassInfo2, vendor, 248);
KESTREL_VST3_AT(PClassInfo2, version, 312);
KESTREL_VST3_AT(PClassInfo2, sdkVersion, 376);

static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4);
KESTREL_VST3_AT(PClassInfoW, cid, 0);
KESTREL_VST3_AT(PClassInfoW, cardinality, 16);
KESTREL_VST3_AT(PClassInfoW, category, 20);
KESTREL_VST3_AT(PClassInfoW, name, 52);
// The first four fields end at 180 instead of 116, because 64 UTF-16 units of name take 128 bytes.
KESTREL_VST3_AT(PClassInfoW, classFlags, 180);
KESTREL_VST3_AT(PClassInfoW, subCategories, 184);
KESTREL_VST3_AT(PClassInfoW, vendor, 312);
KESTREL_VST3_AT(PClassInfoW, version, 440);
KESTREL_VST3_AT(PClassInfoW, sdkVersion, 568);

// The 8-byte alignment comes from the double and puts 4 bytes of padding between offsets 12 and
// 16.
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
KESTREL_VST3_AT(ProcessSetup, processMode, 0);
KESTREL_VST3_AT(ProcessSetup, symbolicSampleSize, 4);
KESTREL_VST3_AT(ProcessSetup, maxSamplesPerBlock, 8);
KESTREL_VST3_AT(ProcessSetup, sampleRate, 16);

static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
KESTREL_VST3_AT(AudioBusBuffers, numChannels, 0);
KESTREL_VST3_AT(AudioBusBuffers, silenceFlags, 8);
KESTREL_VST3_AT(AudioBusBuffers, channelBuffers32, 16);
// The same offset as the line above: this is what confirms that the two pointers share one slot.
KESTREL_VST3_AT(AudioBusBuffers, channelBuffers64, 16);

static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
KESTREL_VST3_AT(ProcessData, processMode, 0);
KESTREL_VST3_AT(ProcessData, symbolicSampleSize, 4);
KESTREL_VST3_AT(ProcessData, numSamples, 8);
KESTREL_VST3_AT(ProcessData, numInputs, 12);
KESTREL_VST3_AT(ProcessData, numOutputs, 16);
// Five 32-bit fields end at 20; the pointers need a multiple of 8 and so begin at 24. Seven
// pointers then reach 80.
KESTREL_VST3_AT(ProcessData, inputs, 24);
KESTREL_VST3_AT(ProcessData, outputs, 32);
KESTREL_VST3_AT(ProcessData, inputParameterChanges, 40);
KESTREL_VST3_AT(ProcessData, outputParameterChanges, 48);
KESTREL_VST3_AT(ProcessData, inputEvents, 56);
KESTREL_VST3_AT(ProcessData, outputEvents, 64);
KESTREL_VST3_AT(ProcessData, processContext, 72);

static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2);
KESTREL_VST3_AT(Chord, keyNote, 0);
KESTREL_VST3_AT(Chord, rootNote, 1);
KESTREL_VST3_AT(Chord, chordMask, 2);
static_assert(sizeof(FrameRate) == 8 && alignof(FrameRate) == 4);
KESTREL_VST3_AT(FrameRate, framesPerSecond, 0);
KESTREL_VST3_AT(FrameRate, flags, 4);

static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
KESTREL_VST3_AT(ProcessContext, state, 0);
KESTREL_VST3_AT(ProcessContext, sampleRate, 8);
KESTREL_VST3_AT(ProcessContext, projectTimeSamples, 16);
KESTREL_VST3_AT(ProcessContext, systemTime, 24);
KESTREL_VST3_AT(ProcessContext, continousTimeSamples, 32);
KESTREL_VST3_AT(ProcessContext, projectTimeMusic, 40);
KESTREL_VST3_AT(ProcessContext, barPositionMusic, 48);
KESTREL_VST3_AT(ProcessContext, cycleStartMusic, 56);
KESTREL_VST3_AT(ProcessContext, cycleEndMusic, 64);
KESTREL_VST3_AT(ProcessContext, tempo, 72);
KESTREL_VST3_AT(ProcessContext, timeSigNumerator, 80);
KESTREL_VST3_AT(ProcessContext, timeSigDenominator, 84);
// Chord fills 88 to 91, so the 32-bit field after it follows at 92 without a gap.
KESTREL_VST3_AT(ProcessContext, chord, 88);
KESTREL_VST3_AT(ProcessContext, smpteOffsetSubframes, 92);
KESTREL_VST3_AT(ProcessContext, frameRate, 96);
// Ends at 108, and the record is padded to 112 so that its size stays a multiple of 8.
KESTREL_VST3_AT(ProcessContext, samplesToNextClock, 104);

static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
KESTREL_VST3_AT(BusInfo, mediaType, 0);
KESTREL_VST3_AT(BusInfo, direction, 4);
KESTREL_VST3_AT(BusInfo, channelCount, 8);
KESTREL_VST3_AT(BusInfo, name, 12);
// 12 bytes of integers and 256 of name.
KESTREL_VST3_AT(BusInfo, busType, 268);
KESTREL_VST3_AT(BusInfo, flags, 272);

static_assert(sizeof(RoutingInfo) == 12);
KESTREL_VST3_AT(RoutingInfo, mediaType, 0);
KESTREL_VST3_AT(RoutingInfo, busIndex, 4);
KESTREL_VST3_AT(RoutingInfo, channel, 8);

static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
KESTREL_VST3_AT(ParameterInfo, id, 0);
KESTREL_VST3_AT(ParameterInfo, title, 4);
KESTREL_VST3_AT(ParameterInfo, shortTitle, 260);
KESTREL_VST3_AT(ParameterInfo, units, 516);
KESTREL_VST3_AT(ParameterInfo, stepCount, 772);
// 4 + 3 * 256 + 4 = 776 is already a multiple of 8, so the double needs no padding in front of it.
KESTREL_VST3_AT(ParameterInfo, defaultNormalizedValue, 776);
KESTREL_VST3_AT(ParameterInfo, unitId, 784);
KESTREL_VST3_AT(ParameterInfo, flags, 788);

static_assert(sizeof(ProgramListInfo) == 264);
KESTREL_VST3_AT(ProgramListInfo, id, 0);
KESTREL_VST3_AT(ProgramListInfo, name, 4);
KESTREL_VST3_AT(ProgramListInfo, programCount, 260);

static_assert(sizeof(UnitInfo) == 268);
KESTREL_VST3_AT(UnitInfo, id, 0);
KESTREL_VST3_AT(UnitInfo, parentUnitId, 4);
KESTREL_VST3_AT(UnitInfo, name, 8);
KESTREL_VST3_AT(UnitInfo, programListId, 264);

static_assert(sizeof(ViewRect) == 16);
KESTREL_VST3_AT(ViewRect, left, 0);
KESTREL_VST3_AT(ViewRect, top, 4);
KESTREL_VST3_AT(ViewRect, right, 8);
KESTREL_VST3_AT(ViewRect, bottom, 12);

static_assert(sizeof(NoteOnEvent) == 20);
KESTREL_VST3_AT(NoteOnEvent, channel, 0);
KESTREL_VST3_AT(NoteOnEvent, pitch, 2);
KESTREL_VST3_AT(NoteOnEvent, tuning, 4);
KESTREL_VST3_AT(NoteOnEvent, velocity, 8);
KESTREL_VST3_AT(NoteOnEvent, length, 12);
KESTREL_VST3_AT(NoteOnEvent, noteId, 16);
static_assert(sizeof(NoteOffEvent) == 16);
KESTREL_VST3_AT(NoteOffEvent, channel, 0);
KESTREL_VST3_AT(NoteOffEvent, pitch, 2);
// Pins the order in which the note-off record differs from the note-on record: velocity before
// tuning.
KESTREL_VST3_AT(NoteOffEvent, velocity, 4);
KESTREL_VST3_AT(NoteOffEvent, noteId, 8);
KESTREL_VST3_AT(NoteOffEvent, tuning, 12);
static_assert(sizeof(DataEvent) == 16);
KESTREL_VST3_AT(DataEvent, size, 0);
KESTREL_VST3_AT(DataEvent, type, 4);
KESTREL_VST3_AT(DataEvent, bytes, 8);
static_assert(sizeof(PolyPressureEvent) == 12);
KESTREL_VST3_AT(PolyPressureEvent, pressure, 4);
KESTREL_VST3_AT(PolyPressureEvent, noteId, 8);
static_assert(sizeof(NoteExpressionValueEvent) == 16);
KESTREL_VST3_AT(NoteExpressionValueEvent, value, 8);
static_assert(sizeof(NoteExpressionTextEvent) == 24);
KESTREL_VST3_AT(NoteExpressionTextEvent, textLen, 8);
// 12 rounded up to 16 for the 8-byte pointer.
KESTREL_VST3_AT(NoteExpressionTextEvent, text, 16);
static_assert(sizeof(ChordEvent) == 16);
KESTREL_VST3_AT(ChordEvent, textLen, 6);
KESTREL_VST3_AT(ChordEvent, text, 8);
static_assert(sizeof(ScaleEvent) == 16);
KESTREL_VST3_AT(ScaleEvent, textLen, 4);
KESTREL_VST3_AT(ScaleEvent, text, 8);
static_assert(sizeof(NoteExpressionIntValueEvent) == 16);
static_assert(sizeof(LegacyMIDICCOutEvent) == 4);
KESTREL_VST3_AT(LegacyMIDICCOutEvent, value2, 3);

// Both sides step through events with this size, so a wrong total would shift every event after
// the first.
static_assert(sizeof(Event) == 48 && alignof(Event) == 8);
KESTREL_VST3_AT(Event, busIndex, 0);
KESTREL_VST3_AT(Event, sampleOffset, 4);
KESTREL_VST3_AT(Event, ppqPosition, 8);
KESTREL_VST3_AT(Event, flags, 16);
KESTREL_VST3_AT(Event, type, 18);
KESTREL_VST3_AT(Event, noteOn, 24);
KESTREL_VST3_AT(Event, noteOff, 24);
// Checked for the largest payload along with the note payloads; union members share one offset.
KESTREL_VST3_AT(Event, noteExpressionText, 24);

static_assert(sizeof(String128) == 256);
static_assert(sizeof(TUID) == 16);

// Table lengths in slots, and the slots the bridge relies on.
#define KESTREL_VST3_SLOTS(T, n) static_assert(sizeof(T) == (n) * sizeof(void*), #T " length")
// Slots are counted from 0 and take 8 bytes each, so slot 6 lies at byte 48. A call through a
// shifted slot would run a different function without any error from the compiler.
#define KESTREL_VST3_SLOT(T, f, n) static_assert(offsetof(T, f) == (n) * sizeof(void*), #T "." #f)
// A length check catches a slot added or lost; it cannot see two that trade places, which is why
// single slots are pinned further down.
KESTREL_VST3_SLOTS(FUnknownVtbl, 3);
KESTREL_VST3_SLOTS(IPluginBaseVtbl, 5);
KESTREL_VST3_SLOTS(IPluginFactoryVtbl, 7);
KESTREL_VST3_SLOTS(IPluginFactory2Vtbl, 8);
KESTREL_VST3_SLOTS(IPluginFactory3Vtbl, 10);
// 3 common slots, 2 from IPluginBase and 9 of its own.
KESTREL_VST3_SLOTS(IComponentVtbl, 14);
KESTREL_VST3_SLOTS(IAudioProcessorVtbl, 11);
// 3 common slots, 2 from IPluginBase and 13 of its own.
KESTREL_VST3_SLOTS(IEditControllerVtbl, 18);
KESTREL_VST3_SLOTS(IEditController2Vtbl, 6);
KESTREL_VST3_SLOTS(IMidiMappingVtbl, 4);
KESTREL_VST3_SLOTS(IProcessContextRequirementsVtbl, 4);
KESTREL_VST3_SLOT(IProcessContextRequirementsVtbl, getProcessContextRequirements, 3);
KESTREL_VST3_SLOTS(IUnitInfoVtbl, 15);
KESTREL_VST3_SLOTS(IBStreamVtbl, 7);
KESTREL_VST3_SLOTS(IComponentHandlerVtbl, 7);
KESTREL_VST3_SLOTS(IComponentHandler2Vtbl, 7);
KESTREL_VST3_SLOTS(IParameterChangesVtbl, 6);
KESTREL_VST3_SLOTS(IParamValueQueueVtbl, 7);
KESTREL_VST3_SLOTS(IEventListVtbl, 6);
KESTREL_VST3_SLOTS(IPlugViewVtbl, 15);
KESTREL_VST3_SLOTS(IPlugViewContentScaleSupportVtbl, 4);
KESTREL_VST3_SLOTS(IPlugFrameVtbl, 4);
KESTREL_VST3_SLOTS(IRunLoopVtbl, 7);
KESTREL_VST3_SLOTS(ITimerHandlerVtbl, 4);
KESTREL_VST3_SLOTS(IEventHandlerVtbl, 4);
KESTREL_VST3_SLOTS(IHostApplicationVtbl, 5);
// The last slot of the first factory table; the longer factory tables continue from 7.
KESTREL_VST3_SLOT(IPluginFactoryVtbl, createInstance, 6);
// The first slot after the IPluginBase part, so it also confirms that initialize and terminate
// take up 3 and 4.
KESTREL_VST3_SLOT(IComponentVtbl, getControllerClassId, 5);
KESTREL_VST3_SLOT(IComponentVtbl, setActive, 11);
KESTREL_VST3_SLOT(IComponentVtbl, getState, 13);
KESTREL_VST3_SLOT(IAudioProcessorVtbl, setupProcessing, 7);
KESTREL_VST3_SLOT(IAudioProcessorVtbl, process, 9);
KESTREL_VST3_SLOT(IAudioProcessorVtbl, getTailSamples, 10);
KESTREL_VST3_SLOT(IEditControllerVtbl, setComponentState, 5);
KESTREL_VST3_SLOT(IEditControllerVtbl, setComponentHandler, 16);
// The last of 18 slots, so its position moves whenever a slot before it is added or removed.
KESTREL_VST3_SLOT(IEditControllerVtbl, createView, 17);
KESTREL_VST3_SLOT(IUnitInfoVtbl, getProgramName, 7);
KESTREL_VST3_SLOT(IUnitInfoVtbl, setUnitProgramData, 14);
KESTREL_VST3_SLOT(IBStreamVtbl, tell, 6);
KESTREL_VST3_SLOT(IComponentHandlerVtbl, restartComponent, 6);
KESTREL_VST3_SLOT(IComponentHandler2Vtbl, setDirty, 3);
KESTREL_VST3_SLOT(IPlugViewVtbl, setFrame, 12);
KESTREL_VST3_SLOT(IPlugViewVtbl, checkSizeConstraint, 14);
// The last pin covers a table on the host's side, which the plug-in calls into.
KESTREL_VST3_SLOT(IRunLoopVtbl, registerTimer, 5);
#undef KESTREL_VST3_SLOT
#undef KESTREL_VST3_SLOTS
#undef KESTREL_VST3_AT

}  // namespace kestrel::vst3
