-- Helpers the Ardour steps share (ardour7-lua, the dummy backend at 48 kHz).
io.stdout:setvbuf("line")  -- keep every line when Ardour aborts
K = {}

function K.start_engine()
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(backend, "no dummy backend")
  backend:set_device_name("Silence")
  backend:set_sample_rate(48000)
  backend:set_buffer_size(1024)
  assert(AudioEngine:start(false) == 0, "engine start failed")
end

function K.set_tempo(bpm)
  local map = Temporal.TempoMap.fetch_writable()
  map:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
  Temporal.TempoMap.update(map)
end

function K.find_kelo()
  local route = Session:route_by_name("Drums")
  assert(route and not route:isnil(), "no Drums track")
  local track = route:to_track()
  local proc = track:nth_plugin(0)
  assert(not proc:isnil(), "no plug-in on Drums")
  return track, proc
end

-- control parameters by label: { which = control number, id = parameter id }
function K.params(proc)
  local plug = proc:to_insert():plugin(0)
  local out, list, n = {}, {}, 0
  for id = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(id) then
      local _, t = plug:get_parameter_descriptor(id, ARDOUR.ParameterDescriptor())
      local label = plug:parameter_label(id)
      out[label] = { which = n, id = id, lo = t[2].lower, hi = t[2].upper, def = t[2].normal,
                     input = plug:parameter_is_input(id) }
      list[#list + 1] = label
      n = n + 1
    end
  end
  return out, list
end

function K.get(proc, P, label) return ARDOUR.LuaAPI.get_processor_param(proc, P[label].which, false) end
function K.set(proc, P, label, value)
  assert(P[label], "no parameter " .. label)
  assert(ARDOUR.LuaAPI.set_processor_param(proc, P[label].which, value), "cannot set " .. label)
end

-- "Name=value;Name=value" from the environment
function K.apply_settings(proc, P, text)
  for label, value in string.gmatch(text or "", "([^;=]+)=([^;]+)") do
    K.set(proc, P, label, tonumber(value))
    print("SET", label, value)
  end
end

function K.print_params(proc, P, list, tag)
  for _, label in ipairs(list) do
    local p = P[label]
    print(string.format("%s %s|%.6g|%.6g|%.6g|%.6g", tag, label, p.lo, p.hi, p.def, K.get(proc, P, label)))
  end
end

function K.export(dir, name, seconds)
  local e = Session:simple_export()  -- one export per process: a second one can corrupt Ardour's heap
  e:set_folder(dir)
  e:set_name(name)
  e:set_range(0, math.floor(seconds * Session:nominal_sample_rate()))
  assert(e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV preset")  -- "WAV @ session-rate"
  assert(e:check_outputs(), "nothing to export")
  assert(e:run_export(), "export failed")
  print("EXPORTED", name)
end

-- Lets the engine run some cycles: parameter changes reach the plug-in (and its
-- answers reach Ardour's controls) only in process calls.
function K.settle()
  ARDOUR.LuaAPI.usleep(300000)
end

function K.save()
  assert(Session:save_state("", false, false, false, false, false) == 0, "save failed")
  print("SAVED")
end
return K
