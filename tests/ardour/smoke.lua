-- Manual check of Crestline inside Ardour 7, headless (ardour7-lua).
--
--   ardour7-lua smoke.lua create SESSION_DIR   record a test signal, save one snapshot per setup
--   ardour7-lua smoke.lua verify SESSION_DIR   reopen every snapshot and print the plug-in's values
--
-- Run through tests/ardour/run.sh, which also exports each snapshot and checks the audio.
-- Output lines meant for the runner start with "CHECK " or "VALUES ".

local mode, dir = arg[1], arg[2]
assert(mode == "create" or mode == "verify", "usage: smoke.lua create|verify SESSION_DIR")
assert(dir, "missing SESSION_DIR")
local name = "crestline"

-- The snapshots: which class (a VST3 class name, or with lv2 = true an LV2 plug-in URI), which
-- factory program (Ardour preset label), which values. Indices are Ardour's control numbers for
-- this plug-in (0 Input Gain .. 7 Output Gain, 8 Hard Clip), in both formats.
local lv2_current = "http://tessel-audio.org/plugins/crestline"
local lv2_legacy = "http://tessel-audio.org/plugins/crestline-2008"
local setups = {
  { snap = "dry" },
  { snap = "hard", class = "Crestline", params = { [0] = 6.0, [8] = 1 } },
  { snap = "soft", class = "Crestline", params = { [0] = 6.0, [8] = 0 } },
  { snap = "clipart", class = "Crestline", preset = "Clip Art!" },
  { snap = "clipart_hard", class = "Crestline", preset = "Clip Art!", params = { [8] = 1 } },
  -- Back to the value Ardour still shows after the program change: the plug-in must hear it.
  { snap = "clipart_back", class = "Crestline", preset = "Clip Art!", params = { [0] = -0.1 } },
  { snap = "legacy_hard", class = "Crestline (2008)", params = { [0] = 6.0, [8] = 1 } },
  { snap = "legacy_soft", class = "Crestline (2008)", params = { [0] = 6.0, [8] = 0 } },
  -- The same through the LV2 bundle.
  { snap = "lv2_hard", class = lv2_current, lv2 = true, params = { [0] = 6.0, [8] = 1 } },
  { snap = "lv2_clipart", class = lv2_current, lv2 = true, preset = "Clip Art!" },
  { snap = "lv2_clipart_back", class = lv2_current, lv2 = true, preset = "Clip Art!", params = { [0] = -0.1 } },
  { snap = "lv2_legacy_hard", class = lv2_legacy, lv2 = true, params = { [0] = 6.0, [8] = 1 } },
  { snap = "lv2_legacy_rippler", class = lv2_legacy, lv2 = true, preset = "Rippler" },
}

local function start_engine(device)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(backend and not backend:isnil(), "no Dummy backend")
  backend:set_device_name(device)
  backend:set_sample_rate(48000)
  assert(AudioEngine:start(false) == 0, "engine did not start")
end

local function values(proc)
  local t = {}
  local plug = proc:to_insert():plugin(0)
  for i = 0, plug:parameter_count() - 1 do
    t[#t + 1] = string.format("%s=%.4f", plug:parameter_label(i), ARDOUR.LuaAPI.get_processor_param(proc, i))
  end
  return table.concat(t, "; ")
end

local function crestline_on(track)
  local i = 0
  while true do
    local p = track:nth_plugin(i)
    if p:isnil() then return nil end
    if string.find(p:name(), "Crestline", 1, true) then return p end
    i = i + 1
  end
end

if mode == "create" then
  -- The Dummy backend's "Sine Wave" device feeds a -18 dBFS sine to every capture port.
  start_engine("Sine Wave")
  local found, found_lv2 = {}, {}
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == ARDOUR.PluginType.VST3 then
      found[p.name] = true
      print(string.format("CHECK scan VST3 %q id=%s creator=%q category=%q", p.name, p.unique_id, p.creator, p.category))
    elseif p.type == ARDOUR.PluginType.LV2 and string.find(p.unique_id, "tessel-audio.org", 1, true) then
      found_lv2[p.unique_id] = true
      print(string.format("CHECK scan LV2 %q id=%s creator=%q category=%q", p.name, p.unique_id, p.creator, p.category))
    end
  end
  print("CHECK found Crestline " .. tostring(found["Crestline"] == true))
  print("CHECK found Crestline (2008) " .. tostring(found["Crestline (2008)"] == true))
  print("CHECK found LV2 " .. lv2_current .. " " .. tostring(found_lv2[lv2_current] == true))
  print("CHECK found LV2 " .. lv2_legacy .. " " .. tostring(found_lv2[lv2_legacy] == true))

  local s = create_session(dir, name, 48000)
  assert(s, "create_session failed")
  local tl = s:new_audio_track(2, 2, nil, 1, "Sine", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local track = tl:front()
  assert(track and not track:isnil(), "no track")

  -- Record three seconds, as a user would with an armed track.
  track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
  s:maybe_enable_record(false)
  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  sleep(3)
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  sleep(1)
  track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
  s:disable_record(false, false)
  -- Play from disk only: with the default (auto) monitoring a stopped transport feeds the
  -- capture ports' sine through the plug-in, which ardour7-export does before it starts.
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
  local regions = track:playlist():region_list()
  print("CHECK recorded regions " .. regions:size())
  assert(regions:size() == 1, "recording made no region")
  -- Region gain x10 (+20 dB): the -18 dBFS sine peaks at about 1.26, over full scale.
  local region = nil
  for r in regions:iter() do region = r:to_audioregion() end
  region:set_scale_amplitude(10)
  print(string.format("CHECK region length %d, session range %d..%d", region:length():samples(),
                      s:current_start_sample(), s:current_end_sample()))

  local proc = nil
  for _, st in ipairs(setups) do
    if proc then
      track:remove_processor(proc, nil, true)
      proc = nil
    end
    if st.class then
      local kind = st.lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
      proc = ARDOUR.LuaAPI.new_plugin(s, st.class, kind, "")
      assert(not proc:isnil(), "could not instantiate " .. st.class)
      assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not insert " .. st.class)
      local plug = proc:to_insert():plugin(0)
      if st.preset then
        local ps = plug:preset_by_label(st.preset)
        assert(ps and ps.valid, "no preset " .. st.preset)
        print(string.format("CHECK %s preset %q uri=%s load=%s", st.snap, st.preset, ps.uri, tostring(plug:load_preset(ps))))
        ARDOUR.LuaAPI.usleep(200000)
      end
      for i, v in pairs(st.params or {}) do
        assert(ARDOUR.LuaAPI.set_processor_param(proc, i, v), "set param " .. i)
      end
      ARDOUR.LuaAPI.usleep(200000)
      print(string.format("VALUES %s live %s", st.snap, values(proc)))
      local lp = plug:last_preset()
      print(string.format("CHECK %s live last_preset valid=%s label=%q", st.snap, tostring(lp.valid), lp.label))
    end
    assert(s:save_state(st.snap, false, false, false) == 0, "save_state " .. st.snap)
    print("CHECK saved snapshot " .. st.snap)
  end
  proc, region, regions, track, tl = nil, nil, nil, nil, nil
  collectgarbage()
  collectgarbage()
  close_session()
  print("CHECK create done")
else
  start_engine("Silence")
  -- Lua must drop every object of a session before close_session(), or Ardour crashes
  -- when the garbage collector later frees them: hence the function and collectgarbage().
  local function inspect(st)
    local s = load_session(dir, st.snap)
    assert(s, "load_session " .. st.snap)
    local track = s:route_by_name("Sine"):to_track()
    local proc = crestline_on(track)
    if proc == nil then
      print("CHECK " .. st.snap .. " reopened: no Crestline on the track")
      return
    end
    local plug = proc:to_insert():plugin(0)
    local lp = plug:last_preset()
    print(string.format("VALUES %s reopened %s", st.snap, values(proc)))
    print(string.format("CHECK %s reopened name=%q last_preset valid=%s label=%q", st.snap, proc:name(), tostring(lp.valid), lp.label))
  end
  for _, st in ipairs(setups) do
    if st.class then
      inspect(st)
      collectgarbage()
      collectgarbage()
      close_session()
    end
  end
  print("CHECK verify done")
end
