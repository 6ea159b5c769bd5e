-- wrk: each request posts a recording of its own to the board, the same
-- game with a number in its title (the replay never reads the title), so
-- that every post is a new run, under one of sixteen players' names, as
-- many players post at once. wrk -s tools/board-post.lua URL -- FILE.qfr
local recording
local counter = 0
local thread_number = 0

function setup(thread)
  thread_number = thread_number + 1
  thread:set("first", thread_number * 100000000)
end

function init(args)
  local file = assert(io.open(args[1], "rb"))
  recording = file:read("*a")
  file:close()
  counter = tonumber(first)
end

local function little_endian(n)
  return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256,
    math.floor(n / 16777216) % 256)
end

function request()
  counter = counter + 1
  local body = recording:sub(1, 24) .. little_endian(counter) .. recording:sub(29)
  return wrk.format("POST", "/api/runs?name=LOAD" .. (counter % 16), {
    ["X-Player-Key"] = "loadloadloadloadloadloadloadloadloadloadloa",
    ["Content-Type"] = "application/octet-stream",
  }, body)
end

function done(summary)
  print(string.format("posts answered otherwise than 2xx: %d", summary.errors.status))
end
