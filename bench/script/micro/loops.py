# Nested integer loops with div, mod and xor.
s = 0
for i in range(1, 4001):
    for j in range(1, 1001):
        s = s + (i ^ j) % 7 + j // 100
print(s)
