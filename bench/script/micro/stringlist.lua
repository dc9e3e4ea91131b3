-- A string list: add, sort, find, index and join.
local list = {}
for i = 1, 100000 do
  list[#list + 1] = "item" .. tostring(i * 7919 % 100003)
end
table.sort(list)
local n = 0
for i = 1, #list do
  n = n + #list[i]
end
-- A sorted list is searched by halving, as the string list's IndexOf does when it is sorted.
local function indexOf(t, key)
  local lo, hi = 1, #t
  while lo <= hi do
    local mid = (lo + hi) // 2
    local v = t[mid]
    if v == key then return mid elseif v < key then lo = mid + 1 else hi = mid - 1 end
  end
  return -1
end
for i = 1, 100000 do
  if indexOf(list, "item" .. tostring(i)) >= 0 then
    n = n + 1
  end
end
local text = table.concat(list, "\r\n") .. "\r\n"
print(n .. " " .. list[1] .. " " .. list[#list] .. " " .. #text)
