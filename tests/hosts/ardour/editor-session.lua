-- A session with a MIDI track playing Kelo, saved for the GUI to open (no export:
-- the editor test needs no audio and Ardour's export is where it aborts most).
dofile(os.getenv("KELO_ARDOUR") .. "/kelo.lua")
local dir, name = os.getenv("KELO_SESSION_DIR"), os.getenv("KELO_SESSION_NAME")

K.start_engine()
assert(create_session(dir, name, 48000), "create_session failed")
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Drums",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local proc = ARDOUR.LuaAPI.new_plugin(Session, "Kelo", ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "Kelo not found (scan? VST3_PATH?)")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "add_processor failed")
-- the ids name the plug-in's editor window in the session's window list
print("ROUTE", track:to_stateful():id():to_s())
print("PROCESSOR", proc:to_stateful():id():to_s())
K.save()
close_session()
print("DONE")
