-- A later step on the saved session, in a process of its own: optionally load a
-- factory preset (KELO_PRESET), remove the notes (KELO_NO_NOTES), set parameters
-- (KELO_SET "Name=value;…"), set the tempo (KELO_TEMPO); print every parameter;
-- export KELO_TAG (KELO_SECONDS long) unless KELO_NO_EXPORT; save if KELO_SAVE.
dofile(os.getenv("KELO_ARDOUR") .. "/kelo.lua")
local dir, name, out, tag = os.getenv("KELO_SESSION_DIR"), os.getenv("KELO_SESSION_NAME"), os.getenv("KELO_OUT"),
  os.getenv("KELO_TAG")

K.start_engine()
assert(load_session(dir, name), "load_session failed")
local track, proc = K.find_kelo()
local plug = proc:to_insert():plugin(0)
local P, list = K.params(proc)
K.print_params(proc, P, list, "RESTORED")

for _, label in ipairs({ "Electronic: Init", "Latin: Sertão Baião", "Euclid & glitch: Glitch Insects" }) do
  local record = plug:preset_by_label(label)
  print("PRESET", label, record and record.uri or "missing")
end
if os.getenv("KELO_PRESET") then
  local record = plug:preset_by_label(os.getenv("KELO_PRESET"))
  assert(record, "no preset " .. os.getenv("KELO_PRESET"))
  assert(plug:load_preset(record), "load_preset failed")
  print("LOADED", record.label)
  K.settle()
end
if os.getenv("KELO_NO_NOTES") then
  local playlist = track:playlist()
  for region in playlist:region_list():iter() do playlist:remove_region(region) end
  print("NOTES removed")
end
K.apply_settings(proc, P, os.getenv("KELO_SET"))
if os.getenv("KELO_TEMPO") then K.set_tempo(tonumber(os.getenv("KELO_TEMPO"))) end
K.settle()
if not os.getenv("KELO_NO_EXPORT") then K.export(out, tag, tonumber(os.getenv("KELO_SECONDS") or "3")) end
K.print_params(proc, P, list, "AFTER")
if os.getenv("KELO_SAVE") then K.save() end
close_session()
print("DONE")
