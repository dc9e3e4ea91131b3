-- A loop with array access: the primes below 1,000,000 by the sieve, counted.
local N = 1000000
local composite = {}
for i = 0, N do
  composite[i] = false
end
local count = 0
for i = 2, N do
  if not composite[i] then
    count = count + 1
    local j = i + i
    while j <= N do
      composite[j] = true
      j = j + i
    end
  end
end
print(count)
