-- String concatenation, Copy and Pos.
local s = ""
for i = 1, 20000 do
  s = s .. string.char(97 + i % 26)
end
local n = 0
for i = 1, 1000000 do
  local from = i % 19000 + 1
  local t = string.sub(s, from, from + 39)
  if string.find(t, "xyz", 1, true) then
    n = n + 1
  end
  n = n + #t - 40
end
print(n)
