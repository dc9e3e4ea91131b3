-- A floating-point loop: multiply, add and divide on doubles.
local x, y, z = 0.0, 1.0, 0.0
for i = 1, 4000000 do
  x = x + i * 0.5
  y = y * 1.0000001
  z = z + x / y
end
print(string.format("%.6E", z))
