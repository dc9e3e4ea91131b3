-- An array sort: quicksort on an integer array, with recursion and element access.
local N = 100000
local a = {}

local function quickSort(lo, hi)
  local i, j = lo, hi
  local p = a[(lo + hi) // 2]
  repeat
    while a[i] < p do i = i + 1 end
    while a[j] > p do j = j - 1 end
    if i <= j then
      a[i], a[j] = a[j], a[i]
      i = i + 1
      j = j - 1
    end
  until i > j
  if lo < j then quickSort(lo, j) end
  if i < hi then quickSort(i, hi) end
end

local seed = 1
for i = 1, N do
  seed = (seed * 75 + 74) % 65537
  a[i] = seed
end
quickSort(1, N)
for i = 2, N do
  if a[i - 1] > a[i] then print("not sorted") end
end
print(a[1] .. " " .. a[N // 2 + 1] .. " " .. a[N])
