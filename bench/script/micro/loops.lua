-- Nested integer loops with div, mod and xor.
local s = 0
for i = 1, 4000 do
  for j = 1, 1000 do
    s = s + (i ~ j) % 7 + j // 100
  end
end
print(s)
