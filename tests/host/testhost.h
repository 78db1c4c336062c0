// The test host: everything a test needs to drive a built module bundle
// through the VST3 C tables exactly as a host does. Link `kestrel_testhost`
// and call kestrel_test_use_modules(<target>) in CMake (see TestHost.cmake)
// to get the bundle paths.
//
//   Module (module.h)        dlopen a bundle's .so, ModuleEntry,
//                            GetPluginFactory; ClassID(i); ClassIndex(name);
//                            Create(cid, iid).
//   Instance (module.h)      createInstance for class i through IComponent;
//                            audio()/controller()/units()/midi() faces;
//                            refCount(); Start()/Stop() for the usual
//                            initialize -> setupProcessing -> setActive ->
//                            setProcessing sequence.
//   RefCount(obj), Query(obj, iid)
//                            count of any object; queryInterface shortcut.
//   HostStream (stream.h)    IBStream over memory with injectable failures
//                            (per-kind result codes, short reads/writes, a
//                            lying read count, failing n-th read, a pretended
//                            size for seek-to-end) and call counters.
//   RecordingHandler (handler.h)
//                            IComponentHandler + IComponentHandler2 that
//                            records every call (notifications()), can refuse
//                            IComponentHandler2 (offerHandler2 = false), sets
//                            setDirty's result, and exposes refs() and the
//                            count seen during the last call.
//   ParameterChanges, ParamQueue, EventList (queues.h)
//                            host parameter queues and event lists, as input
//                            (a failing point / event read at one index, null
//                            or repeated queues) and as output (records what
//                            the plug-in adds; Reserve() for allocation-free
//                            process calls).
//   PlugFrame (frame.h)      IPlugFrame answering IRunLoop (offerRunLoop);
//                            resizeView answered inside, later
//                            (AnswerResizes) or never; timers fired by the
//                            test (Tick) or by its own event loop (RunFor),
//                            refused (registerTimerResult) or released late
//                            (deferRelease).
//   ProcessBuffers (process.h)
//                            ProcessData over owned float buffers, one input
//                            and one output bus, optional queues and context;
//                            allocation-free once built.
//
// Bundle paths: TestModulePath() (the fixture module TestPlugin.vst3 built
// from tests/fixtures/testplugin) and CrestlineModulePath() (the product
// bundle Crestline.vst3), both from compile definitions.
#pragma once

#include "frame.h"
#include "handler.h"
#include "module.h"
#include "process.h"
#include "queues.h"
#include "stream.h"
#include "vst3/abi.h"
