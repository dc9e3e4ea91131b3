# A floating-point loop: multiply, add and divide on doubles.
x, y, z = 0.0, 1.0, 0.0
for i in range(1, 4000001):
    x = x + i * 0.5
    y = y * 1.0000001
    z = z + x / y
print("%.6E" % z)
