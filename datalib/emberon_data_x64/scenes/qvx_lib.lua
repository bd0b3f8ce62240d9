-- qvx: the script library shared by the benchmark scenes of Vexa Emberon.
--
-- A scene loads it in its INIT script:
--   assert(load(sw_data.get_text("qvx_lib_lua"), "=qvx_lib_lua"))()
--
-- The benchmark protocol: one record per run (qvx.bench_init), advanced once
-- per frame before drawing (qvx.bench_update), with the progress bar drawn
-- over the scene (qvx.draw_progress) and the score screen (qvx.draw_score).
-- Times are the window timer in seconds. The rules of the fur and the
-- tessellation scenes are plain functions of their inputs, so that they can
-- be checked without a window.

qvx = qvx or {}

qvx.RUN_MODE_BENCHMARK = 0
qvx.RUN_MODE_STRESS_TEST = 1
qvx.WARMUP_SECONDS = 4
qvx.PRODUCT_NAME = "Vexa Emberon"

local function contains(text, word)
  return text ~= nil and string.find(text, word, 1, true) ~= nil
end
qvx.contains = contains

-- Samples of an antialiasing name as the host hands it over.
function qvx.samples_of(aa_name)
  local samples = { ["Off"] = 0, ["2X MSAA"] = 2, ["4X MSAA"] = 4, ["8X MSAA"] = 8 }
  return samples[aa_name] or 0
end

-- ------------------------------------------------------------ the protocol

-- The run's record, read once from the run parameters. `t` is the window
-- timer, `name` the test's name for the score screen, `width` and `height`
-- the window's size at start.
function qvx.bench_init(t, name, width, height)
  local b = {}
  b.name = name or ""
  b.run_mode = sw_app.get_run_mode()
  b.duration_ms = sw_app.get_benchmark_duration()
  b.duration = b.duration_ms / 1000
  local _, _, aa = sw_app.get_benchmark_params()
  b.aa = aa or "Off"
  b.samples = qvx.samples_of(b.aa)
  b.descriptor = sw_app.get_descriptor() or ""
  b.mem_test_size = sw_app.get_mem_test_size()
  b.monitoring = sw_app.get_gpu_monitoring_app_codename() or ""
  b.width, b.height = width or 0, height or 0
  b.benchmark = b.run_mode == qvx.RUN_MODE_BENCHMARK

  b.frames = 0
  b.second_frames = 0
  b.fps_sum = 0
  b.average = 0
  b.fps = 0
  b.min_fps = -1
  b.max_fps = -1
  b.score_frames, b.score_average, b.score_min, b.score_max = 0, 0, 0, 0
  b.progress = 0
  b.start_time = t
  b.last_sample = t
  b.score_pending = 1
  b.warmup_duration = qvx.WARMUP_SECONDS
  b.warmup = b.benchmark and 1 or 0
  b.stopped = false
  qvx.load_font()
  return b
end

-- The score screen's font, beside the program; without it the engine's own
-- text is used.
qvx.FONT_FILE = "./data/trebuchet_32px.fnt"
function qvx.load_font()
  if sw_text ~= nil and sw_text.load_font ~= nil and not qvx.font_loaded then
    qvx.font_loaded = sw_text.load_font(qvx.FONT_FILE)
  end
end

-- Advances the record to time `t`, before the frame is drawn. Returns
--   "draw"    the scene draws this frame (then qvx.draw_progress)
--   "score"   the score screen is drawn instead (qvx.draw_score)
--   "stopped" the run asked the host to stop: nothing more is drawn
function qvx.bench_update(b, t)
  if b.stopped then
    return "stopped"
  end
  if b.warmup == 1 then
    if t < b.warmup_duration then
      return "draw"
    end
    b.warmup = 0
    b.start_time = t
    b.last_sample = t
  end

  b.frames = b.frames + 1
  b.second_frames = b.second_frames + 1
  if t - b.last_sample > 1.0 then
    b.last_sample = t
    b.fps = b.second_frames
    b.second_frames = 0
    if b.min_fps == -1 or b.min_fps > b.fps then b.min_fps = b.fps end
    if b.max_fps == -1 or b.max_fps < b.fps then b.max_fps = b.fps end
    b.fps_sum = b.fps_sum + b.fps
    -- A stress run passes a duration of 0: it has no average.
    if b.progress < 100 and b.duration > 0 then
      b.average = b.fps_sum / b.duration
      b.score_frames, b.score_average = b.frames, b.average
      b.score_min, b.score_max = b.min_fps, b.max_fps
    end
  end

  if not b.benchmark then
    return "draw"
  end
  if b.progress < 100 then
    if b.duration > 0 then
      b.progress = (t - b.start_time) * 100 / b.duration
    else
      b.progress = 100  -- nothing to measure: the benchmark ends at once
    end
  end
  if b.progress < 100 then
    return "draw"
  end

  if b.score_pending == 1 then
    b.score_pending = 0
    sw_app.set_benchmark_score(b.frames, math.floor(b.average), b.min_fps, b.max_fps)
  end
  if sw_app.get_benchmark_display_score_state() == 0 then
    sw_app.stop_demo()
    b.stopped = true
    return "stopped"
  end
  return "score"
end

-- Whether the scene still steps and draws its own picture this frame: not
-- once the run has stopped or shows its score. The physics scenes step
-- before qvx.bench_update counts the frame, so that a step that fails ends
-- the frame (and, at the host, the run) before it is counted.
function qvx.bench_running(b)
  return not b.stopped and not (b.benchmark and b.warmup == 0 and b.progress >= 100)
end

-- The progress bar at the window's top edge, over the scene, while a
-- benchmark measures.
function qvx.draw_progress(b, width)
  if not b.benchmark or b.warmup == 1 or b.progress >= 100 then
    return
  end
  width = width or b.width
  sw_window.fill_rect(0, 0, width, 20, 0.1, 0.1, 0.1, 1)
  sw_window.fill_rect(0, 5, math.floor(width * b.progress / 100), 10, 0.9, 0.45, 0.1, 1)
  -- The text is formatted only when the whole percent changes.
  local percent = math.floor(b.progress)
  if percent ~= b.progress_shown then
    b.progress_shown = percent
    b.progress_text = string.format("BENCHMARKING... %d %% completed", percent)
  end
  sw_text.draw(8, 24, 1, 1, 1, 1, b.progress_text, 0.5)
end

-- The score screen's lines; `renderer` is the OpenGL renderer's name.
function qvx.score_lines(b, renderer)
  return {
    qvx.PRODUCT_NAME,
    b.name,
    string.format("SCORE: %d points (%d FPS)", b.score_frames, math.floor(b.score_average)),
    string.format("Min: %d FPS, max: %d FPS", b.score_min, b.score_max),
    (b.renderer_prefix or "") .. (renderer or ""),
    string.format("%d x %d, AA: %s, %d ms", b.width, b.height, b.aa, b.duration_ms),
  }
end

function qvx.draw_score(b)
  sw_window.clear(0.05, 0.05, 0.08, 1)
  local lines = qvx.score_lines(b, sw_window.get_renderer_name())
  -- Lines of 32 pixels on a large window, smaller on a small one.
  local scale = b.height >= 400 and 1 or 0.5
  for i, line in ipairs(lines) do
    local bright = (i == 3) and 1 or 0.8
    sw_text.draw(16, 16 + (i - 1) * 36 * scale, bright, bright, bright, 1, line, scale)
  end
end

-- ------------------------------------------------------------ GPU memory

-- GPU 0's total memory in MB, 0 when it is not known.
function qvx.gpu_total_memory_mb()
  if sw_gpu == nil then return 0 end
  return sw_gpu.get_total_memory_mb()
end

-- The memory-test size used for a requested size on a GPU of `total` MB:
-- steps of 1024, 2048 and 3072 MB, each taken while the size so far is below
-- both. 0 runs the core burner.
function qvx.select_memory_size(requested, total)
  if requested <= 0 or total <= 0 then
    return 0
  end
  local size = 0
  for _, step in ipairs({ 1024, 2048, 3072 }) do
    if size < total and size < requested then
      size = step
    end
  end
  return size
end

-- ------------------------------------------------------------ fur scene

-- What the fur scene draws for a descriptor and a memory-test size (after
-- qvx.select_memory_size).
function qvx.fur_config(descriptor, mem_size)
  local c = {}
  c.furball = contains(descriptor, "furball")
  if contains(descriptor, "furry_vexa") then
    c.object, c.mesh_key, c.scale, c.fur_length, c.base_pitch = "mesh", "VEXA", 4, 0.3, 0
  elseif c.furball then
    c.object, c.radius, c.tube, c.segments, c.fur_length, c.base_pitch = "torus", 1.0, 0.25, 100, 0.35, 90
  else
    c.object, c.radius, c.tube, c.segments, c.fur_length, c.base_pitch = "torus", 10, 3.0, 200, 2.0, 90
  end
  c.camera_z = c.furball and 2.5 or 20

  c.mem_size = mem_size
  c.memory_burner = mem_size > 0
  c.float_texels = c.memory_burner
  if mem_size == 1024 then
    c.texture_count, c.texture_size, c.dots, c.shells = 30, 1024, 500000, 60
  elseif mem_size == 2048 then
    c.texture_count, c.texture_size, c.dots, c.shells = 90, 1024, 500000, 120
  elseif mem_size == 3072 then
    c.texture_count, c.texture_size, c.dots, c.shells = 40, 2048, 1000000, 160
  elseif c.furball then
    c.texture_count, c.shells, c.layer_key = 1, 200, "noise_texture_0003"
  else
    c.texture_count, c.texture_size, c.dots, c.shells = 20, 1024, 500000, 100
  end

  if c.memory_burner then
    c.colour_file, c.background_key = "data/fur_gpu_mem.jpg", "texture_bkg_07"
  elseif c.furball then
    c.colour_file, c.background_key = "data/fur_color.jpg", "texture_VEXA_RED_MORLAX"
  else
    c.colour_file, c.background_key = "data/fur_gpu_core.jpg", "texture_VEXA_RED_MORLAX"
  end
  return c
end

-- The noise fill of layer texture i (0-based) of n.
function qvx.fur_texture_fill(c, i, n)
  local f = n > 1 and i / (n - 1) or 0
  local g = 0.4 + 0.6 * f
  return {
    width = c.texture_size, height = c.texture_size,
    dots = i < 5 and 500000 or c.dots,
    shadow = { g, g, g, 0 }, fur = { g, g, g, 1 - f },
    float = c.float_texels, seed = i + 1,
  }
end

-- Layer f of shell i (0-based) of n, and the layer texture (0-based) of
-- `count` that it samples: the last one for the outermost shell.
function qvx.fur_shell(i, n, count)
  local f = n > 1 and i / (n - 1) or 0
  local texture = math.floor(f * count)
  if texture > count - 1 then texture = count - 1 end
  return f, texture
end

-- Makes the layer textures of `c` with `create` (sw_texture.create_noise):
-- stops at the first out-of-memory with its trace and returns the textures
-- made so far.
function qvx.make_fur_textures(c, create, trace)
  local made = {}
  for i = 0, c.texture_count - 1 do
    local id, err = create(qvx.fur_texture_fill(c, i, c.texture_count))
    if id == nil then
      trace(string.format("*** OpenGL error: no enough GPU memory for fur textures (%d) ***", #made), 1)
      break
    end
    made[#made + 1] = id
  end
  return made
end

-- ------------------------------------------------------------ tessellation

-- Tessellation levels: a host level above 0 wins; a level left at 0 comes
-- from the descriptor ("x16", "x32", "x64"); still 0 gives the scene's default.
function qvx.tess_levels(host_outer, host_inner, descriptor, default)
  local from_descriptor = 0
  if contains(descriptor, "x16") then
    from_descriptor = 16
  elseif contains(descriptor, "x32") then
    from_descriptor = 32
  elseif contains(descriptor, "x64") then
    from_descriptor = 64
  end
  local function pick(host)
    if host ~= nil and host > 0 then return host end
    if from_descriptor > 0 then return from_descriptor end
    return default
  end
  return pick(host_outer), pick(host_inner)
end

-- ------------------------------------------------------------ physics scenes

-- Whole things due at `rate` a second over `dt` seconds, with the fraction
-- owed from before: how many now, and the fraction carried to the next call.
-- A carry that is no fraction in [0, 1) cannot come from here (a damaged
-- scene's): it counts as none, and nothing is owed when rate times time is
-- negative or not finite (a damaged carry once handed a frame billions).
function qvx.due(carry, rate, dt)
  if not (carry >= 0 and carry < 1) then carry = 0 end
  local owed = carry + rate * dt
  if not (owed >= 0 and owed < math.huge) then return 0, 0 end
  local n = math.floor(owed)
  return n, owed - n
end

-- Uniform in [a, b].
function qvx.uniform(a, b)
  return a + (b - a) * math.random()
end

-- The fluid scene's simulation: the GPU only when the descriptor asks for
-- it and the plug-in has a GPU for physics. Returns the choice and the
-- lines that say so.
function qvx.fluid_simulation(descriptor, gpu_supported)
  local wanted = contains(descriptor, "physx_gpu")
  local gpu = wanted and gpu_supported == true
  local lines = {}
  if wanted and not gpu then
    lines[#lines + 1] = "PhysX 3 fluid - no GPU PhysX here: the fluid is simulated on the CPU."
  end
  lines[#lines + 1] = "PhysX 3 fluid - simulated on the " .. (gpu and "GPU" or "CPU") .. "."
  return gpu, lines
end

-- Where the fluid scene's three emitters stand at time t (seconds): nine
-- numbers, x, y, z of each.
function qvx.fluid_emitters(t)
  return 10 + 4 * math.cos(2 * t), 25 + math.cos(4 * t), 3 * math.sin(2 * t),
         -10 + 4 * math.sin(t), 20 + math.cos(4 * t), 3 * math.cos(t),
         5 * math.cos(2 * t), 20 + math.cos(4 * t), 3 * math.sin(2 * t)
end

return qvx
