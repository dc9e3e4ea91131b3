-- Building texts by appending: one character at a time, then three pieces at a time (Lua's own
-- way, a table of pieces joined at the end, since its strings cannot grow).
local t = "abcdefghijklmnopqrstuvwxyz"
local parts = {}
for i = 1, 480000 do
  local k = i % 26 + 1
  parts[#parts + 1] = string.sub(t, k, k)
end
local n = #table.concat(parts)
parts = {}
for i = 1, 120000 do
  local k = i % 26 + 1
  parts[#parts + 1] = string.sub(t, k, k + 1) .. ";"
end
local s = table.concat(parts)
print(n + #s)
print(string.sub(s, 1000, 1005))
