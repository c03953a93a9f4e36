-- Step 1: a new session at 120 bpm with a MIDI track playing Kelo; the
-- parameters as Ardour lists them right after instantiation; one note on each of
-- pads 1 to 4; export; save.
dofile(os.getenv("KELO_ARDOUR") .. "/kelo.lua")
local dir, name, out = os.getenv("KELO_SESSION_DIR"), os.getenv("KELO_SESSION_NAME"), os.getenv("KELO_OUT")

K.start_engine()
assert(create_session(dir, name, 48000), "create_session failed")
K.set_tempo(120)
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Drums",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local proc = ARDOUR.LuaAPI.new_plugin(Session, "Kelo", ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "Kelo not found (scan? VST3_PATH?)")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "add_processor failed")
local plug = proc:to_insert():plugin(0)
print("PLUGIN", plug:name(), plug:maker(), "instrument", proc:to_insert():is_instrument())

local P, list = K.params(proc)
print("CONTROLS", #list)
K.print_params(proc, P, list, "PARAM")

-- Pads 1-4 by their keys, half a second apart (a region from bouncing the empty track).
local region = track:bounce_range(0, 4 * 48000, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "notes", false)
assert(region and not region:isnil(), "no region")
local model = region:to_midiregion():midi_source(0):model()
local diff = model:new_note_diff_command("pads")
for i, note in ipairs({36, 38, 42, 46}) do
  diff:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(i - 1, 0), Temporal.Beats(0, 960), note, 110))
end
model:apply_command(Session, diff)
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)

K.export(out, "notes", 3)
K.save()
close_session()
print("DONE")
